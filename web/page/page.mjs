// The page: a list chosen or dropped is converted in a worker (worker.mjs);
// the page shows the progress, the outcome as orbitrax would tell it, its
// warnings with their lines, the download of the records, a table of them
// and their orbits as a scatter of semi-major axis against eccentricity. In
// the check-only mode the worker checks the list instead, and the page
// shows atrtool check's findings and summary: no records, no download.
import createOrbitraxModule from './orbitrax_module.mjs';
import {
  SessionState,
  Severity,
  StopCause,
  bytesOf,
  capitalOf,
  checkSummaryText,
  concatBytes,
  conversionTranscript,
  destinationNameAcceptable,
  destinationNameFor,
  kRecordSize,
  kShownWarnings,
  sourceNameAcceptable,
  stopLine,
  textOf,
  warningLine,
  warningsNotShownLine,
} from './orbitrax_run.mjs';

const $ = (id) => document.getElementById(id);
const numberFormat = new Intl.NumberFormat('en');

// The module on this thread too, for the texts of numbers (the table) and
// the destination name's test.
const texts = await createOrbitraxModule();

function capitalised(name) {
  return bytesOf(name).map(capitalOf);
}

function nameRefused(capitalisedName) {
  const pointer = texts._malloc(capitalisedName.length + 1);
  texts.HEAPU8.set(capitalisedName, pointer);
  const refusal = texts._orbitrax_name_refusal(pointer, capitalisedName.length);
  texts._free(pointer);
  return refusal !== -1;
}

function numberText(value, single) {
  const pointer = single ? texts._orbitrax_single_text(value) : texts._orbitrax_double_text(value);
  return textOf(texts.HEAPU8.subarray(pointer, pointer + texts._orbitrax_number_text_length()));
}

// ---------------------------------------------------------------------------
// The records as they arrive: chunks of whole records, with each record's
// semi-major axis and eccentricity for the plot.

class Records {
  constructor() {
    this.chunks = [];
    this.starts = [];
    this.count = 0;
    this.axisChunks = [];
    this.eccentricityChunks = [];
    this.namesAreUtf8 = true;
  }

  add(buffer, axis, eccentricity) {
    this.starts.push(this.count);
    this.chunks.push(new Uint8Array(buffer));
    this.axisChunks.push(axis);
    this.eccentricityChunks.push(eccentricity);
    this.count += axis.length;
  }

  // The names' encoding, as atrtool dump's default: UTF-8 when every name
  // is UTF-8, else Latin-1. Once all records have come.
  decideNameEncoding() {
    this.namesAreUtf8 = true;
    for (let i = 0; i < this.count && this.namesAreUtf8; ++i) this.namesAreUtf8 = nameIsUtf8(this.at(i));
  }

  // Record i (from 0) as a DataView of its 101 bytes.
  at(i) {
    let lo = 0;
    let hi = this.starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.starts[mid] <= i) lo = mid;
      else hi = mid - 1;
    }
    const chunk = this.chunks[lo];
    return new DataView(chunk.buffer, chunk.byteOffset + (i - this.starts[lo]) * kRecordSize, kRecordSize);
  }

  joined(parts) {
    const out = new Float32Array(this.count);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  blob() {
    return new Blob(this.chunks, { type: 'application/octet-stream' });
  }
}

// The first piece of UTF-8 at bytes[at]: [its length, its character or -1
// for bytes that are no character]. The lead byte gives the length and the
// range of the second byte (Unicode's table of well-formed sequences); an
// ill-formed sequence ends at the first byte that breaks it, one piece of
// at least one byte.
function utf8Piece(bytes, at, end) {
  const lead = bytes[at];
  if (lead < 0x80) return [1, lead];
  let length = 0;
  let low = 0x80;
  let high = 0xbf;
  let value = 0;
  if (lead >= 0xc2 && lead <= 0xdf) [length, value] = [2, lead & 0x1f];
  else if (lead >= 0xe0 && lead <= 0xef) [length, value] = [3, lead & 0x0f];
  else if (lead >= 0xf0 && lead <= 0xf4) [length, value] = [4, lead & 0x07];
  if (lead === 0xe0) low = 0xa0;
  if (lead === 0xed) high = 0x9f;
  if (lead === 0xf0) low = 0x90;
  if (lead === 0xf4) high = 0x8f;
  let taken = 1;
  while (length > 0 && taken < length && at + taken < end) {
    const next = bytes[at + taken];
    if (next < low || next > high) break;
    value = value * 64 + (next & 0x3f);
    [low, high] = [0x80, 0xbf];
    ++taken;
  }
  return [taken, length > 0 && taken === length ? value : -1];
}

