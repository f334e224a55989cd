// node page_time.mjs SITE LIST [ROUNDS]: the page (SITE: the wasm build's
// web/ folder) in headless chromium converting LIST, ROUNDS times, each in
// a fresh page. One line a round:
//   page SECONDS_IN_WORKER SECONDS_IN_ALL RECORDS
// the worker's time from the list handed over to its end, and the page's
// from the file chosen to the outcome, the table and the plot shown.
import path from 'node:path';
import process from 'node:process';

import { convertIn, launchBrowser, openPage, serveFolder } from '../../tests/web/browser_support.mjs';

const [site, list, rounds = '1'] = process.argv.slice(2);
const server = await serveFolder(path.resolve(site));
const browser = await launchBrowser();
try {
  for (let round = 0; round < Number(rounds); ++round) {
    const { context, page } = await openPage(browser, server.origin);
    const state = await convertIn(page, path.resolve(list), 600000);
    if (state !== 'finished') throw new Error(`the page's conversion ended as ${state}`);
    const { milliseconds, totalMilliseconds } = await page.evaluate(() => document.body.dataset);
    const records = await page.evaluate(() => document.getElementById('outcome').textContent.match(/[\d,]+ record/)[0]);
    console.log(`page ${(milliseconds / 1000).toFixed(3)} ${(totalMilliseconds / 1000).toFixed(3)} ${records.replace(/\D/g, '')}`);
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
