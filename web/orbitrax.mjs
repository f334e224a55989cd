#!/usr/bin/env node
// orbitrax.mjs: the converter as a Node program over the WebAssembly module.
//
//   node orbitrax.mjs SOURCE DESTINATION.ATR
//
// The run is orbitrax's, step for step: the same name rules, console bytes
// (standard output), exit status and destination bytes, and its lines on
// standard error: the one about a failure, and the warnings about the
// source (the module's findings, each said once its line's record is
// written, as orbitrax says it). The lines are read and converted by the
// module; this program opens the files, writes the records and the
// console.
//
// Where Node cannot do what orbitrax does:
// - the destination is not locked (Node has no flock): two runs on one
//   destination at once are not kept apart;
// - a failure of standard output ends the run with status 1 and its line
//   on standard error ("write error: ..."), without the fatal report, whose
//   code address a Node program does not have;
// - a terminating signal (HUP, INT, QUIT, TERM, ALRM, USR2, PROF, VTALRM,
//   XCPU, IO, PWR) is taken between two steps of the conversion, with the
//   records written whole: the run closes its files and ends by that
//   signal, as orbitrax does; one that comes before the destination's
//   checks ends the run at once (Node's own handling), the destination
//   untouched. One that comes while a read of the source waits (a FIFO
//   with no data) is taken only once the read returns: Node runs no
//   handler during a synchronous read.
// --help prints a short help of this program's own; --version what
// orbitrax --version prints for the module's build.
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';

import createOrbitraxModule from './orbitrax_module.mjs';
import {
  Conversion,
  SessionState,
  Severity,
  aboutFile,
  banner,
  closingLines,
  commandWords,
  concatBytes,
  consoleLine,
  diagnosticLine,
  missingDestinationLine,
  destinationNameAcceptable,
  destinationNameMessage,
  kRecordSize,
  kShownWarnings,
  messages,
  nameText,
  outcomeOf,
  sourceNameAcceptable,
  sourceNameMessage,
  stopLine,
  systemReason,
  usage,
  versionText,
  warningLine,
  warningsNotShownLine,
} from './orbitrax_run.mjs';

const kExitNormal = 0;
const kExitFailure = 1;
const kExitUsage = 2;

const kHelp = `Usage: node orbitrax.mjs SOURCE DESTINATION.ATR
  or:  node orbitrax.mjs --help
  or:  node orbitrax.mjs --version
The orbitrax converter over its WebAssembly module: the same names, console
text, exit status and records as orbitrax (see orbitrax --help and
man orbitrax).
`;

const kSignals = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTERM', 'SIGALRM', 'SIGUSR2', 'SIGPROF', 'SIGVTALRM',
  'SIGXCPU', 'SIGIO', 'SIGPWR'];

// A failure that takes the armed route, with the line on standard error
// that says what failed.
class RunFailure extends Error {
  constructor(line) {
    super('run failure');
    this.line = line;
  }
}

// Standard output could not be written.
class ConsoleFailure extends Error {
  constructor(error) {
    super('console failure');
    this.error = error;
  }
}

function writeWhole(fd, bytes) {
  let done = 0;
  while (done < bytes.length) {
    let n;
    try {
      n = fs.writeSync(fd, bytes, done, bytes.length - done);
    } catch (error) {
      if (error.code === 'EAGAIN' || error.code === 'EINTR') continue;
      throw error;
    }
    if (n === 0) throw Object.assign(new Error('short write'), { code: 'EIO' });
    done += n;
  }
}

// Whether descriptor fd is the file at name (false when nothing is there
// or either cannot be asked about).
function isFileAt(fd, name) {
  try {
    const open = fs.fstatSync(fd);
    const named = fs.statSync(name, { throwIfNoEntry: false });
    return named !== undefined && open.dev === named.dev && open.ino === named.ino;
  } catch {
    return false;
  }
}

// Whether two descriptors are open on one file (false when either cannot
// be asked about).
function sameFile(a, b) {
  try {
    const first = fs.fstatSync(a);
    const second = fs.fstatSync(b);
    return first.dev === second.dev && first.ino === second.ino;
  } catch {
    return false;
  }
}

class NodeRun {
  constructor(module) {
    this.module = module;
    this.words = null;
    this.said = false;
    this.source = -1;
    this.destination = -1;
    // Whether standard error writes into the source or the destination:
    // null until the file is open (its name is asked then), then known.
    this.stderrInto = [null, null];
    this.signal = null;
    this.warnings = 0;  // warnings about the source so far, said or not
    this.notShownSaid = false;
    this.wholeRecords = 0;  // the records the destination holds whole
    this.onSignal = (signal) => {
      this.signal ??= signal;
    };
  }