// Whether a name's 28 bytes are UTF-8, a character cut short by their end
// aside, as atrtool dump decides its default encoding.
function nameIsUtf8(record) {
  const bytes = new Uint8Array(record.buffer, record.byteOffset + 2, 28);
  for (let at = 0; at < bytes.length;) {
    const [length, character] = utf8Piece(bytes, at, bytes.length);
    if (character < 0) return at + length === bytes.length && bytes[at] >= 0xc2 && bytes[at] <= 0xf4;
    at += length;
  }
  return true;
}

// A text field as atrtool dump's table shows it: the characters of its
// bytes in UTF-8 or Latin-1, each byte of a control character (C0, DEL,
// C1), of the backslash and of bytes that are no character as \xHH; the
// name without its trailing blanks.
function fieldText(record, offset, length, utf8) {
  const bytes = new Uint8Array(record.buffer, record.byteOffset + offset, length);
  let out = '';
  for (let at = 0; at < length;) {
    const [size, character] = utf8 ? utf8Piece(bytes, at, length) : [1, bytes[at]];
    if (character < 0x20 || (character >= 0x7f && character <= 0x9f) || character === 0x5c) {
      for (let i = at; i < at + size; ++i) out += `\\x${bytes[i].toString(16).toUpperCase().padStart(2, '0')}`;
    } else {
      out += String.fromCodePoint(character);
    }
    at += size;
  }
  return out;
}

function nameOf(record, utf8) {
  let end = 30;
  while (end > 2 && record.getUint8(end - 1) === 0x20) --end;
  return fieldText(record, 2, end - 2, utf8);
}

// ---------------------------------------------------------------------------
// The perihelion passage as atrtool dump's table shows it: "YYYY-MM-DD
// hh:mm" in the converter's calendar (Julian before 15 October 1582), or the
// raw values where they are no calendar date.

function isLeapYear(year) {
  const mod = (a, b) => ((a % b) + b) % b;
  if (year <= 1582) return mod(year, 4) === 0;
  return mod(year, 4) === 0 && (mod(year, 100) !== 0 || mod(year, 400) === 0);
}

