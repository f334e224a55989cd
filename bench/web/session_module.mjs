// node session_module.mjs SITE LIST [ROUNDS]: the conversion session of
// the WebAssembly module (SITE: the wasm build's web/ folder) under Node,
// over LIST read from its file as the module asks for it; the records of
// each step are dropped. One line a round, as session_native.cpp prints:
//   module-session SECONDS LINES
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';

const [site, list, rounds = '1'] = process.argv.slice(2);
const { default: createOrbitraxModule } = await import(path.resolve(site, 'orbitrax_module.mjs'));
const { Conversion, SessionState } = await import(path.resolve(site, 'orbitrax_run.mjs'));
const module = await createOrbitraxModule({ wasmBinary: fs.readFileSync(path.resolve(site, 'orbitrax_module.wasm')) });
for (let round = 0; round < Number(rounds); ++round) {
  const start = process.hrtime.bigint();
  const fd = fs.openSync(list, 'r');
  const conversion = new Conversion(module, (view) => fs.readSync(fd, view, 0, view.length, null));
  let state;
  do state = conversion.step().state;
  while (state === SessionState.Converting);
  fs.closeSync(fd);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (state !== SessionState.Finished) throw new Error(`stopped: ${conversion.stopWords}`);
  console.log(`module-session ${seconds.toFixed(6)} ${conversion.linesRead}`);
}
