// The names Windows gives to devices in every folder. A path whose last
// part is one of them, in any letter case and with any extension, opens the
// device, not a file: CON (the console), PRN, AUX, NUL, COM1 to COM9 and
// LPT1 to LPT9 (with the superscript digits 1 to 3 as well), and CONIN$ and
// CONOUT$ (the console's two sides). `lists\nul.txt`, `CON.ATR` and
// `Com1.tar.gz` are devices; `CONSOLE.ATR`, `COM10` and `NUL_.TXT` are not.
// The part before its first point counts, blanks at its end dropped
// (`NUL .TXT` is NUL).
#pragma once

#include <string_view>

namespace orbitrax {

// On the path in UTF-16, as Windows reads it: parts separated by '\' or '/',
// a drive's "X:" before them.
bool namesReservedDevice(std::wstring_view path) noexcept;

// On the path in the process's ANSI code page (what CreateFileA takes),
// converted as Windows converts it; a path that does not convert is none.
bool namesReservedDevice(const char* path) noexcept;

// Whether the path reaches a device by its form itself rather than a file
// on a volume: the device namespace, paths that begin \\.\ or \\?\ (but
// for \\?\X: and \\?\UNC, long paths of files), and a server's named
// pipes and mailslots (\\server\pipe\sky, \\server\mailslot\sky).
// Either separator counts. Opening such a path, even for its attributes
// alone, acts on the device: a named pipe takes the opening as its client.
bool namesDeviceNamespace(std::string_view path) noexcept;

}  // namespace orbitrax