function daysInMonth(year, month) {
  return month === 2 && isLeapYear(year) ? 29 : [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
}

// The calendar day after a day; the reform skips 5-14 October 1582.
function nextDay(year, month, day) {
  if (year === 1582 && month === 10 && day === 4) return [year, month, 15];
  if (day < daysInMonth(year, month)) return [year, month, day + 1];
  return month < 12 ? [year, month + 1, 1] : [year + 1, 1, 1];
}

function perihelionText(day, month, year) {
  const raw = () => `year ${year} month ${month} day ${numberText(day, false)}`;
  if (!(day >= 1 && day < 32) || month < 1 || month > 12) return raw();
  const whole = Math.floor(day);
  if (whole > daysInMonth(year, month) || (year === 1582 && month === 10 && whole >= 5 && whole <= 14)) return raw();
  // The fraction in minutes, to the nearest (never negative: Math.round is
  // lround here); 24:00 is 00:00 of the next day.
  let date = [year, month, whole];
  let minutes = Math.round((day - whole) * 1440);
  if (minutes === 1440) {
    date = nextDay(year, month, whole);
    minutes = 0;
  }
  const pad = (n, width) => String(n).padStart(width, '0');
  const [y, m, d] = date;
  return `${y < 0 ? '-' : ''}${pad(Math.abs(y), 4)}-${pad(m, 2)}-${pad(d, 2)} ` +
    `${pad(Math.floor(minutes / 60), 2)}:${pad(minutes % 60, 2)}`;
}

// ---------------------------------------------------------------------------
// The table: dump's columns, a page at a time.

const kRowsPerPage = 50;
const columns = [
  ['record', false, (r, n) => String(n)],
  ['isElliptic', false, (r) => String(r.getInt16(0, true))],
  ['name', true, (r, n, utf8) => nameOf(r, utf8)],
  ['perihelion', true, (r) => perihelionText(r.getFloat64(30, true), r.getInt16(38, true), r.getInt16(40, true))],
  ['perihelionDay', false, (r) => numberText(r.getFloat64(30, true), false)],
  ['kindCode', true, (r, n, utf8) => fieldText(r, 42, 1, utf8)],
  ['copiedDouble1', false, (r) => numberText(r.getFloat64(43, true), false)],
  ['copiedDouble2', false, (r) => numberText(r.getFloat64(51, true), false)],
  ['copiedDouble3', false, (r) => numberText(r.getFloat64(59, true), false)],
  ['perihelionDistance', false, (r) => numberText(r.getFloat64(67, true), false)],
  ['eccentricity', false, (r) => numberText(r.getFloat64(75, true), false)],
  ['periodYears', false, (r) => numberText(r.getFloat64(83, true), false)],
  ['referenceYear', false, (r) => String(r.getInt16(91, true))],
  ['copiedSingle1', false, (r) => numberText(r.getFloat32(93, true), true)],
  ['copiedSingle2', false, (r) => numberText(r.getFloat32(97, true), true)],
];

class Table {
  constructor(records) {
    this.records = records;
    this.first = 0;
    const head = $('table').tHead.rows[0];
    head.replaceChildren(...columns.map(([name, text]) => {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = name;
      if (text) th.className = 'text';
      return th;
    }));
  }

  show(first) {
    const count = this.records.count;
    const lastPage = Math.max(0, Math.floor((count - 1) / kRowsPerPage) * kRowsPerPage);
    this.first = Math.min(Math.max(0, first - (first % kRowsPerPage)), lastPage);
    const end = Math.min(count, this.first + kRowsPerPage);
    const rows = [];
    for (let i = this.first; i < end; ++i) {
      const record = this.records.at(i);
      const tr = document.createElement('tr');
      for (const [, text, cell] of columns) {
        const td = document.createElement('td');
        td.textContent = cell(record, i + 1, this.records.namesAreUtf8);
        if (text) td.className = 'text';
        tr.append(td);
      }
      rows.push(tr);
    }
    $('table').tBodies[0].replaceChildren(...rows);
    $('pageText').textContent = count === 0 ? 'No records.'
      : `Records ${numberFormat.format(this.first + 1)} to ${numberFormat.format(end)} of ${numberFormat.format(count)}`;
    $('first').disabled = $('previous').disabled = this.first === 0;
    $('next').disabled = $('last').disabled = end >= count;
  }
}

// ---------------------------------------------------------------------------
// The plot: every record a point of a density map, on a logarithmic axis
// of a and a linear one of e. The axes hold the 0.1 % to 99.9 % range of
// the records' values (at least a decade of a, e from 0 to 1); a record
// beyond them is drawn on the edge it lies beyond.

const kMargin = { left: 56, right: 14, top: 12, bottom: 42 };

function quantiles(values, low, high) {
  const finite = values.filter(Number.isFinite).sort();
  if (finite.length === 0) return [NaN, NaN];
  const at = (q) => finite[Math.min(finite.length - 1, Math.floor(q * (finite.length - 1)))];
  return [at(low), at(high)];
}

class Plot {
  constructor(records) {
    this.canvas = $('plot');
    this.axis = records.joined(records.axisChunks);
    this.eccentricity = records.joined(records.eccentricityChunks);
    this.records = records;
    const logs = this.axis.map((a) => Math.log10(a));
    let [x0, x1] = quantiles(logs, 0.001, 0.999);
    if (!Number.isFinite(x0)) [x0, x1] = [0, 1];
    if (x1 - x0 < 1) {
      const middle = (x0 + x1) / 2;
      [x0, x1] = [middle - 0.5, middle + 0.5];
    }
    const [y0, y1] = quantiles(this.eccentricity, 0.001, 0.999);
    this.x = [x0 - 0.02 * (x1 - x0), x1 + 0.02 * (x1 - x0)];
    this.y = [Math.min(0, y0), Math.max(1, y1)];
    this.logs = logs;
    this.cursor = null;
    this.draw();
    new ResizeObserver(() => this.draw()).observe(this.canvas);
  }

  // The plot pixel (a device pixel inside the margins) of record i: its
  // cell in a row-major grid of width x height.
  cellOf(i, width, height) {
    const fx = (this.logs[i] - this.x[0]) / (this.x[1] - this.x[0]);
    const fy = (this.eccentricity[i] - this.y[0]) / (this.y[1] - this.y[0]);
    const at = (f, n) => Math.min(n - 1, Math.max(0, Number.isFinite(f) ? Math.floor(f * n) : f > 0 ? n - 1 : 0));
    return (height - 1 - at(fy, height)) * width + at(fx, width);
  }

  draw() {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = canvas.clientWidth;
    const cssHeight = canvas.clientHeight;
    if (cssWidth === 0 || cssHeight === 0) return;
    canvas.width = Math.round(cssWidth * ratio);
    canvas.height = Math.round(cssHeight * ratio);
    const left = Math.round(kMargin.left * ratio);
    const top = Math.round(kMargin.top * ratio);
    const width = Math.max(1, canvas.width - left - Math.round(kMargin.right * ratio));
    const height = Math.max(1, canvas.height - top - Math.round(kMargin.bottom * ratio));
    this.area = { left, top, width, height, ratio };

    // Counts per pixel, and a record of each pixel (its last) for the
    // pointer.
    const n = this.axis.length;
    const counts = new Uint32Array(width * height);
    this.head = new Int32Array(width * height).fill(-1);
    for (let i = 0; i < n; ++i) {
      const cell = this.cellOf(i, width, height);
      ++counts[cell];
      this.head[cell] = i;
    }
    // Where the records fill little of the plot (a short list, or one whose
    // orbits repeat), each pixel of them spreads to the pixels around it,
    // so that a single record shows.
    let occupied = 0;
    for (const c of counts) if (c !== 0) ++occupied;
    const spread = occupied < 0.05 * counts.length ? Math.max(1, Math.round(ratio)) : 0;
    let max = 0;
    const shown = spread === 0 ? counts : new Uint32Array(width * height);
    if (spread > 0) {
      for (let py = 0; py < height; ++py) {
        for (let px = 0; px < width; ++px) {
          const c = counts[py * width + px];
          if (c === 0) continue;
          for (let dy = -spread; dy <= spread; ++dy) {
            for (let dx = -spread; dx <= spread; ++dx) {
              const x = px + dx;
              const y = py + dy;
              if (x >= 0 && x < width && y >= 0 && y < height) shown[y * width + x] += c;
            }
          }
        }
      }
    }
    for (const c of shown) if (c > max) max = c;

    const image = canvas.getContext('2d').createImageData(width, height);
    const scale = Math.log1p(max);
    for (let cell = 0; cell < shown.length; ++cell) {
      const c = shown[cell];
      const o = cell * 4;
      if (c === 0) {
        image.data[o] = image.data[o + 1] = image.data[o + 2] = 255;
      } else {
        // From a light blue to a dark one, by the logarithm of the count.
        const t = 0.25 + 0.75 * (scale > 0 ? Math.log1p(c) / scale : 1);
        image.data[o] = Math.round(200 - 190 * t);
        image.data[o + 1] = Math.round(220 - 180 * t);
        image.data[o + 2] = Math.round(255 - 115 * t);
      }
      image.data[o + 3] = 255;
    }
    this.image = image;
    this.paint();
    canvas.setAttribute('aria-label',
      `Scatter of ${numberFormat.format(n)} records: semi-major axis from ${formatAxis(10 ** this.x[0])} to ` +
      `${formatAxis(10 ** this.x[1])} astronomical units, logarithmic, against eccentricity from ` +
      `${this.y[0].toFixed(2)} to ${this.y[1].toFixed(2)}.`);
  }

  // The density map, the axes and the keyboard's cursor.
  paint() {
    const context = this.canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, this.canvas.width, this.canvas.height);
    context.putImageData(this.image, this.area.left, this.area.top);
    this.drawAxes(context);
    this.drawCursor(context);
  }

  drawAxes(context) {
    const { left, top, width, height, ratio } = this.area;
    context.strokeStyle = '#57606a';
    context.fillStyle = '#1b1f24';
    context.lineWidth = ratio;
    context.font = `${12 * ratio}px system-ui, sans-serif`;
    context.strokeRect(left - 0.5, top - 0.5, width + 1, height + 1);
    context.textAlign = 'center';
    context.textBaseline = 'top';
    for (const value of axisTicks(this.x[0], this.x[1])) {
      const px = left + ((Math.log10(value) - this.x[0]) / (this.x[1] - this.x[0])) * width;
      context.beginPath();
      context.moveTo(px, top + height);
      context.lineTo(px, top + height + 4 * ratio);
      context.stroke();
      context.fillText(formatAxis(value), px, top + height + 6 * ratio);
    }
    context.fillText('semi-major axis a (AU)', left + width / 2, top + height + 22 * ratio);
    context.textAlign = 'right';
    context.textBaseline = 'middle';
    const step = this.y[1] - this.y[0] > 2 ? Math.ceil((this.y[1] - this.y[0]) / 5) : 0.2;
    for (let v = Math.ceil(this.y[0] / step) * step; v <= this.y[1] + 1e-9; v += step) {
      const py = top + height - ((v - this.y[0]) / (this.y[1] - this.y[0])) * height;
      context.beginPath();
      context.moveTo(left - 4 * ratio, py);
      context.lineTo(left, py);
      context.stroke();
      context.fillText(v.toFixed(step < 1 ? 1 : 0), left - 6 * ratio, py);
    }
    context.save();
    context.translate(14 * ratio, top + height / 2);
    context.rotate(-Math.PI / 2);
    context.textAlign = 'center';
    context.fillText('eccentricity e', 0, 0);
    context.restore();
  }

  drawCursor(context) {
    if (this.cursor === null) return;
    const { left, top, ratio } = this.area;
    const [px, py] = this.cursor;
    context.strokeStyle = '#b3261e';
    context.lineWidth = ratio;
    context.beginPath();
    context.arc(left + px + 0.5, top + py + 0.5, 6 * ratio, 0, 2 * Math.PI);
    context.stroke();
  }

  // The record nearest to plot pixel (px, py), within a few pixels.
  nearest(px, py) {
    const { width, height, ratio } = this.area;
    const reach = Math.round(6 * ratio);
    let best = -1;
    let bestDistance = Infinity;
    for (let y = Math.max(0, py - reach); y <= Math.min(height - 1, py + reach); ++y) {
      for (let x = Math.max(0, px - reach); x <= Math.min(width - 1, px + reach); ++x) {
        const d = (x - px) ** 2 + (y - py) ** 2;
        if (d >= bestDistance) continue;
        const i = this.head[y * width + x];
        if (i >= 0) {
          best = i;
          bestDistance = d;
        }
      }
    }
    return best;
  }

  // Points at plot pixel (px, py): the nearest record's name beside it.
  pointAt(px, py, fromKeyboard) {
    const { width, height, left, top, ratio } = this.area;
    px = Math.min(width - 1, Math.max(0, Math.round(px)));
    py = Math.min(height - 1, Math.max(0, Math.round(py)));
    this.cursor = fromKeyboard ? [px, py] : null;
    const i = this.nearest(px, py);
    const tip = $('tip');
    const a = 10 ** (this.x[0] + ((px + 0.5) / width) * (this.x[1] - this.x[0]));
    const e = this.y[0] + ((height - py - 0.5) / height) * (this.y[1] - this.y[0]);
    let text;
    if (i < 0) {
      tip.hidden = true;
      text = `No record near a ${formatAxis(a)} AU, e ${e.toFixed(3)}.`;
    } else {
      const record = this.records.at(i);
      text = `Record ${numberFormat.format(i + 1)}: ${nameOf(record, this.records.namesAreUtf8)}, ` +
        `a ${formatAxis(this.axis[i])} AU, ` +
        `e ${numberText(record.getFloat64(75, true), false)}`;
      tip.textContent = text;
      tip.hidden = false;
      const cssX = (left + px) / ratio;
      const cssY = (top + py) / ratio;
      const box = $('plotBox').clientWidth;
      tip.style.left = `${Math.min(cssX + 12, Math.max(0, box - tip.offsetWidth - 4))}px`;
      tip.style.top = `${Math.max(0, cssY - 30)}px`;
    }
    if (fromKeyboard) $('plotReadout').textContent = text;
    if (fromKeyboard || this.hadCursor) this.paint();
    this.hadCursor = fromKeyboard;
  }
}

