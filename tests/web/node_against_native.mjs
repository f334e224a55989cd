// orbitrax.mjs, the converter over the WebAssembly module under Node,
// against a native build's orbitrax: each case runs both in fresh
// directories set up alike, and compares standard output, standard error
// and the exit status byte for byte, and every file the runs leave.
//
//   node node_against_native.mjs SITE NATIVE_BUILD SOURCE_DIR
//
// SITE is the WebAssembly build's web/ folder (orbitrax.mjs and the module),
// NATIVE_BUILD a native build tree (orbitrax, tests/web/orbitrax_web_lists).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import { after, test } from 'node:test';

const [site, native, sourceDir] = process.argv.slice(2).map((p) => path.resolve(p));
const nodeProgram = path.join(site, 'orbitrax.mjs');
const nativeProgram = path.join(native, 'orbitrax');
const nativeTool = path.join(native, 'atrtool');
const listsTool = path.join(native, 'tests', 'web', 'orbitrax_web_lists');
const fixtureList = path.join(sourceDir, 'tests', 'fixtures', 'asteroids.txt');
const fixtureRecords = fs.readFileSync(path.join(sourceDir, 'tests', 'fixtures', 'asteroids.atr'));
for (const needed of [nativeProgram, nativeTool, listsTool]) {
  if (!fs.existsSync(needed)) throw new Error(`${needed} is missing: build the native build ${native} first`);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'orbitrax-web-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));
let dirs = 0;
function freshDir() {
  const dir = path.join(scratch, `run${++dirs}`);
  fs.mkdirSync(dir);
  return dir;
}

// The command of each converter: [program, its first arguments].
const converters = {
  native: [nativeProgram, []],
  node: [process.execPath, [nodeProgram]],
};

// One run in dir; stdout and stderr: 'pipe', or a file's name in dir
// opened for appending, or a path (/dev/full).
function run(which, dir, args, { stdout = 'pipe', stderr = 'pipe', shell = '' } = {}) {
  const [program, first] = converters[which];
  const open = (name) => (name === 'pipe' ? name : fs.openSync(path.isAbsolute(name) ? name : path.join(dir, name), 'a'));
  const streams = [open(stdout), open(stderr)];
  const options = { cwd: dir, stdio: ['ignore', ...streams], maxBuffer: 1 << 26 };
  const result = shell
    ? spawnSync('/bin/sh', ['-c', `${shell}; exec "$@"`, 'sh', program, ...first, ...args], options)
    : spawnSync(program, [...first, ...args], options);
  for (const stream of streams) if (typeof stream === 'number') fs.closeSync(stream);
  const empty = Buffer.alloc(0);
  return { stdout: result.stdout ?? empty, stderr: result.stderr ?? empty, status: result.status, signal: result.signal };
}

// Every entry under dir: a file's bytes, or what it is.
function contentsOf(dir) {
  const out = {};
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const full = path.join(dir, entry.name);
    if (entry.isSymbolicLink()) out[entry.name] = `<link to ${fs.readlinkSync(full)}>`;
    else if (entry.isDirectory()) out[entry.name] = `<directory> ${JSON.stringify(contentsOf(full))}`;
    else if (entry.isFIFO()) out[entry.name] = '<fifo>';
    else out[entry.name] = fs.readFileSync(full).toString('latin1');
  }
  return out;
}

function assertSameRuns(setup, args, options = {}) {
  const runs = {};
  for (const which of ['native', 'node']) {
    const dir = freshDir();
    setup(dir);
    runs[which] = { ...run(which, dir, args, options), files: contentsOf(dir) };
  }
  const { native: n, node: w } = runs;
  const label = JSON.stringify(args);
  assert.equal(w.stdout.toString('latin1'), n.stdout.toString('latin1'), `standard output of ${label}`);
  assert.equal(w.stderr.toString('latin1'), n.stderr.toString('latin1'), `standard error of ${label}`);
  assert.equal(w.status, n.status, `exit status of ${label}`);
  assert.equal(w.signal, n.signal, `signal of ${label}`);
  assert.deepEqual(Object.keys(w.files), Object.keys(n.files), `files after ${label}`);
  for (const name of Object.keys(n.files)) assert.ok(w.files[name] === n.files[name], `${name} after ${label}`);
  return runs;
}