  print(text) {
    try {
      writeWhole(1, typeof text === 'string' ? consoleLine(text) : text);
    } catch (error) {
      throw new ConsoleFailure(error);
    }
  }

  // At most one line a run, and none at all when standard error writes
  // into the source or the destination: it would land among their bytes.
  say(line) {
    if (this.said) return;
    this.said = true;
    if (this.stderrIntoARunFile()) return;
    this.writeDiagnostic(line);
  }

  sayAbout(name, message) {
    this.say(aboutFile(name, message));
  }

  // A warning about the source, beside the one line about a failure: the
  // first kShownWarnings are said, the rest counted for one line after the
  // lines; like every line, none goes into the source or the destination.
  warn(finding) {
    if (this.warnings++ >= kShownWarnings || this.stderrIntoARunFile()) return;
    this.writeDiagnostic(warningLine(Buffer.from(this.words.typed[0]), finding));
  }

  sayWarningsNotShown() {
    if (this.warnings <= kShownWarnings || this.notShownSaid) return;
    this.notShownSaid = true;
    if (this.stderrIntoARunFile()) return;
    this.writeDiagnostic(warningsNotShownLine(Buffer.from(this.words.typed[0]), this.warnings - kShownWarnings));
  }

  // The step's warnings of the lines whose records are in the destination
  // whole (up to `records` of them, counted from the start), in order:
  // orbitrax warns of a line once its record is written.
  warnUpTo(findings, records) {
    for (const finding of findings) {
      if (finding.severity === Severity.Warning && finding.record <= records) this.warn(finding);
    }
  }

  writeDiagnostic(line) {
    try {
      writeWhole(2, line);
    } catch {
      // Nowhere left to say it.
    }
  }

  stderrIntoARunFile() {
    return [0, 1].some((word) => this.stderrInto[word]
      ?? (this.words !== null && this.words.count > word && isFileAt(2, Buffer.from(this.words.typed[word]))));
  }

  async run(tail) {
    try {
      return await this.sequence(tail);
    } catch (failure) {
      this.closeQuietly();
      if (failure instanceof ConsoleFailure) {
        this.say(diagnosticLine(`write error: ${systemReason(failure.error)}`));
        return kExitFailure;
      }
      throw failure;
    } finally {
      this.stopWatchingSignals();
    }
  }

  async sequence(tail) {
    const words = (this.words = commandWords(tail));
    // The file system gets the names as typed.
    const [source, destination] = words.typed.map((word) => Buffer.from(word));
    if (words.count >= 1 && isFileAt(1, source)) {
      this.sayAbout(source, 'standard output is the source file');
      return kExitFailure;
    }
    for (const line of banner) this.print(line);
    if (words.count === 1) {
      this.print(messages.oneName);
      this.say(missingDestinationLine(source));
      return this.usageAndEnd();
    }
    if (words.count === 0) {
      this.print(messages.noNames);
      this.say(diagnosticLine('missing the source and destination names'));
      return this.usageAndEnd();
    }
    if (!sourceNameAcceptable(words.capitalised[0])) {
      this.print(messages.badSourceName);
      this.print('');
      this.sayAbout(source, sourceNameMessage(source));
      return this.usageAndEnd();
    }
    if (!destinationNameAcceptable(words.capitalised[1])) {
      this.print(messages.badDestinationName);
      this.print('');
      this.sayAbout(destination, destinationNameMessage(destination, words.capitalised[1],
        (capitals) => this.nameRefusal(capitals)));
      return this.usageAndEnd();
    }

    // The source-open route (Route::SourceOpenRoute of orbitrax's run.cpp).
    try {
      this.openSource(source);
    } catch (failure) {
      if (!(failure instanceof RunFailure)) throw failure;
      this.say(failure.line);
      this.print(messages.sourceNotOpened);
      this.print('');
      return this.usageAndEnd();
    }
    this.stderrInto[0] = sameFile(2, this.source);
    // The name tested before the banner may name another file by now.
    if (sameFile(1, this.source)) {
      this.closeQuietly();
      this.sayAbout(source, 'standard output is the source file');
      return kExitFailure;
    }

    // The read/write route (Route::ReadWriteRoute), from here to the end:
    // the console's failures too.
    try {
      return await this.convert(source, destination);
    } catch (failure) {
      if (failure instanceof RunFailure) {
        this.sayWarningsNotShown();
        this.say(failure.line);
      } else if (failure instanceof ConsoleFailure) {
        this.sayWarningsNotShown();
        this.say(diagnosticLine(`write error: ${systemReason(failure.error)}`));
      } else {
        throw failure;
      }
      if (this.signal) return this.terminated();
      this.closeQuietly();
      this.print(messages.readWriteFailure);
      return kExitFailure;
    }
  }