function axisTicks(x0, x1) {
  const ticks = [];
  for (let decade = Math.floor(x0); decade <= Math.ceil(x1); ++decade) {
    for (const m of x1 - x0 > 4 ? [1] : [1, 2, 5]) {
      const v = m * 10 ** decade;
      const l = Math.log10(v);
      if (l >= x0 && l <= x1) ticks.push(v);
    }
  }
  return ticks;
}

function formatAxis(v) {
  if (!Number.isFinite(v)) return String(v);
  if (v >= 1e5 || v < 1e-3) return v.toExponential(1);
  return String(Number(v.toPrecision(3)));
}

// ---------------------------------------------------------------------------
// The findings of a list: a table of the first kShownFindings, each with
// its line and column, and a count of the rest.

function showFindings(findings, total, heading, intro) {
  $('findingsHeading').textContent = heading;
  $('findingsIntro').textContent = intro;
  const rows = findings.map((f) => {
    const tr = document.createElement('tr');
    const error = f.severity === Severity.Error;
    for (const [text, className] of [[numberFormat.format(f.line)], [String(f.column)],
      [error ? 'error' : 'warning', error ? 'text error' : 'text'], [f.words, 'text']]) {
      const td = document.createElement('td');
      td.textContent = text;
      if (className) td.className = className;
      tr.append(td);
    }
    return tr;
  });
  $('findingsTable').tBodies[0].replaceChildren(...rows);
  const more = total - findings.length;
  $('findingsMore').textContent = more > 0
    ? `The first ${numberFormat.format(findings.length)} of ${numberFormat.format(total)} are shown; ` +
      'atrtool check lists them all.'
    : '';
  show('findingsMore', more > 0);
  show('findingsSection', total > 0);
}

