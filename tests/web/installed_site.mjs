// cmake --install of the WebAssembly build, into a fresh prefix: exactly
// the site in share/orbitrax/web/, the build tree's bytes, and the
// installed orbitrax.mjs converting the fixture list to asteroids.atr.
//
//   node installed_site.mjs CMAKE BUILD_DIR SOURCE_DIR
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import { after, test } from 'node:test';

const [cmake, build, sourceDir] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orbitrax-web-install-'));
after(() => fs.rmSync(work, { recursive: true, force: true }));

test('cmake --install puts the site in share/orbitrax/web/, and it converts', () => {
  const prefix = path.join(work, 'prefix');
  const installed = spawnSync(cmake, ['--install', build, '--prefix', prefix], { encoding: 'utf8' });
  assert.equal(installed.status, 0, installed.stdout + installed.stderr);
  const files = fs.readdirSync(prefix, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => path.relative(prefix, path.join(entry.parentPath ?? entry.path, entry.name)))
    .sort();
  const site = ['index.html', 'orbitrax.mjs', 'orbitrax_module.mjs', 'orbitrax_module.wasm', 'orbitrax_run.mjs',
    'page.mjs', 'worker.mjs'];
  assert.deepEqual(files, site.map((name) => path.join('share', 'orbitrax', 'web', name)));
  for (const name of site) {
    assert.ok(fs.readFileSync(path.join(prefix, 'share', 'orbitrax', 'web', name))
      .equals(fs.readFileSync(path.join(build, 'web', name))), `${name} is the build tree's`);
  }

  const run = path.join(work, 'run');
  fs.mkdirSync(run);
  fs.copyFileSync(path.join(sourceDir, 'tests', 'fixtures', 'asteroids.txt'), path.join(run, 'AST.TXT'));
  const converted = spawnSync(process.execPath, [path.join(prefix, 'share', 'orbitrax', 'web', 'orbitrax.mjs'),
    'AST.TXT', 'AST.ATR'], { cwd: run });
  assert.equal(converted.status, 0, converted.stderr.toString());
  assert.ok(fs.readFileSync(path.join(run, 'AST.ATR')).equals(
    fs.readFileSync(path.join(sourceDir, 'tests', 'fixtures', 'asteroids.atr'))));
  assert.match(converted.stdout.toString('latin1'), /\r\n\r\n\r\nImportazione ultimata in AST\.ATR\r\n$/);
});