  usageAndEnd() {
    for (const line of usage) this.print(line);
    return kExitUsage;
  }

  openSource(source) {
    let fd;
    try {
      fd = fs.openSync(source, fs.constants.O_RDONLY | fs.constants.O_NOCTTY);
    } catch (error) {
      throw new RunFailure(aboutFile(source, `cannot open for reading: ${systemReason(error)}`));
    }
    let directory;
    try {
      directory = fs.fstatSync(fd).isDirectory();
    } catch (error) {
      fs.closeSync(fd);
      throw new RunFailure(aboutFile(source, `cannot open for reading: ${systemReason(error)}`));
    }
    if (directory) {
      fs.closeSync(fd);
      throw new RunFailure(aboutFile(source, 'cannot open for reading: Is a directory'));
    }
    this.source = fd;
  }

  // From the destination check to the closing message.
  async convert(sourceName, destinationName) {
    const failWith = (message, about = destinationName) => {
      throw new RunFailure(aboutFile(about, message));
    };
    // The destination is cut when it is opened: never the source, nor the
    // file the console writes to.
    let named;
    try {
      named = fs.statSync(destinationName, { throwIfNoEntry: false });
    } catch (error) {
      failWith(`cannot stat: ${systemReason(error)}`);
    }
    const opened = fs.fstatSync(this.source);
    if (named !== undefined && named.dev === opened.dev && named.ino === opened.ino) {
      failWith('the destination is the source file');
    }
    if (isFileAt(1, destinationName)) failWith('standard output is the destination file');

    this.watchSignals();
    await new Promise(setImmediate);
    if (this.signal) return this.terminated();
    this.openDestination(destinationName, failWith);

    const conversion = new Conversion(this.module, (view) => fs.readSync(this.source, view, 0, view.length, null));
    let offset = 0;
    for (;;) {
      const { state, records, findings } = conversion.step();
      try {
        this.writeRecords(records, offset, failWith);
      } finally {
        this.warnUpTo(findings, this.wholeRecords);
      }
      offset += records.length;
      if (state === SessionState.Stopped) {
        throw new RunFailure(stopLine(outcomeOf(conversion), sourceName, destinationName));
      }
      if (state === SessionState.Finished) break;
      await new Promise(setImmediate);
      if (this.signal) return this.terminated();
    }
    if (this.signal) return this.terminated();
    this.sayWarningsNotShown();

    const closing = (fd, name) => {
      try {
        fs.closeSync(fd);
      } catch (error) {
        failWith(`cannot close: ${systemReason(error)}`, name);
      }
    };
    const { source, destination } = this;
    this.source = -1;
    closing(source, sourceName);
    this.destination = -1;
    closing(destination, destinationName);
    for (const line of closingLines(this.words.capitalised[1])) this.print(line);
    return kExitNormal;
  }

  openDestination(name, failWith) {
    const refusal = this.nameRefusal(this.words.capitalised[1]);
    if (refusal === -2) {
      failWith(`the name begins with the device '${nameText(name.subarray(0, 5))}', not a file`);
    } else if (refusal >= 0) {
      const c = name[refusal];
      const what = c < 0x20
        ? `the name holds the control byte ${nameText(Uint8Array.of(c))}`
        : `the name holds '${String.fromCharCode(c)}'${c === 0x3a ? ' other than as its second byte (after a drive letter)' : ''}`;
      failWith(`${what}, which a file name may not`);
    }
    const { O_RDWR, O_WRONLY, O_CREAT, O_NOCTTY } = fs.constants;
    let fd;
    try {
      fd = fs.openSync(name, O_RDWR | O_CREAT | O_NOCTTY, 0o666);
    } catch (error) {
      if (error.code !== 'EACCES' && error.code !== 'EPERM') failWith(`cannot open for writing: ${systemReason(error)}`);
      try {
        fd = fs.openSync(name, O_WRONLY | O_NOCTTY);
      } catch {
        failWith(`cannot open for writing: ${systemReason(error)}`);
      }
    }
    // The file opened is asked again what its name was asked before the
    // opening: a rename between the two must not make the source, or the
    // console's file, the file that is cut.
    this.stderrInto[1] = sameFile(2, fd);
    let inUse = null;
    try {
      const opened = fs.fstatSync(fd);
      const same = (other) => {
        const stat = fs.fstatSync(other);
        return stat.dev === opened.dev && stat.ino === opened.ino;
      };
      if (same(this.source)) inUse = 'the destination is the source file';
      else if (sameFile(1, fd)) inUse = 'standard output is the destination file';
    } catch (error) {
      inUse = `cannot stat: ${systemReason(error)}`;
    }
    if (inUse !== null) {
      fs.closeSync(fd);
      failWith(inUse);
    }
    try {
      fs.ftruncateSync(fd, 0);
    } catch (error) {
      fs.closeSync(fd);
      failWith(`cannot truncate to length 0: ${systemReason(error)}`);
    }
    this.destination = fd;
  }