// ---------------------------------------------------------------------------
// The conversion and what the page shows of it.

let worker = null;
let current = null;

function show(id, visible = true) {
  $(id).hidden = !visible;
}

function chosenMode() {
  return document.querySelector('input[name="mode"]:checked').value;
}

// A new run of the chosen mode over file: the last one's worker ended, its
// outcome hidden, the progress shown; messages of an older run are dropped.
function startRun(file, mode, verb) {
  if (worker) worker.terminate();
  if (current?.url) URL.revokeObjectURL(current.url);
  current = { file, mode, records: new Records(), findings: [], destination: destinationNameFor(file.name),
    started: performance.now() };
  document.body.dataset.state = mode === 'check' ? 'checking' : 'converting';
  document.body.dataset.mode = mode;
  delete document.body.dataset.milliseconds;
  delete document.body.dataset.totalMilliseconds;
  show('progressBox');
  for (const id of ['outcomeSection', 'findingsSection', 'tableSection', 'plotSection']) show(id, false);
  $('progress').value = 0;
  $('progressLabel').textContent = `${verb} ${file.name}`;
  $('progressText').textContent = '';
  worker = new Worker(new URL('./worker.mjs', import.meta.url), { type: 'module' });
  return current;
}

// The progress bar and its words, at most once a frame.
function progressUpdater(run, words) {
  let pending = false;
  return () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      if (run !== current) return;
      $('progress').value = run.file.size === 0 ? 1 : run.bytesRead / run.file.size;
      $('progressText').textContent = words();
    });
  };
}

