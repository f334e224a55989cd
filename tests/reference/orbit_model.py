#!/usr/bin/env python3
"""Reference model of the line conversion in exact rational arithmetic.

Shares no code with the C++ converter: every extended operation is the exact
rational result rounded explicitly to a 64-bit significand (nearest, ties to
even); stores round that to 53 or 24 bits, subnormals included. Used to make
the golden record files under tests/fixtures and to check single lines.

    orbit_model.py SOURCE DEST   convert a source list to a record file

Only the decimal numbers of real catalogues are modelled (no radix numbers,
no type suffixes), and negative zero is not tracked; a line that would need
either is reported as unsupported.
"""
import math
import struct
import sys
from fractions import Fraction as Q


class Fault(Exception):
    pass


class Unsupported(Exception):
    pass


def ilog2(a):
    """floor(log2(a)) for a > 0."""
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Q(2) ** e > a:
        e -= 1
    elif Q(2) ** (e + 1) <= a:
        e += 1
    return e


def rnd(x, p, emin):
    x = Q(x)
    if x == 0:
        return x
    s = -1 if x < 0 else 1
    a = abs(x)
    q = max(ilog2(a), emin) - (p - 1)
    m = a / (Q(2) ** q)
    n = math.floor(m)
    r = m - n
    if r > Q(1, 2) or (r == Q(1, 2) and n % 2 == 1):
        n += 1
    return s * n * Q(2) ** q


def x64(x):
    return rnd(x, 64, -16382)


DBL_OVF = Q(2) ** 1024 - Q(2) ** 970
SGL_OVF = Q(2) ** 128 - Q(2) ** 103


def d53(x):
    if abs(x) >= DBL_OVF:
        raise Fault("overflow")
    return rnd(x, 53, -1022)


def s24(x):
    if abs(x) >= SGL_OVF:
        raise Fault("overflow")
    return rnd(x, 24, -126)


def i16(x):
    n = math.floor(x)
    r = x - n
    if r > Q(1, 2) or (r == Q(1, 2) and n % 2 == 1):
        n += 1
    if not -32768 <= n <= 32767:
        raise Fault("overflow")
    return n


def div(a, b):
    if b == 0:
        raise Fault("division by zero")
    return x64(Q(a) / Q(b))