  nameRefusal(capitalised) {
    const m = this.module;
    const pointer = m._malloc(capitalised.length + 1);
    m.HEAPU8.set(capitalised, pointer);
    const refusal = m._orbitrax_name_refusal(pointer, capitalised.length);
    m._free(pointer);
    return refusal;
  }

  // The records at byte offset `offset` of the destination. The file never
  // ends in a part of a record: a write cut short inside one, or one that
  // fails, leaves the records before it and nothing more.
  writeRecords(records, offset, failWith) {
    let done = 0;
    while (done < records.length) {
      let n;
      try {
        n = fs.writeSync(this.destination, records, done, records.length - done, offset + done);
      } catch (error) {
        this.wholeRecords = (offset + done) / kRecordSize;
        this.cutBackAndClose(offset + done);
        failWith(`${this.writeFailedText(offset + done)}: ${systemReason(error)}`);
      }
      if (n === 0 || ((done + n) % kRecordSize !== 0 && done + n < records.length)) {
        const whole = Math.floor((offset + done + n) / kRecordSize);
        this.wholeRecords = whole;
        this.cutBackAndClose(whole * kRecordSize);
        failWith(`${this.writeFailedText(whole * kRecordSize)}: only part of ${whole > 0 ? `record ${whole + 1}` : 'it'} fit`);
      }
      done += n;
    }
    this.wholeRecords = (offset + done) / kRecordSize;
  }

  writeFailedText(end) {
    const whole = end / kRecordSize;
    return whole > 0 ? `write failed after record ${whole}` : 'write failed at record 1';
  }

  cutBackAndClose(length) {
    try {
      fs.ftruncateSync(this.destination, length);
    } catch {
      // The write's own failure is the one reported.
    }
    this.closeQuietly();
  }

  closeQuietly() {
    for (const key of ['source', 'destination']) {
      if (this[key] < 0) continue;
      try {
        fs.closeSync(this[key]);
      } catch {
        // Closing after a failure reports nothing more.
      }
      this[key] = -1;
    }
  }

  watchSignals() {
    for (const signal of kSignals) process.on(signal, this.onSignal);
  }

  stopWatchingSignals() {
    for (const signal of kSignals) process.removeListener(signal, this.onSignal);
  }

  // The records written are whole: close, print nothing more, and end by
  // the signal (once its listener is gone, Node's own action for it).
  terminated() {
    this.closeQuietly();
    this.stopWatchingSignals();
    process.kill(process.pid, this.signal);
    return kExitFailure;
  }
}

async function main() {
  const argv = process.argv.slice(2);
  const here = path.dirname(fileURLToPath(import.meta.url));
  // A write beyond the file-size limit fails (EFBIG) instead of ending the
  // run: it takes the read/write route with whole records, as in orbitrax.
  process.on('SIGXFSZ', () => {});
  const module = await createOrbitraxModule({ wasmBinary: fs.readFileSync(path.join(here, 'orbitrax_module.wasm')) });
  if (argv.length === 1 && (argv[0] === '--help' || argv[0] === '--version')) {
    try {
      writeWhole(1, new TextEncoder().encode(argv[0] === '--help' ? kHelp : versionText(module)));
      return kExitNormal;
    } catch (error) {
      writeWhole(2, diagnosticLine(`write error: ${systemReason(error)}`));
      return kExitFailure;
    }
  }
  const tail = concatBytes(...argv.flatMap((word, i) => (i > 0 ? [Uint8Array.of(0x20)] : []).concat([Buffer.from(word)])));
  return new NodeRun(module).run(tail);
}

process.exitCode = await main();