function workerFailed(run, data) {
  document.body.dataset.state = 'failed';
  show('outcomeSection');
  show('convertOutcome', false);
  show('checkOutcome', false);
  const what = run.mode === 'check' ? 'check' : 'conversion';
  $('outcome').replaceChildren(paragraph(`The ${what} could not run: ${data.message}`, 'bad'));
}

// Converts or checks file, as the mode chosen says.
function start(file) {
  const mode = chosenMode();
  const checking = mode === 'check';
  const run = startRun(file, mode, checking ? 'Checking' : 'Converting');
  const progress = progressUpdater(run, () => (checking ? `${numberFormat.format(run.lines)} lines checked`
    : `${numberFormat.format(run.lines)} lines read, ${numberFormat.format(run.records.count)} records`));
  worker.onmessage = ({ data }) => {
    if (run !== current) return;
    if (data.type === 'step') {
      if (data.records) run.records.add(data.records, data.axis, data.eccentricity);
      run.findings.push(...data.findings);  // the worker sends the first kShownFindings alone
      run.bytesRead = data.bytesRead;
      run.lines = data.lines;
      progress();
    } else if (data.type === 'end') {
      (checking ? finishCheck : finish)(run, data);
    } else if (data.type === 'failed') {
      workerFailed(run, data);
    }
  };
  worker.postMessage({ type: mode, file });
}

function paragraph(text, className) {
  const p = document.createElement('p');
  p.textContent = text;
  if (className) p.className = className;
  return p;
}

// The source's name on orbitrax's command line: the file's own, or, when
// its stem is too long for orbitrax, the destination's stem with the
// file's extension.
function commandSourceName(run) {
  const name = run.file.name;
  if (sourceNameAcceptable(capitalised(name))) return name;
  const point = name.indexOf('.');
  return run.destination.slice(0, -4) + (point < 0 ? '' : name.slice(point));
}

// The end of a run: its worker ended, the progress full, with what was
// done to how many lines in what time.
function endRun(run, state, done, lines, milliseconds) {
  worker.terminate();
  worker = null;
  run.state = state;
  $('progress').value = 1;
  $('progressLabel').textContent = `${done} ${run.file.name}`;
  $('progressText').textContent = `${numberFormat.format(lines)} lines ${done === 'Checked' ? 'checked' : 'read'} in ` +
    `${(milliseconds / 1000).toFixed(2)} s`;
}