def sqrt64(x):
    x = Q(x)
    if x < 0:
        raise Fault("illegal function call")
    if x == 0:
        return Q(0)
    # Root with 64 + 8 bits, then round with a sticky bit; an exact midpoint
    # cannot occur for an input of at most 64 significant bits.
    e = ilog2(x)
    k = 72 - (e // 2)
    scaled = x * Q(2) ** (2 * k)
    n = scaled.numerator // scaled.denominator
    r = math.isqrt(n)
    exact = (r * r == n) and (scaled.denominator == 1)
    root = Q(r) / Q(2) ** k
    if not exact:
        root += Q(1, 2 ** (k + 40))  # sticky, far below the rounding bit
    return x64(root)


def trunc(x):
    return Q(math.trunc(x))


def floor(x):
    return Q(math.floor(x))


def dbl(v):
    return Q(float(v))


def sgl(v):
    return Q(struct.unpack("<f", struct.pack("<f", v))[0])


# --- the numeric text parse ------------------------------------------------

IGNORED = b" \t\n\r"
POW10 = {}


def pow10(k):
    if k not in POW10:
        POW10[k] = x64(Q(10) ** k)
    return POW10[k]


def parse_number(text):
    t = bytes(text)
    stripped = t.lstrip(b" \t\n")
    if stripped[:1] == b"&":
        raise Unsupported("radix number")
    chars = [c for c in t if c not in IGNORED]
    i = 0
    neg = False
    if i < len(chars) and chars[i] in b"+-":
        neg = chars[i] == ord("-")
        i += 1
    digits = []
    point_at = None
    while i < len(chars):
        c = chars[i]
        if 48 <= c <= 57:
            digits.append(c - 48)
        elif c == ord(".") and point_at is None:
            point_at = len(digits)
        else:
            break
        i += 1
    exp = 0
    if i < len(chars) and chars[i] in b"EeDd":
        i += 1
        eneg = False
        if i < len(chars) and chars[i] in b"+-":
            eneg = chars[i] == ord("-")
            i += 1
        while i < len(chars) and 48 <= chars[i] <= 57:
            exp = exp * 10 + chars[i] - 48
            i += 1
        if eneg:
            exp = -exp
    if i < len(chars) and chars[i] in b"%&#!":
        raise Unsupported("type suffix")
    if point_at is None:
        point_at = len(digits)
    first = next((j for j, d in enumerate(digits) if d != 0), None)
    if first is None:
        return Q(0)
    sig = digits[first:first + 18]
    sig += [0] * (18 - len(sig))
    m = int("".join(map(str, sig)))
    if first < point_at:
        p = point_at - first
    else:
        p = -(first - point_at)
    e = max(-346, min(314, exp + p - 18))
    x = Q(m)
    mag = abs(e)
    for g in range(3):
        j = (mag >> (3 * g)) & 7
        if j:
            k = j * 8 ** g
            x = x64(x * pow10(-k if e < 0 else k))
    d = d53(x)
    if neg:
        if d == 0:
            raise Unsupported("negative zero")
        d = -d
    return d


def parse_field(text):
    t = bytearray(text)
    c = t.find(b",")
    if c >= 0:
        t[c] = ord(".")
    return parse_number(t)


# --- Julian Days -----------------------------------------------------------

def jd_from_date(day, month, year):
    B = Q(0)
    G = d53(x64(x64(div(month, 100) + year) + div(day, 10000)))
    if month > 2:
        y, m = year, month
    else:
        y = d53(x64(year + (-1)))
        m = d53(x64(month + 12))
    if G >= dbl(1582.1015):
        A = d53(floor(div(y, 100)))
        B = d53(x64(x64(2 - A) + floor(div(A, 4))))
    P = floor(x64(x64(y * dbl(365.25)) + 1722519))
    Qm = floor(x64(x64(m * dbl(30.6001)) + dbl(30.6001)))
    return d53(x64(x64(x64(P + Qm) + day) + x64(B + dbl(-1524.5))))


def date_from_jd(jd):
    T = d53(x64(jd + dbl(0.5)))
    Z = d53(trunc(T))
    F = d53(x64(T - trunc(T)))
    A = Z
    if Z >= 2299161:
        alpha = d53(trunc(div(x64(Z + dbl(-1867216.25)), dbl(36524.25))))
        A = d53(x64(x64(Z + 1) + x64(alpha - trunc(div(alpha, 4)))))
    B = d53(x64(A + 1524))
    C = d53(trunc(div(x64(B + dbl(-122.1)), dbl(365.25))))
    D = d53(trunc(x64(C * dbl(365.25))))
    E = d53(trunc(div(x64(B - D), dbl(30.6001))))
    V = d53(x64(x64(B - D) + x64(F - trunc(x64(E * dbl(30.6001))))))
    month = None
    if E < 14:
        month = i16(x64(E + (-1)))
    if E >= 14:
        month = i16(x64(E + (-13)))
    if month > 2:
        year = i16(x64(C + (-4716)))
    if month <= 2:
        year = i16(x64(C + (-4715)))
    whole = i16(trunc(V))
    hours = s24(x64(x64(V - whole) * 24))
    return whole, hours, month, year


# --- one line --------------------------------------------------------------

def field(line, col, width):
    s = col - 1
    return line[s:s + width] if len(line) >= col else b""


def convert_line(line):
    ep_year = s24(parse_field(field(line, 48, 4)))
    ep_month = s24(parse_field(field(line, 53, 2)))
    ep_day = s24(parse_field(field(line, 56, 4)))
    epoch_jd = jd_from_date(ep_day, ep_month, ep_year)
    M = parse_field(field(line, 61, 8))
    a = parse_field(field(line, 70, 9))
    e = parse_field(field(line, 80, 8))
    c1 = parse_field(field(line, 89, 8))
    c2 = parse_field(field(line, 98, 8))
    c3 = parse_field(field(line, 107, 8))
    s1 = s24(parse_field(field(line, 116, 6)))
    s2 = s24(parse_field(field(line, 123, 5)))

    period = d53(sqrt64(x64(x64(a * a) * a)))
    elliptic = 0 if e >= 1 else 1
    q = d53(x64(x64(1 - e) * a))
    n = d53(div(dbl(0.9856076686), x64(sqrt64(a) * a)))
    since = d53(div(M, n))
    if M > 180:
        pjd = d53(x64(x64(x64(period * dbl(365.256898)) - since) + epoch_jd))
    else:
        pjd = d53(x64(epoch_jd - since))
    whole, hours, month, year = date_from_jd(pjd)
    pday = d53(x64(whole + div(hours, dbl(24.0))))

    name = (line[:28] + b" " * 28)[:28]
    return struct.pack(
        "<h28sdhhc6dhff", elliptic, name, float(pday), month, year, b"T",
        float(c1), float(c2), float(c3), float(q), float(e), float(period),
        2000, float(s1), float(s2))


def read_lines(data):
    """Lines by the converter's rules: CR, CR LF or LF ends a line; NULs
    dropped; first 0x1A ends the data; empty lines skipped."""
    data = data.split(b"\x1a", 1)[0].replace(b"\x00", b"")
    out, cur, i = [], bytearray(), 0
    while i < len(data):
        c = data[i]
        if c == 13 or c == 10:
            if c == 13 and i + 1 < len(data) and data[i + 1] == 10:
                i += 1
            out.append(bytes(cur))
            cur = bytearray()
        else:
            cur.append(c)
        i += 1
    if cur:
        out.append(bytes(cur))
    return [line for line in out if line]


def main():
    src, dst = sys.argv[1], sys.argv[2]
    with open(src, "rb") as f:
        lines = read_lines(f.read())
    with open(dst, "wb") as f:
        for line in lines:
            f.write(convert_line(line))


if __name__ == "__main__":
    main()
