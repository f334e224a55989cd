// The page in Debian's chromium, headless, served from 127.0.0.1: the
// fixture list converted and its download compared with asteroids.atr, a
// failing list's line and column, a list's warnings with their lines as
// orbitrax says them, the check-only mode against atrtool check, the table
// against atrtool dump, the plot drawn and pointed at, the keyboard, the
// labels, a narrow window; no request to another host and no error on the
// page. Screenshots are kept in OUTPUT (page.png, page-narrow.png,
// page-stopped.png, page-warnings.png, page-check.png).
//
//   node page_in_browser.mjs SITE NATIVE_BUILD SOURCE_DIR OUTPUT
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import { after, before, test } from 'node:test';

import { convertIn, launchBrowser, openPage, serveFolder } from './browser_support.mjs';

const [site, native, sourceDir, output] = process.argv.slice(2).map((p) => path.resolve(p));
const fixtureList = path.join(sourceDir, 'tests', 'fixtures', 'asteroids.txt');
const fixtureRecords = path.join(sourceDir, 'tests', 'fixtures', 'asteroids.atr');
fs.mkdirSync(output, { recursive: true });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'orbitrax-page-'));

let server;
let browser;
before(async () => {
  server = await serveFolder(site);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// The native converter's run of `orbitrax SOURCE DESTINATION` on a copy of
// the list named SOURCE.
function nativeRun(list, source, destination) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.copyFileSync(list, path.join(dir, source));
  const result = spawnSync(path.join(native, 'orbitrax'), [source, destination], { cwd: dir });
  return { stdout: result.stdout.toString('latin1'), stderr: result.stderr.toString('latin1') };
}

// The native atrtool check of a copy of the list named SOURCE: its
// findings as [line, column, kind, words] and its summary line.
function nativeCheck(list, source) {
  const dir = fs.mkdtempSync(path.join(scratch, 'check-'));
  fs.copyFileSync(list, path.join(dir, source));
  const lines = spawnSync(path.join(native, 'atrtool'), ['check', source], { cwd: dir, maxBuffer: 1 << 26 })
    .stdout.toString('latin1').split('\n').slice(0, -1);
  const findings = lines.slice(0, -1).map((line) => {
    const [, at, column, kind, words] = line.match(/^[^:]+:(\d+):(\d+): (error|warning): (.*)$/);
    return [Number(at).toLocaleString('en'), column, kind, words];
  });
  return { findings, summary: lines.at(-1) };
}

// A list of the fixture's first lines, some changed, written as NAME.
function changedList(name, count, change) {
  const lines = fs.readFileSync(fixtureList, 'latin1').split('\r\n').slice(0, count).map(change);
  const list = path.join(scratch, name);
  fs.writeFileSync(list, `${lines.join('\r\n')}\r\n`, 'latin1');
  return list;
}

const findingRows = (page) =>
  page.$$eval('#findingsTable tbody tr', (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));

// One CSV line's fields (RFC 4180: quoted where they hold a comma or a
// quote, a quote doubled).
function csvFields(line) {
  const fields = [];
  for (let at = 0; at <= line.length;) {
    if (line[at] === '"') {
      let field = '';
      let i = at + 1;
      for (;;) {
        const quote = line.indexOf('"', i);
        field += line.slice(i, quote);
        if (line[quote + 1] !== '"') {
          at = quote + 2;
          break;
        }
        field += '"';
        i = quote + 2;
      }
      fields.push(field);
    } else {
      const comma = line.indexOf(',', at);
      const end = comma < 0 ? line.length : comma;
      fields.push(line.slice(at, end));
      at = end + 1;
    }
  }
  return fields;
}

// The cells of atrtool dump's table, row by row: the numbers from its CSV
// form, the texts (name, perihelion, kindCode) from tables of that one
// column, whose rows are the cells as they are, without padding.
function dumpTable(file) {
  const dump = (...options) =>
    spawnSync(path.join(native, 'atrtool'), ['dump', ...options, file], { maxBuffer: 1 << 28 }).stdout.toString('utf8');
  const column = (name) => dump('--no-header', `--fields=${name}`).split('\n').slice(0, -1);
  const csv = dump('--format=csv').split('\r\n').slice(1, -1).map(csvFields);
  const [names, perihelia, kindCodes] = ['name', 'perihelion', 'kindCode'].map(column);
  return csv.map((f, i) => [f[0], f[1], names[i], perihelia[i], f[3], kindCodes[i], ...f.slice(7)]);
}

// Runs checks(page) on the page in a fresh context, then checks that the
// page asked no other host for anything and met no error.
async function withPage(checks, viewport = undefined) {
  const { context, page, foreignRequests, errors } = await openPage(browser, server.origin, viewport);
  try {
    await checks(page);
    assert.deepEqual(foreignRequests, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
}

const tableRows = (page) =>
  page.$$eval('#table tbody tr', (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));

// How many pixels of the plot's canvas are of the density map's blues, and
// where the first of them is (in CSS pixels from the canvas's corner).
const plotPixels = (page) =>
  page.$eval('#plot', (canvas) => {
    const { data, width } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const ratio = canvas.width / canvas.clientWidth;
    let count = 0;
    let first = null;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 2] > data[i] + 40) {
        ++count;
        first ??= [((i / 4) % width) / ratio, Math.floor(i / 4 / width) / ratio];
      }
    }
    return { count, first };
  });

