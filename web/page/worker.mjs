// The page's conversion and check, off its main thread: the chosen list
// read synchronously (FileReaderSync, which only a worker has) and
// converted or checked by the module, what it gives sent to the page as it
// comes.
//
// From the page: {type: 'convert', file} or {type: 'check', file}. To the
// page, in order:
//   {type: 'step', records, axis, eccentricity, findings, bytesRead, lines}
//       a conversion step's records (an ArrayBuffer of 101 bytes each) with
//       each record's semi-major axis, periodYears^(2/3), and eccentricity
//       (Float32Arrays), its warnings ({severity, line, column, record,
//       words}), how far the list has been read and the lines so far; a
//       check step's the same without the records
//   {type: 'end', state, outcome, warnings, milliseconds}
//       a conversion's end: SessionState.Finished or Stopped, outcomeOf's
//       data, the count of its warnings, the time since the list was
//       handed over
//   {type: 'end', state, summary, stopText, milliseconds}
//       a check's end: its state, the figures of check's summary and, for
//       a check that stopped, why
//   {type: 'failed', message}
//       the module could not be loaded or broke down
// Findings and warnings beyond the first kShownFindings of a list are not
// sent: the page counts them from the summary or the warning count.
import createOrbitraxModule from './orbitrax_module.mjs';
import { Check, Conversion, SessionState, Severity, kRecordSize, kShownFindings, outcomeOf } from './orbitrax_run.mjs';

const modulePromise = createOrbitraxModule();

// The list's bytes as the module asks for them, read from the file a few
// MiB at a time.
function fileReader(file) {
  const reader = new FileReaderSync();
  const kBlock = 4 << 20;
  let block = new Uint8Array(0);
  let blockStart = 0;
  let position = 0;
  const read = (view) => {
    if (position - blockStart >= block.length) {
      if (position >= file.size) return 0;
      blockStart = position;
      block = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, Math.min(file.size, position + kBlock))));
      if (block.length === 0) return 0;
    }
    const from = position - blockStart;
    const n = Math.min(view.length, block.length - from);
    view.set(block.subarray(from, from + n));
    position += n;
    return n;
  };
  return { read, position: () => position };
}

async function convert(file) {
  const started = performance.now();
  const module = await modulePromise;
  const source = fileReader(file);
  const conversion = new Conversion(module, source.read);
  let sent = 0;
  let total = 0;
  for (;;) {
    const { state, records, findings } = conversion.step();
    const all = findings.filter((f) => f.severity === Severity.Warning);
    total += all.length;
    const warnings = all.slice(0, Math.max(0, kShownFindings - sent));
    sent += warnings.length;
    const count = records.length / kRecordSize;
    if (count > 0) {
      const copy = records.slice();
      const view = new DataView(copy.buffer);
      const axis = new Float32Array(count);
      const eccentricity = new Float32Array(count);
      for (let i = 0; i < count; ++i) {
        const period = view.getFloat64(i * kRecordSize + 83, true);
        axis[i] = Math.cbrt(period) ** 2;
        eccentricity[i] = view.getFloat64(i * kRecordSize + 75, true);
      }
      postMessage({ type: 'step', records: copy.buffer, axis, eccentricity, findings: warnings,
        bytesRead: source.position(), lines: conversion.linesRead }, [copy.buffer, axis.buffer, eccentricity.buffer]);
    } else if (warnings.length > 0) {
      postMessage({ type: 'step', findings: warnings, bytesRead: source.position(), lines: conversion.linesRead });
    }
    if (state !== SessionState.Converting) {
      postMessage({ type: 'end', state, outcome: outcomeOf(conversion), warnings: total,
        milliseconds: performance.now() - started });
      return;
    }
  }
}

async function check(file) {
  const started = performance.now();
  const module = await modulePromise;
  let source = null;
  const check = new Check(module, () => {
    source = fileReader(file);
    return source.read;
  });
  let sent = 0;
  for (;;) {
    const { state, findings } = check.step();
    const shown = findings.slice(0, Math.max(0, kShownFindings - sent));
    sent += shown.length;
    postMessage({ type: 'step', findings: shown, bytesRead: source.position(), lines: check.summary.lines });
    if (state !== SessionState.Converting) {
      postMessage({ type: 'end', state, summary: check.summary,
        stopText: state === SessionState.Stopped ? check.stopText : '', milliseconds: performance.now() - started });
      return;
    }
  }
}

onmessage = async ({ data }) => {
  if (data.type !== 'convert' && data.type !== 'check') return;
  try {
    await (data.type === 'convert' ? convert : check)(data.file);
  } catch (error) {
    postMessage({ type: 'failed', message: String(error?.message ?? error) });
  }
};