// For the tests and the benchmark, once all is shown: the run's time in the
// worker, the whole time from the choice of the file, and its state.
function markEnded(run, milliseconds, state) {
  document.body.dataset.milliseconds = String(Math.round(milliseconds));
  document.body.dataset.totalMilliseconds = String(Math.round(performance.now() - run.started));
  document.body.dataset.state = state;
}

function finish(run, { state, outcome, warnings, milliseconds }) {
  endRun(run, state, 'Converted', outcome.linesRead, milliseconds);
  run.outcome = outcome;
  run.warnings = warnings;
  const stopped = state === SessionState.Stopped;

  const box = $('outcome');
  box.replaceChildren();
  const records = numberFormat.format(outcome.recordsGiven);
  if (!stopped) {
    box.append(paragraph(`Done: ${records} record${outcome.recordsGiven === 1 ? '' : 's'} written, ` +
      `from ${numberFormat.format(outcome.linesRead)} lines.`, 'good'));
  } else if (outcome.cause === StopCause.Line) {
    const { line, column, words } = outcome.finding;
    box.append(paragraph(`Stopped at line ${numberFormat.format(line)}, column ${column}: ${words}`, 'bad'));
    box.append(paragraph(`orbitrax would stop there too: the ${records} record${outcome.recordsGiven === 1 ? '' : 's'} ` +
      'of the lines before it are written, and nothing of that line.'));
  } else {
    box.append(paragraph(`Stopped: ${outcome.words}${outcome.readReason ? `: ${outcome.readReason}` : ''}. ` +
      `${records} records written before it.`, 'bad'));
  }
  if (warnings > 0) {
    box.append(paragraph(`orbitrax writes ${numberFormat.format(warnings)} warning${warnings === 1 ? '' : 's'} ` +
      'on standard error: they are listed below with their lines and columns.'));
  }
  show('failureBox', stopped || warnings > 0);
  show('convertOutcome');
  show('checkOutcome', false);
  show('outcomeSection');
  showFindings(run.findings, warnings, 'Warnings',
    'orbitrax converts these lines without stopping, but reads their fields otherwise than they look: text ' +
    'the parse ignores, in atrtool check\'s words. "Check it only" lists all of check\'s findings.');
  $('name').value = run.destination;
  updateName();
  if (run.records.count > 0) {
    run.records.decideNameEncoding();
    run.table = new Table(run.records);
    show('tableSection');
    run.table.show(0);
    $('goto').max = String(run.records.count);
    show('plotSection');
    run.plot = new Plot(run.records);
  }
  markEnded(run, milliseconds, stopped ? 'stopped' : 'finished');
}

// orbitrax's lines on standard error: its first kShownWarnings warnings,
// the count of the rest, and the line about where it stopped.
function standardError(run, source, destination) {
  const lines = run.findings.slice(0, kShownWarnings).map((f) => warningLine(source, f));
  if (run.warnings > kShownWarnings) lines.push(warningsNotShownLine(source, run.warnings - kShownWarnings));
  if (run.state === SessionState.Stopped) lines.push(stopLine(run.outcome, source, destination));
  return concatBytes(...lines);
}

function finishCheck(run, { state, summary, stopText, milliseconds }) {
  endRun(run, state, 'Checked', summary.lines, milliseconds);
  const stopped = state === SessionState.Stopped;
  const box = $('outcome');
  box.replaceChildren();
  const records = `${numberFormat.format(summary.records)} record${summary.records === 1 ? '' : 's'}`;
  if (stopped) {
    box.append(paragraph(`The check stopped: ${stopText}. What it found before is listed.`, 'bad'));
  } else if (summary.stopLine > 0) {
    box.append(paragraph(`orbitrax would stop at line ${numberFormat.format(summary.stopLine)}, after writing ` +
      `${records}.`, 'bad'));
  } else {
    box.append(paragraph(`orbitrax would convert the list: ${records}.`, 'good'));
  }
  const counts = `${numberFormat.format(summary.errors)} error${summary.errors === 1 ? '' : 's'}, ` +
    `${numberFormat.format(summary.warnings)} warning${summary.warnings === 1 ? '' : 's'}`;
  box.append(paragraph(`${counts}. Nothing was converted; choose "Convert it to .atr" for the records.`));
  $('checkCommand').textContent = `atrtool check ${commandSourceName(run)}`;
  $('checkSummary').textContent = checkSummaryText(summary);
  show('convertOutcome', false);
  show('checkOutcome', !stopped);
  show('outcomeSection');
  showFindings(run.findings, summary.errors + summary.warnings, 'Findings',
    'What atrtool check finds in the list: errors, the lines orbitrax would stop at, and warnings, what it ' +
    'accepts without a word but is probably a mistake.');
  markEnded(run, milliseconds, stopped ? 'stopped' : 'checked');
}