test('the fixture list: converted, shown, downloaded byte for byte', () => withPage(async (page) => {
  // The mode comes first from the keyboard, then the file field.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modeConvert');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'list');

  assert.equal(await convertIn(page, fixtureList), 'finished');
  assert.match(await page.textContent('#outcome'), /7,098 records written, from 7,098 lines/);
  // A list without warnings shows none, and nothing on standard error.
  assert.equal(await page.isVisible('#findingsSection'), false);
  assert.equal(await page.isVisible('#failureBox'), false);
  assert.equal(await page.inputValue('#name'), 'ASTEROID.ATR');
  assert.equal(await page.textContent('#command'), 'orbitrax ASTEROID.txt ASTEROID.ATR');
  const expected = nativeRun(fixtureList, 'ASTEROID.txt', 'ASTEROID.ATR');
  assert.equal(await page.textContent('#transcript'), expected.stdout.replace(/\r\n/g, '\n'));

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'ASTEROID.ATR');
  assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(fixtureRecords)));

  // The name is editable, and a name orbitrax refuses is not offered.
  await page.fill('#name', 'CERES.ATR');
  await page.focus('#download');
  const [renamed] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.equal(renamed.suggestedFilename(), 'CERES.ATR');
  assert.ok(fs.readFileSync(await renamed.path()).equals(fs.readFileSync(fixtureRecords)));
  assert.match(await page.textContent('#transcript'), /Importazione ultimata in CERES\.ATR\n$/);
  for (const refused of ['ASTEROIDS.ATR', 'CERES.TXT', 'A;B.ATR']) {
    await page.fill('#name', refused);
    assert.equal(await page.getAttribute('#download', 'aria-disabled'), 'true', refused);
    assert.equal(await page.getAttribute('#name', 'aria-invalid'), 'true', refused);
  }
  await page.fill('#name', 'ASTEROID.ATR');

  // The table: atrtool dump's rows, the first page and the last.
  const dump = dumpTable(fixtureRecords);
  assert.deepEqual(await tableRows(page), dump.slice(0, 50));
  await page.focus('#next');
  await page.keyboard.press('Enter');
  assert.match(await page.textContent('#pageText'), /Records 51 to 100 of 7,098/);
  await page.click('#last');
  assert.deepEqual(await tableRows(page), dump.slice(7050));
  await page.fill('#goto', '1234');
  await page.press('#goto', 'Enter');
  assert.equal((await tableRows(page))[0][0], '1201');

  // The plot: drawn, and the name of a record under the pointer and
  // from the keyboard.
  const pixels = await plotPixels(page);
  assert.ok(pixels.count > 2000, `${pixels.count} pixels of the density map`);
  await page.locator('#plot').scrollIntoViewIfNeeded();
  const box = await page.locator('#plot').boundingBox();
  const border = await page.$eval('#plot', (canvas) => [canvas.clientLeft, canvas.clientTop]);
  await page.mouse.move(box.x + border[0] + pixels.first[0] + 0.5, box.y + border[1] + pixels.first[1] + 0.5);
  assert.match(await page.textContent('#tip'), /^Record [\d,]+: .+, a [\d.]+ AU, e [\d.]+$/);
  assert.equal(await page.isVisible('#tip'), true);
  await page.focus('#plot');
  for (let i = 0; i < 12; ++i) await page.keyboard.press('Shift+ArrowLeft');
  assert.match(await page.textContent('#plotReadout'), /^(Record [\d,]+: .+|No record near .+)$/);
  assert.match(await page.getAttribute('#plot', 'aria-label'), /^Scatter of 7,098 records/);

  // Every field and button has its name for a screen reader.
  const unnamed = await page.evaluate(() =>
    [...document.querySelectorAll('input, button, progress, a.button')]
      .filter((e) => !(e.labels?.length || e.getAttribute('aria-labelledby') || e.textContent.trim()))
      .map((e) => e.id));
  assert.deepEqual(unnamed, []);

  await page.screenshot({ path: path.join(output, 'page.png'), fullPage: true });
}));