const withFixture = (name) => (dir) => fs.copyFileSync(fixtureList, path.join(dir, name));
const fixtureLines = fs.readFileSync(fixtureList, 'latin1').split('\r\n').filter((l) => l.length > 0);

test('the fixture list gives tests/fixtures/asteroids.atr', () => {
  const dir = freshDir();
  withFixture('AST.TXT')(dir);
  const result = run('node', dir, ['AST.TXT', 'AST.ATR']);
  assert.equal(result.status, 0);
  assert.ok(fs.readFileSync(path.join(dir, 'AST.ATR')).equals(fixtureRecords));
  assert.equal(result.stdout.toString('latin1'),
    '\r\n\r\nConverte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora\r\n\r\n\r\n\r\n' +
    'Importazione ultimata in AST.ATR\r\n');
  assert.equal(result.stderr.length, 0);
  assertSameRuns(withFixture('AST.TXT'), ['AST.TXT', 'AST.ATR']);
});

test('command lines and files: the same console, status and files as orbitrax', () => {
  const failingList = (dir) => {
    const lines = fixtureLines.slice(0, 40);
    lines[38] = `${lines[38].slice(0, 69)}    1E999${lines[38].slice(78)}`;
    fs.writeFileSync(path.join(dir, 'F.TXT'), `${lines.join('\r\n')}\r\n`, 'latin1');
  };
  // Warnings: text the parse ignores on many lines, then a line that
  // fails; and a byte-order mark.
  const warnedList = (failing) => (dir) => {
    const lines = fixtureLines.slice(0, 30).map((l, i) => (i % 2 === 1 ? `${l.slice(0, 69)}2.O70422${i % 10}${l.slice(78)}` : l));
    lines[7] = `${lines[7].slice(0, 79)}0.2 4567${lines[7].slice(87)}`;
    if (failing) lines[27] = `${lines[27].slice(0, 69)}  x.57754${lines[27].slice(78)}`;
    fs.writeFileSync(path.join(dir, 'W.TXT'), `${lines.join('\r\n')}\r\n`, 'latin1');
  };
  const markedList = (dir) => fs.writeFileSync(path.join(dir, 'M.TXT'),
    Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), fs.readFileSync(fixtureList).subarray(0, 129 * 3)]));
  const cases = [
    [warnedList(false), ['W.TXT', 'W.ATR']],
    [warnedList(true), ['W.TXT', 'W.ATR']],
    [markedList, ['M.TXT', 'M.ATR']],
    [(dir) => fs.writeFileSync(path.join(dir, 'B.TXT'), Buffer.from([0xef, 0xbb, 0xbf])), ['B.TXT', 'B.ATR']],
    [(dir) => fs.writeFileSync(path.join(dir, 'B.TXT'), Buffer.from([0xef, 0xbb, 0x0d, 0x0a])), ['B.TXT', 'B.ATR']],
    [() => {}, []],
    [() => {}, ['A']],
    [withFixture('AST.TXT'), ['AST.TXT']],
    [withFixture('asteroids.txt'), ['asteroids.txt', 'X.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'asteroids.atr']],
    [withFixture('AST.TXT'), ['AST.TXT', 'X.TXT']],
    [withFixture('AST.TXT'), ['AST.TXT', 'AST.TXT']],
    [withFixture('AST.TXT'), ['NONE.TXT', 'X.ATR']],
    [withFixture('ast.txt'), ['ast.txt', 'ast.atr']],
    [withFixture('AST.TXT'), ['AST.TXT\tX.ATR']],
    [withFixture('AST.TXT'), ['  AST.TXT', 'X.ATR', 'third', 'fourth']],
    [withFixture('AST.TXT'), ['AST.TXT', 'LPT1:.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'A;B.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'A\u0001B.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'C:X.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'NODIR/X.ATR']],
    [(dir) => fs.mkdirSync(path.join(dir, 'S.TXT')), ['S.TXT', 'X.ATR']],
    [(dir) => { withFixture('AST.TXT')(dir); fs.mkdirSync(path.join(dir, 'D.ATR')); }, ['AST.TXT', 'D.ATR']],
    [(dir) => { withFixture('AST.TXT')(dir); fs.symlinkSync('AST.TXT', path.join(dir, 'L.ATR')); }, ['AST.TXT', 'L.ATR']],
    [(dir) => { withFixture('AST.TXT')(dir); fs.writeFileSync(path.join(dir, 'X.ATR'), Buffer.alloc(100000, 7)); },
      ['AST.TXT', 'X.ATR']],
    [(dir) => { withFixture('AST.TXT')(dir); fs.writeFileSync(path.join(dir, 'R.ATR'), 'old'); fs.chmodSync(path.join(dir, 'R.ATR'), 0o444); },
      ['AST.TXT', 'R.ATR']],
    [(dir) => fs.writeFileSync(path.join(dir, 'E.TXT'), ''), ['E.TXT', 'E.ATR']],
    [(dir) => fs.writeFileSync(path.join(dir, 'E.TXT'), '\r\n\r\n\x1Aafter'), ['E.TXT', 'E.ATR']],
    [failingList, ['F.TXT', 'F.ATR']],
    [withFixture('--help'), ['--help', 'x']],
    // Names too long for a line on standard error are shortened there.
    [() => {}, [`./${'a'.repeat(600)}.TXT`, 'X.ATR']],
    [() => {}, [`./${'b\u0007'.repeat(300)}`]],
    [(dir) => {
      const deep = path.join(dir, 'd'.repeat(200), 'e'.repeat(200));
      fs.mkdirSync(deep, { recursive: true });
      failingList(deep);
    }, [`./${'d'.repeat(200)}/${'e'.repeat(200)}/F.TXT`, 'F.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', '.ATR']],
    // The name refusals' hints.
    [() => {}, ['lists/asteroids.txt', 'X.ATR']],
    [() => {}, ['/nowhere/asteroids.txt', 'X.ATR']],
    [() => {}, ['C:\\LISTS\\ASTEROIDS.TXT', 'X.ATR']],
    [() => {}, [`/${'d'.repeat(700)}/${'n'.repeat(300)}.txt`, 'X.ATR']],
    [() => {}, [`${'s\u0001'.repeat(400)}.txt`, 'X.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'lists/Sky.ATR']],
    [withFixture('AST.TXT'), ['AST.TXT', 'abcdefg\u00e9.atr']],
    [withFixture('AST.TXT'), ['AST.TXT', 'a;bcdefghij.atr']],
    [withFixture('AST.TXT'), ['AST.TXT', 'dir/.abcdefghi.atr']],
    [withFixture('AST.TXT'), ['AST.TXT', 'ab\u0007defghij.atr']],
  ];
  for (const [setup, args] of cases) assertSameRuns(setup, args);
  // Standard output: a full device, the source, the destination.
  assertSameRuns(withFixture('AST.TXT'), ['AST.TXT', 'X.ATR'], { stdout: '/dev/full' });
  assertSameRuns(withFixture('AST.TXT'), ['AST.TXT', 'X.ATR'], { stdout: 'AST.TXT' });
  assertSameRuns(withFixture('AST.TXT'), ['AST.TXT', 'X.ATR'], { stdout: 'X.ATR' });
  // Standard error into the source or the destination: no line at all,
  // warnings neither.
  assertSameRuns(warnedList(true), ['W.TXT', 'W.ATR'], { stderr: 'W.TXT' });
  assertSameRuns(warnedList(true), ['W.TXT', 'W.ATR'], { stderr: 'W.ATR' });
  // A full medium inside the warned lines: the warnings of the records
  // written, then why the run stopped.
  for (const blocks of [2, 5]) {
    assertSameRuns(warnedList(false), ['W.TXT', 'W.ATR'], { shell: `ulimit -f ${blocks}` });
  }
  assertSameRuns(failingList, ['F.TXT', 'F.ATR'], { stderr: 'F.TXT' });
  assertSameRuns(failingList, ['F.TXT', 'F.ATR'], { stderr: 'F.ATR' });
  assertSameRuns(withFixture('AST.TXT'), ['AST.TXT', 'NODIR/X.ATR'], { stderr: 'AST.TXT' });
  // A file-size limit (ulimit -f, in blocks of 512 bytes) inside the
  // records, and on a record's boundary (51 records are 5,151 bytes).
  for (const blocks of [10, 101]) {
    assertSameRuns(withFixture('AST.TXT'), ['AST.TXT', 'X.ATR'], { shell: `ulimit -f ${blocks}` });
  }
});

test('random and mutated lists, failing ones among them', () => {
  const dir = freshDir();
  const count = Number(process.env.ORBITRAX_WEB_LISTS ?? 40);
  const made = spawnSync(listsTool, [dir, String(count), '2024'], { stdio: 'inherit' });
  assert.equal(made.status, 0);
  let stopped = 0;
  for (const name of fs.readdirSync(dir).sort()) {
    const list = fs.readFileSync(path.join(dir, name));
    const runs = assertSameRuns((d) => fs.writeFileSync(path.join(d, name), list), [name, 'OUT.ATR']);
    if (runs.native.status !== 0) ++stopped;
  }
  // Both ways of ending are compared.
  assert.ok(stopped > 0 && stopped < count, `${stopped} of ${count} lists stopped`);
});

test('a source that comes in small pieces (a FIFO) gives the same records', async () => {
  const dir = freshDir();
  const fifo = path.join(dir, 'P.TXT');
  spawnSync('mkfifo', [fifo]);
  const child = spawn(process.execPath, [nodeProgram, 'P.TXT', 'P.ATR'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  const out = [];
  child.stdout.on('data', (d) => out.push(d));
  const ended = new Promise((resolve) => child.on('close', (status) => resolve(status)));
  const list = fs.readFileSync(fixtureList);
  const writer = fs.openSync(fifo, 'w');
  let seed = 7;
  for (let at = 0; at < list.length;) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const n = Math.min(list.length - at, 1 + (seed % 700));
    fs.writeSync(writer, list, at, n);
    at += n;
    if (seed % 5 === 0) await new Promise((r) => setTimeout(r, 1));
  }
  fs.closeSync(writer);
  assert.equal(await ended, 0);
  assert.ok(fs.readFileSync(path.join(dir, 'P.ATR')).equals(fixtureRecords));
  assert.ok(Buffer.concat(out).toString('latin1').endsWith('Importazione ultimata in P.ATR\r\n'));
});

test('a terminating signal leaves whole records and ends the run by it', async () => {
  const dir = freshDir();
  const list = fs.readFileSync(fixtureList);
  fs.writeFileSync(path.join(dir, 'BIG.TXT'), Buffer.concat(Array(40).fill(list)));
  const whole = Buffer.concat(Array(40).fill(fixtureRecords));
  for (const signal of ['SIGTERM', 'SIGINT']) {
    const child = spawn(process.execPath, [nodeProgram, 'BIG.TXT', 'BIG.ATR'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    child.stdout.on('data', (d) => out.push(d));
    const ended = new Promise((resolve) => child.on('close', (status, by) => resolve({ status, by })));
    const destination = path.join(dir, 'BIG.ATR');
    while (!fs.existsSync(destination) || fs.statSync(destination).size < 200 * 101) {
      await new Promise((r) => setTimeout(r, 2));
    }
    child.kill(signal);
    const { by } = await ended;
    assert.equal(by, signal);
    const records = fs.readFileSync(destination);
    assert.equal(records.length % 101, 0);
    assert.ok(records.length < whole.length, 'the run ended before its last record');
    assert.ok(records.equals(whole.subarray(0, records.length)));
    assert.equal(Buffer.concat(out).toString('latin1'),
      '\r\n\r\nConverte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora\r\n\r\n');
    fs.rmSync(destination);
  }
});

// The module's check (orbitrax_run.mjs's Check) against atrtool check of
// the same file: the report's lines and the summary, byte for byte.
test("the module's check gives atrtool check's report", async () => {
  const { default: createOrbitraxModule } = await import(path.join(site, 'orbitrax_module.mjs'));
  const { Check, SessionState, checkFindingText, checkSummaryText } = await import(path.join(site, 'orbitrax_run.mjs'));
  const module = await createOrbitraxModule({ wasmBinary: fs.readFileSync(path.join(site, 'orbitrax_module.wasm')) });
  const reportOf = (list, name) => {
    const reader = (piece) => () => {
      let at = 0;
      return (view) => {
        const n = Math.min(view.length, piece, list.length - at);
        view.set(list.subarray(at, at + n));
        at += n;
        return n;
      };
    };
    const check = new Check(module, reader(65536));
    let out = '';
    for (let state = SessionState.Converting; state === SessionState.Converting;) {
      const step = check.step();
      state = step.state;
      for (const finding of step.findings) out += `${checkFindingText(name, finding)}\n`;
    }
    return `${out}${checkSummaryText(check.summary)}\n`;
  };
  const dir = freshDir();
  const made = spawnSync(listsTool, [dir, '12', '4711'], { stdio: 'inherit' });
  assert.equal(made.status, 0);
  const lists = fs.readdirSync(dir).sort().map((name) => [name, fs.readFileSync(path.join(dir, name))]);
  // What the random lists may lack: the mark, a Ctrl-Z with text behind
  // it, a decimal comma and a line end unlike the rest's.
  const lines = fixtureLines.slice(0, 12);
  lines[4] = `${lines[4].slice(0, 79)}0,078636${lines[4].slice(87)}`;
  const mixed = `${lines.slice(0, 6).join('\r\n')}\n${lines.slice(6).join('\r\n')}\r\n\x1Aafter`;
  lists.push(['MIXED.TXT', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(mixed, 'latin1')])]);
  lists.push(['EMPTY.TXT', Buffer.alloc(0)]);
  let found = 0;
  for (const [name, list] of lists) {
    fs.writeFileSync(path.join(dir, name), list);
    const expected = spawnSync(nativeTool, ['check', name], { cwd: dir, maxBuffer: 1 << 26 }).stdout.toString('latin1');
    assert.equal(reportOf(list, name), expected, `the check of ${name}`);
    found += expected.split('\n').length - 2;
  }
  assert.ok(found > 100, `${found} findings compared`);
});

test("the module's number texts are this build's std::to_chars", async () => {
  const made = spawnSync(listsTool, ['--numbers', '20000', '77'], { maxBuffer: 1 << 28 });
  assert.equal(made.status, 0);
  const { default: createOrbitraxModule } = await import(path.join(site, 'orbitrax_module.mjs'));
  const module = await createOrbitraxModule({ wasmBinary: fs.readFileSync(path.join(site, 'orbitrax_module.wasm')) });
  const text = (pointer) => Buffer.from(module.HEAPU8.subarray(pointer, pointer + module._orbitrax_number_text_length())).toString('latin1');
  const bits = new DataView(new ArrayBuffer(8));
  let differing = 0;
  for (const line of made.stdout.toString('latin1').trim().split('\n')) {
    const [d, dText, f, fText] = line.split(' ');
    bits.setBigUint64(0, BigInt(`0x${d}`));
    const got = text(module._orbitrax_double_text(bits.getFloat64(0)));
    bits.setUint32(0, Number.parseInt(f, 16));
    const gotSingle = text(module._orbitrax_single_text(bits.getFloat32(0)));
    if (got !== dText || gotSingle !== fText) {
      if (++differing <= 5) console.log(`${line}: the module gives ${got} and ${gotSingle}`);
    }
  }
  assert.equal(differing, 0);
});

test('--version names the software arithmetic, --help the program', () => {
  const version = run('node', freshDir(), ['--version']);
  const nativeVersion = run('native', freshDir(), ['--version']).stdout.toString('latin1').split('\n')[0];
  assert.equal(version.status, 0);
  assert.equal(version.stdout.toString('latin1'), `${nativeVersion}\narithmetic: software extended precision\n`);
  const help = run('node', freshDir(), ['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout.toString('latin1'), /^Usage: node orbitrax\.mjs SOURCE DESTINATION\.ATR\n/);
});
