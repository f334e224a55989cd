// The page's conversion, off its main thread: the chosen list read
// synchronously (FileReaderSync, which only a worker has) and converted by
// the module, its records sent to the page as they are made.
//
// From the page: {type: 'convert', file}. To the page, in order:
//   {type: 'records', records, axis, eccentricity, bytesRead, lines}
//       a step's records (an ArrayBuffer of 101 bytes each) with each
//       record's semi-major axis, periodYears^(2/3), and eccentricity
//       (Float32Arrays), how far the list has been read and the lines so far
//   {type: 'end', state, outcome, milliseconds}
//       SessionState.Finished or Stopped, outcomeOf's data, the time since
//       the list was handed over
//   {type: 'failed', message}
//       the module could not be loaded or broke down
import createOrbitraxModule from './orbitrax_module.mjs';
import { Conversion, SessionState, kRecordSize, outcomeOf } from './orbitrax_run.mjs';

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
  for (;;) {
    const { state, records } = conversion.step();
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
      postMessage({ type: 'records', records: copy.buffer, axis, eccentricity, bytesRead: source.position(),
        lines: conversion.linesRead }, [copy.buffer, axis.buffer, eccentricity.buffer]);
    }
    if (state !== SessionState.Converting) {
      postMessage({ type: 'end', state, outcome: outcomeOf(conversion), milliseconds: performance.now() - started });
      return;
    }
  }
}

onmessage = async ({ data }) => {
  if (data.type !== 'convert') return;
  try {
    await convert(data.file);
  } catch (error) {
    postMessage({ type: 'failed', message: String(error?.message ?? error) });
  }
};
