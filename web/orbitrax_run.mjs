// The converter's run as the web front end's two programs tell it, the Node
// program (orbitrax.mjs) and the page (page/): the console texts, the
// command words and the two name tests, the lines on standard error, and a
// conversion through the WebAssembly module (module_exports.cpp). It opens
// no file and writes to no console: each program does that its own way.
//
// Names and texts are bytes (Uint8Array), as orbitrax reads and writes them;
// the console texts are ASCII.

const encoder = new TextEncoder();
const latin1 = new TextDecoder('latin1');

export function bytesOf(text) {
  return encoder.encode(text);
}

// Bytes as a string of one character each (for a name in a message).
export function textOf(bytes) {
  return latin1.decode(bytes);
}

export function concatBytes(...parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The console: fixed Italian lines, each ended by CR LF.

export const banner = ['', '', 'Converte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora', ''];
export const usage = [
  'Utilizzare ORBITRAX con la seguente sintassi:',
  '',
  'VUZUDIV NomeFileOrigine.xxx NomeFileDestinazione.atr',
  'Esempio:',
  'ORBITRAX SkyMap.txt SkyMap.atr',
];
export const messages = {
  noNames: 'Mancano i due nomi dei file di ingresso e di uscita!',
  oneName: 'Manca un argomento!',
  badSourceName: 'Nome file origine > 8 caratteri!',
  badDestinationName: 'Nome file destinazione errato o > 8 caratteri!',
  sourceNotOpened: 'Nome file di origine (testo ASCII) errato o mancante',
  readWriteFailure: 'Errore in lettura o scrittura di un file',
  // Then, on the same line, the destination name in capitals.
  closing: 'Importazione ultimata in ',
};

const CRLF = Uint8Array.of(0x0d, 0x0a);

export function consoleLine(text) {
  return concatBytes(typeof text === 'string' ? bytesOf(text) : text, CRLF);
}

// What the console shows after the banner when the conversion ends: the
// closing line, or the read/write route's message.
export function closingLines(capitalisedDestination) {
  return [consoleLine(''), consoleLine(''), concatBytes(bytesOf(messages.closing), consoleLine(capitalisedDestination))];
}

// ---------------------------------------------------------------------------
// The command tail and the names.

// A byte of a name capitalised as the name tests read it: a-z as A-Z.
export const capitalOf = (c) => (c >= 0x61 && c <= 0x7a ? c - 0x20 : c);

// The tail prepared (leading blanks skipped, cut before the first CR or
// NUL) and split at blanks and tabs into at most two words, in the two
// spellings of the same length: `typed` for the files, `capitalised` (a-z
// as A-Z) for the name tests and the messages.
export function commandWords(tail) {
  let i = 0;
  while (i < tail.length && tail[i] === 0x20) ++i;
  let end = i;
  while (end < tail.length && tail[end] !== 0x0d && tail[end] !== 0x00) ++end;
  const typed = [];
  const capitalised = [];
  let start = -1;
  for (let j = i; j <= end; ++j) {
    const separator = j === end || tail[j] === 0x20 || tail[j] === 0x09;
    if (!separator && start < 0) {
      if (typed.length === 2) break;
      start = j;
    } else if (separator && start >= 0) {
      const word = tail.slice(start, j);
      typed.push(word);
      capitalised.push(word.map(capitalOf));
      start = -1;
    }
  }
  return { count: typed.length, typed, capitalised };
}

// The stem before the first '.' (the whole word without one) is at most 8
// bytes.
export function sourceNameAcceptable(capitalised) {
  const point = capitalised.indexOf(0x2e);
  return (point < 0 ? capitalised.length : point) <= 8;
}

export function endsInAtr(capitalised) {
  const n = capitalised.length;
  return n >= 4 && textOf(capitalised.subarray(n - 4)) === '.ATR';
}

// At most 12 bytes, the last four ".ATR".
export function destinationNameAcceptable(capitalised) {
  return capitalised.length <= 12 && endsInAtr(capitalised);
}

// A name orbitrax would accept for the destination of a source named
// `name` (a file's name, without directories): its stem, cut to 8
// characters, in capitals, and ".ATR"; a blank, a byte beyond ASCII and
// a character the record file refuses (a colon included) become "_".
export function destinationNameFor(name) {
  const point = name.indexOf('.');
  const stem = (point < 0 ? name : name.slice(0, point)).toUpperCase();
  return `${stem.replace(/[^\x21-\x7e]|["+,;<=>[\]|*?:]/g, '_').slice(0, 8)}.ATR`;
}

// ---------------------------------------------------------------------------
// Lines on standard error: "orbitrax: " and the message, LF, at most 512
// bytes. A name is written as typed, its control bytes as \xHH, and
// shortened in its middle ("..." for what is left out) where the line
// would not hold it with the rest whole.

const kProgram = 'orbitrax: ';
const kLineText = 511;  // the line's bytes before its LF
const kShortestName = 16;

const shownWidth = (c) => (c < 0x20 || c === 0x7f ? 4 : 1);

// The room a name gets in a line that holds `others` bytes besides it.
function roomForName(others) {
  return others + kShortestName < kLineText ? kLineText - others : kShortestName;
}

function escapedName(bytes) {
  let out = '';
  for (const c of bytes) {
    out += shownWidth(c) === 4 ? `\\x${c.toString(16).toUpperCase().padStart(2, '0')}` : String.fromCharCode(c);
  }
  return out;
}

// The name in at most `room` bytes: whole when it fits, else its first
// bytes (up to half the room but for the "...") and its last, no escape
// cut apart.
export function nameText(bytes, room = Infinity) {
  let whole = 0;
  for (const c of bytes) whole += shownWidth(c);
  if (whole <= room) return escapedName(bytes);
  if (room <= 3) return '...'.slice(0, room);
  const kept = room - 3;
  let head = 0;
  let headWidth = 0;
  while (head < bytes.length && headWidth + shownWidth(bytes[head]) <= kept - Math.floor(kept / 2)) {
    headWidth += shownWidth(bytes[head++]);
  }
  let tail = bytes.length;
  let tailWidth = 0;
  while (tail > head && tailWidth + shownWidth(bytes[tail - 1]) <= kept - headWidth) tailWidth += shownWidth(bytes[--tail]);
  return `${escapedName(bytes.subarray(0, head))}...${escapedName(bytes.subarray(tail))}`;
}

const byteString = (p) => (typeof p === 'string' ? Uint8Array.from(p, (ch) => ch.charCodeAt(0)) : p);

// The parts (strings of byte-sized characters, or bytes) one after the
// other, cut at `limit` bytes.
function cutText(limit, ...parts) {
  return concatBytes(...parts.map(byteString)).subarray(0, limit);
}

// "orbitrax: " and the parts, LF.
export function diagnosticLine(...parts) {
  return concatBytes(cutText(kLineText, kProgram, ...parts), Uint8Array.of(0x0a));
}

// "NAME: message" and "NAME:LINE:COLUMN: message".
export function aboutFile(name, message) {
  const room = Math.min(roomForName(kProgram.length + 2 + message.length), kLineText - kProgram.length);
  return diagnosticLine(nameText(name, room), ': ', message);
}
export function aboutPlace(name, line, column, message) {
  const place = `:${line}:${column}: `;
  const room = Math.min(roomForName(kProgram.length + place.length + message.length), kLineText - kProgram.length);
  return diagnosticLine(nameText(name, room), place, message);
}

// The room for a name inside a message that is itself about a name (the
// line's first): half of what the line leaves for the two besides `words`.
function roomForASecondName(words) {
  return Math.floor(roomForName(kProgram.length + 2 + words) / 2);
}

const isAbsolute = (name) => name[0] === 0x2f || name[0] === 0x5c || (name.length >= 2 && name[1] === 0x3a);

// The bytes of a name up to and with its last folder separator (or drive).
function folderLength(name) {
  for (let i = name.length - 1; i >= 0; --i) if (name[i] === 0x2f || name[i] === 0x5c) return i + 1;
  return name.length >= 2 && name[1] === 0x3a ? 2 : 0;
}


// What orbitrax says about a source name whose stem is longer than 8
// bytes: "./" before a relative name leaves the stem empty; an absolute
// one is named from its own folder.
export function sourceNameMessage(typed) {
  const why = "the source name's stem is longer than 8 bytes; ";
  const then = ' (the stem before the first point is then empty)';
  const absolute = isAbsolute(typed);
  const before = absolute ? "run orbitrax in the list's folder and give the name as ./" : 'give the name as ./';
  const shown = absolute ? typed.subarray(folderLength(typed)) : typed;
  return `${why}${before}${nameText(shown, roomForASecondName(why.length + before.length + then.length))}${then}`;
}

// What orbitrax says about a destination name it refuses (typed, and
// capitalised), such as its stem cut to 8 bytes (no UTF-8 character cut
// apart) with its extension as typed, where the file would take that
// name: refusal(capitals) gives orbitrax_name_refusal's answer for it.
export function destinationNameMessage(typed, capitalised, refusal) {
  if (!endsInAtr(capitalised)) return 'the destination name does not end in .ATR';
  const message = 'the destination name is longer than 12 bytes; give a shorter name, in the current folder';
  const base = typed.subarray(folderLength(typed));
  const point = base.indexOf(0x2e);
  let stem = point < 0 ? base : base.subarray(0, point);
  if (stem.length > 8) {
    let cut = 8;
    while (cut > 0 && (stem[cut] & 0xc0) === 0x80) --cut;
    stem = stem.subarray(0, cut);
  }
  const suggested = concatBytes(stem, typed.subarray(typed.length - 4));
  if (stem.length === 0 || refusal(suggested.map(capitalOf)) !== -1) return message;
  return `${message} (such as ${nameText(suggested)})`;
}

// orbitrax's line for a command line of the source's name alone.
export function missingDestinationLine(source) {
  const before = "missing the destination name after '";
  const room = Math.min(roomForName(kProgram.length + before.length + 1), kLineText - before.length);
  return diagnosticLine(cutText(kLineText, before, nameText(source, room), "'"));
}

// The C library's words for the errors a file call meets, as orbitrax
// writes them after the failing call's own.
const systemReasons = {
  EACCES: 'Permission denied',
  EAGAIN: 'Resource temporarily unavailable',
  EBADF: 'Bad file descriptor',
  EBUSY: 'Device or resource busy',
  EDQUOT: 'Disk quota exceeded',
  EEXIST: 'File exists',
  EFBIG: 'File too large',
  EINTR: 'Interrupted system call',
  EINVAL: 'Invalid argument',
  EIO: 'Input/output error',
  EISDIR: 'Is a directory',
  ELOOP: 'Too many levels of symbolic links',
  EMFILE: 'Too many open files',
  ENAMETOOLONG: 'File name too long',
  ENFILE: 'Too many open files in system',
  ENODEV: 'No such device',
  ENOENT: 'No such file or directory',
  ENOMEM: 'Cannot allocate memory',
  ENOSPC: 'No space left on device',
  ENOTDIR: 'Not a directory',
  ENXIO: 'No such device or address',
  EPERM: 'Operation not permitted',
  EPIPE: 'Broken pipe',
  EROFS: 'Read-only file system',
  ESPIPE: 'Illegal seek',
  ETXTBSY: 'Text file busy',
};

// A reason of another kind (a browser's read error) is its own message.
export function systemReason(error) {
  if (error?.code === undefined && error?.message) return error.message;
  return systemReasons[error?.code] ?? `error ${Math.abs(error?.errno ?? 0)}`;
}

// ---------------------------------------------------------------------------
// A conversion through the module.

export const SessionState = Object.freeze({ Converting: 0, Finished: 1, Stopped: 2 });
export const StopCause = Object.freeze({ None: 0, Line: 1, SourceRead: 2, RecordLimit: 3, OutOfMemory: 4, Internal: 5 });
export const Severity = Object.freeze({ Error: 0, Warning: 1 });
export const kRecordSize = 101;

// One list, from its first byte: read(view) puts at most view.length bytes
// of it into view and returns how many, 0 at its end; what it throws ends
// the conversion as a read failure (readError keeps it). Only one
// conversion of a module runs at a time.
export class Conversion {
  constructor(module, read) {
    this.module = module;
    this.readError = null;
    readListWith(module, read, this);
    // The finding that stopped the conversion.
    this.lastError = null;
    module._orbitrax_begin();
  }

  // Converts up to a few thousand lines: the state, this step's records
  // (a view of the module's memory, valid until the next step) and its
  // findings ({severity, line, column, record, words}; record: the record
  // a warning's line gave, from 1, or 0).
  step() {
    const m = this.module;
    const state = m._orbitrax_step();
    const records = m.HEAPU8.subarray(m._orbitrax_records(), m._orbitrax_records() + m._orbitrax_record_count() * kRecordSize);
    const findings = stepFindings(m);
    this.lastError = findings.find((f) => f.severity === Severity.Error) ?? this.lastError;
    return { state, records, findings };
  }

  get recordsGiven() {
    return this.module._orbitrax_records_given();
  }
  get linesRead() {
    return this.module._orbitrax_lines_read();
  }
  get stopCause() {
    return this.module._orbitrax_stop_cause();
  }
  get stopWords() {
    return stopWordsOf(this.module);
  }
}

// The module asks the host for the list's bytes through orbitraxRead; a
// read that throws is kept in owner.readError and told to the module as a
// failed read.
function readListWith(module, read, owner) {
  module.orbitraxRead = (pointer, count) => {
    try {
      return read(module.HEAPU8.subarray(pointer, pointer + count));
    } catch (error) {
      owner.readError = error;
      return -1;
    }
  };
}

// The text of length bytes at pointer in the module's memory.
function moduleText(m, pointer, length) {
  return textOf(m.HEAPU8.subarray(pointer, pointer + length));
}

// The words of the last session's stop.
function stopWordsOf(m) {
  return moduleText(m, m._orbitrax_stop_words(), m._orbitrax_stop_words_length());
}

// The findings of the module's last step: {severity, line, column, record,
// words}.
function stepFindings(m) {
  const findings = [];
  for (let i = 0; i < m._orbitrax_finding_count(); ++i) {
    findings.push({
      severity: m._orbitrax_finding_severity(i),
      line: m._orbitrax_finding_line(i),
      column: m._orbitrax_finding_column(i),
      record: m._orbitrax_finding_record(i),
      words: moduleText(m, m._orbitrax_finding_words(i), m._orbitrax_finding_words_length(i)),
    });
  }
  return findings;
}

// ---------------------------------------------------------------------------
// A check of the list through the module: atrtool check's findings, nothing
// converted. openList() gives a read function (as Conversion's) from the
// list's first byte; it is called twice, for the facts of the whole list
// (the decimal comma and the line end are compared with them; a list that
// cannot be read for them is checked without them) and for the check.
// Only one conversion or check of a module runs at a time.
export class Check {
  constructor(module, openList) {
    this.module = module;
    this.readError = null;
    readListWith(module, openList(), this);
    const withFacts = module._orbitrax_check_facts() === 0;
    this.readError = null;
    readListWith(module, openList(), this);
    module._orbitrax_check_begin(withFacts ? 1 : 0);
  }

  // Checks a few thousand lines: the state and this step's findings
  // (record 0), in check's order.
  step() {
    const state = this.module._orbitrax_check_step();
    return { state, findings: stepFindings(this.module) };
  }

  // The figures of check's summary so far; stopLine 0 for none.
  get summary() {
    const m = this.module;
    return {
      lines: m._orbitrax_check_lines(),
      records: m._orbitrax_check_records(),
      stopLine: m._orbitrax_check_stop_line(),
      errors: m._orbitrax_check_errors(),
      warnings: m._orbitrax_check_warnings(),
    };
  }

  // Why a stopped check stopped: "read failed after line N: REASON".
  get stopText() {
    const words = stopWordsOf(this.module);
    return this.readError === null ? words : `${words}: ${systemReason(this.readError)}`;
  }
}

// "1 line", "2 lines".
export function counted(n, noun) {
  return `${n} ${noun}${n === 1 ? '' : 's'}`;
}

// atrtool check's line of a finding of the list it names `name`, and its
// summary line, without their line ends.
export function checkFindingText(name, finding) {
  return `${name}:${finding.line}:${finding.column}: ${finding.severity === Severity.Error ? 'error' : 'warning'}: ` +
    finding.words;
}

export function checkSummaryText(summary) {
  const stop = summary.stopLine > 0 ? ` and stop at line ${summary.stopLine}` : '';
  return `summary: ${counted(summary.lines, 'line')}; orbitrax would write ${counted(summary.records, 'record')}${stop}; ` +
    `${counted(summary.errors, 'error')}, ${counted(summary.warnings, 'warning')}`;
}

// What a stopped conversion tells, as plain data (it crosses from the
// worker to the page): the cause, the words, the error finding and the
// reason of a read failure.
export function outcomeOf(conversion) {
  return {
    cause: conversion.stopCause,
    words: conversion.stopWords,
    finding: conversion.lastError,
    readReason: conversion.readError === null ? '' : systemReason(conversion.readError),
    recordsGiven: conversion.recordsGiven,
    linesRead: conversion.linesRead,
  };
}

// orbitrax's line on standard error for a stopped conversion, with the
// names as typed (destination: the name the records go to).
export function stopLine(outcome, source, destination) {
  switch (outcome.cause) {
    case StopCause.Line:
      return aboutPlace(source, outcome.finding.line, outcome.finding.column, outcome.finding.words);
    case StopCause.SourceRead:
      return aboutFile(source, `${outcome.words}: ${outcome.readReason}`);
    case StopCause.RecordLimit:
      return aboutFile(destination, outcome.words);
    default:
      return diagnosticLine(outcome.words);
  }
}

// orbitrax's warnings about its source: a line for each of the first
// kShownWarnings, then one that counts the rest.
export const kShownWarnings = 10;

// The findings of a list the page lists at most; it counts the rest.
export const kShownFindings = 1000;

export function warningLine(source, finding) {
  return aboutPlace(source, finding.line, finding.column, `warning: ${finding.words}`);
}

export function warningsNotShownLine(source, count) {
  return aboutFile(source, `${counted(count, 'more warning')} not shown (atrtool check lists them all)`);
}

// The console of a run that converted the list (stopped: one that stopped
// in it) into the destination of that name, capitalised.
export function conversionTranscript(stopped, capitalisedDestination) {
  const lines = banner.map(consoleLine);
  if (stopped) return concatBytes(...lines, consoleLine(messages.readWriteFailure));
  return concatBytes(...lines, ...closingLines(capitalisedDestination));
}

// What orbitrax --version prints.
export function versionText(module) {
  return (
    `orbitrax (ORBITRAX) ${moduleText(module, module._orbitrax_version(), module._orbitrax_version_length())}\n` +
    `arithmetic: ${moduleText(module, module._orbitrax_arithmetic(), module._orbitrax_arithmetic_length())}\n`
  );
}