test('a failing list: its line, column and words as orbitrax gives them', async () => {
  const lines = fs.readFileSync(fixtureList, 'latin1').split('\r\n').slice(0, 60);
  lines[41] = `${lines[41].slice(0, 69)}    1E999${lines[41].slice(78)}`;
  const list = path.join(scratch, 'F.TXT');
  fs.writeFileSync(list, `${lines.join('\r\n')}\r\n`, 'latin1');
  const expected = nativeRun(list, 'F.TXT', 'F.ATR');
  await withPage(async (page) => {
    assert.equal(await convertIn(page, list), 'stopped');
    assert.match(await page.textContent('#outcome'), /Stopped at line 42, column 70: overflow: semiMajorAxis \(columns 70-78\) is "1E999"/);
    assert.equal(await page.textContent('#stderr'), expected.stderr);
    assert.equal(await page.textContent('#transcript'), expected.stdout.replace(/\r\n/g, '\n'));
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(fixtureRecords).subarray(0, 41 * 101)));
    await page.screenshot({ path: path.join(output, 'page-stopped.png'), fullPage: true });
  });
});

// Text the parse ignores on 14 lines, then a failing line: the first ten
// warnings, the count of the rest and the line about the failure as
// orbitrax writes them; every warning in the table with its line.
test("a list's warnings: listed with their lines, on standard error as orbitrax says them", async () => {
  const list = changedList('W.TXT', 40, (line, i) => {
    if (i === 35) return `${line.slice(0, 69)}  x.57754${line.slice(78)}`;
    return i % 2 === 1 && i < 29 ? `${line.slice(0, 69)}2.O70422${i % 10}${line.slice(78)}` : line;
  });
  const expected = nativeRun(list, 'W.TXT', 'W.ATR');
  assert.match(expected.stderr, /4 more warnings not shown/);
  const warnings = nativeCheck(list, 'W.TXT').findings.filter(([, , kind]) => kind === 'warning');
  assert.equal(warnings.length, 14);
  await withPage(async (page) => {
    assert.equal(await convertIn(page, list), 'stopped');
    assert.equal(await page.textContent('#stderr'), expected.stderr);
    assert.equal(await page.isVisible('#findingsSection'), true);
    assert.equal(await page.textContent('#findingsHeading'), 'Warnings');
    assert.deepEqual(await findingRows(page), warnings);
    assert.match(await page.textContent('#outcome'), /orbitrax writes 14 warnings on standard error/);
    await page.screenshot({ path: path.join(output, 'page-warnings.png'), fullPage: true });
  });
});