// The texts that name the destination follow its field: the command line,
// the console's closing line, the line on standard error and the download.
function updateName() {
  const run = current;
  if (!run?.outcome || run.mode !== 'convert') return;
  const name = $('name').value;
  const upper = capitalised(name);
  const acceptable = destinationNameAcceptable(upper) && !nameRefused(upper);
  $('name').setAttribute('aria-invalid', String(!acceptable));
  $('nameHint').textContent = acceptable
    ? 'At most 12 characters, ending in .ATR, as orbitrax accepts it.'
    : 'orbitrax would refuse this name: "Nome file destinazione errato o > 8 caratteri!" ' +
      '(at most 12 characters, ending in .ATR, none of " + , ; < = > [ ] | * ? :).';
  $('nameHint').className = acceptable ? 'muted' : 'bad';
  const shownName = acceptable ? name : run.destination;
  const source = commandSourceName(run);
  $('command').textContent = `orbitrax ${source} ${shownName}`;
  const stopped = run.state === SessionState.Stopped;
  $('transcript').textContent = textOf(conversionTranscript(stopped, capitalised(shownName))).replace(/\r\n/g, '\n');
  $('stderr').textContent = textOf(standardError(run, bytesOf(source), bytesOf(shownName)));
  const link = $('download');
  if (!run.url) run.url = URL.createObjectURL(run.records.blob());
  link.href = run.url;
  link.download = shownName;
  link.setAttribute('aria-disabled', String(!acceptable));
  link.tabIndex = acceptable ? 0 : -1;
  link.textContent = `Download ${shownName} (${numberFormat.format(run.records.count * kRecordSize)} bytes)`;
}

// ---------------------------------------------------------------------------
// Wiring.

$('list').addEventListener('change', () => {
  const file = $('list').files[0];
  if (file) start(file);
});
const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const file = event.dataTransfer.files[0];
  if (file) start(file);
});
$('name').addEventListener('input', updateName);
// Another mode for the list chosen last: it is read again in that mode.
for (const radio of document.querySelectorAll('input[name="mode"]')) {
  radio.addEventListener('change', () => {
    if (radio.checked && current?.file) start(current.file);
  });
}
$('download').addEventListener('keydown', (event) => {
  if (event.key === ' ') {
    event.preventDefault();
    $('download').click();
  }
});

const page = (delta) => () => current?.table?.show(current.table.first + delta);
$('first').addEventListener('click', () => current?.table?.show(0));
$('previous').addEventListener('click', page(-kRowsPerPage));
$('next').addEventListener('click', page(kRowsPerPage));
$('last').addEventListener('click', () => current?.table?.show(current.records.count - 1));
const goTo = () => {
  const n = Number($('goto').value);
  if (Number.isInteger(n) && n >= 1) current?.table?.show(n - 1);
};
$('goto').addEventListener('change', goTo);
$('goto').addEventListener('keydown', (event) => {
  if (event.key === 'Enter') goTo();
});

const canvas = $('plot');
const plotPixel = (event) => {
  const plot = current?.plot;
  if (!plot?.area) return null;
  const box = canvas.getBoundingClientRect();
  const { left, top, ratio } = plot.area;
  return [(event.clientX - box.left - canvas.clientLeft) * ratio - left,
    (event.clientY - box.top - canvas.clientTop) * ratio - top];
};
canvas.addEventListener('pointermove', (event) => {
  const at = plotPixel(event);
  if (at) current.plot.pointAt(at[0], at[1], false);
});
canvas.addEventListener('pointerleave', () => {
  $('tip').hidden = true;
});
canvas.addEventListener('keydown', (event) => {
  const plot = current?.plot;
  if (!plot?.area) return;
  const step = (event.shiftKey ? 20 : 2) * plot.area.ratio;
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  const move = moves[event.key];
  if (!move) return;
  event.preventDefault();
  const [x, y] = plot.cursor ?? [plot.area.width / 2, plot.area.height / 2];
  plot.pointAt(x + move[0], y + move[1], true);
});
canvas.addEventListener('blur', () => {
  $('tip').hidden = true;
});

document.body.dataset.state = 'ready';