// The check-only mode, chosen from the keyboard: atrtool check's findings
// and summary, no records and no download; back to converting, the same
// list is converted.
test("check only: atrtool check's findings and summary, nothing converted", async () => {
  const list = changedList('C.TXT', 30, (line, i) => {
    if (i === 3) return `${line.slice(0, 69)}2.O704222${line.slice(78)}`;
    if (i === 9) return `${line.slice(0, 79)}0,078636${line.slice(87)}`;
    if (i === 20) return `${line.slice(0, 69)}         ${line.slice(78)}`;
    if (i === 25) return line.slice(0, 52);
    return line;
  });
  const expected = nativeCheck(list, 'C.TXT');
  assert.ok(expected.findings.some(([, , kind]) => kind === 'error'));
  assert.ok(expected.findings.some(([, , , words]) => words.includes('decimal comma')));
  await withPage(async (page) => {
    await page.focus('#modeConvert');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.isChecked('#modeCheck'), true);
    assert.equal(await convertIn(page, list), 'checked');
    assert.equal(await page.textContent('#findingsHeading'), 'Findings');
    assert.deepEqual(await findingRows(page), expected.findings);
    assert.equal(await page.textContent('#checkSummary'), expected.summary);
    assert.equal(await page.textContent('#checkCommand'), 'atrtool check C.TXT');
    assert.match(await page.textContent('#outcome'), /orbitrax would stop at line 21, after writing 20 records/);
    for (const id of ['#download', '#transcript', '#tableSection', '#plotSection']) {
      assert.equal(await page.isVisible(id), false, id);
    }
    await page.screenshot({ path: path.join(output, 'page-check.png'), fullPage: true });

    await page.evaluate(() => {
      document.body.dataset.state = 'choosing';
    });
    await page.focus('#modeCheck');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => ['finished', 'stopped'].includes(document.body.dataset.state));
    assert.equal(await page.textContent('#stderr'), nativeRun(list, 'C.TXT', 'C.ATR').stderr);
    assert.equal(await page.isVisible('#download'), true);
  });
});

test('a narrow window: nothing wider than it but the table, which scrolls in its box', () => withPage(async (page) => {
  assert.equal(await convertIn(page, fixtureList), 'finished');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  assert.ok((await plotPixels(page)).count > 500);
  await page.screenshot({ path: path.join(output, 'page-narrow.png'), fullPage: true });
}, { width: 360, height: 740 }));

test("a mutated list's table is atrtool dump's, page by page", async () => {
  // A list of the web tests' kind: fixture and mutated lines, odd values
  // in every field, perhaps a failing line.
  const lists = fs.mkdtempSync(path.join(scratch, 'lists-'));
  assert.equal(spawnSync(path.join(native, 'tests', 'web', 'orbitrax_web_lists'), [lists, '1', '31']).status, 0);
  const list = path.join(lists, 'L0001.TXT');
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.copyFileSync(list, path.join(dir, 'L.TXT'));
  spawnSync(path.join(native, 'orbitrax'), ['L.TXT', 'L.ATR'], { cwd: dir });
  const dump = dumpTable(path.join(dir, 'L.ATR'));
  assert.ok(dump.length > 100);
  await withPage(async (page) => {
    await convertIn(page, list);
    for (let first = 0; first < dump.length; first += 50) {
      assert.deepEqual(await tableRows(page), dump.slice(first, first + 50), `records from ${first + 1}`);
      if (first + 50 < dump.length) await page.click('#next');
    }
  });
});
