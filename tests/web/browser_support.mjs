// The page in a real browser, for the browser test and the page's
// benchmark: the site folder served from 127.0.0.1 by a server of its own
// (static files only, the types a browser needs), and Debian's chromium,
// headless, driven by playwright-core with no browser of its own.
//
// The browser is started with what keeps it from reaching any other host
// by itself (no component updates, no background networking, no sync, no
// first-run tasks) and the page's every request is checked: one to any
// other host than the server is refused and noted in `foreignRequests`.
//
//   ORBITRAX_CHROMIUM   the browser's executable (default: chromium on
//                       PATH, else /usr/bin/chromium)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import process from 'node:process';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};

// Serves the files of `folder` (no listing, nothing outside it) on
// 127.0.0.1 at a free port; resolves to {origin, close()}.
export function serveFolder(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = url.pathname === '/' ? '/index.html' : decodeURIComponent(url.pathname);
    const file = path.resolve(root, `.${name}`);
    const type = kTypes[path.extname(file)];
    if (request.method !== 'GET' || !file.startsWith(root + path.sep) || type === undefined || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

export function chromiumExecutable() {
  if (process.env.ORBITRAX_CHROMIUM) return process.env.ORBITRAX_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

const kQuietFlags = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-default-apps',
  '--disable-domain-reliability',
  '--disable-extensions',
  '--disable-sync',
  '--disable-breakpad',
  '--disable-client-side-phishing-detection',
  '--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication,CertificateTransparencyComponentUpdater',
  '--metrics-recording-only',
  '--no-default-browser-check',
  '--no-first-run',
  '--no-pings',
  '--password-store=basic',
  '--use-mock-keychain',
];

// Chromium, headless; --no-sandbox only where it must run as root.
export async function launchBrowser() {
  let chromium;
  try {
    ({ chromium } = require('playwright-core'));
  } catch (error) {
    throw new Error(`playwright-core is not installed: run npm ci at the top of the repository (${error.message})`);
  }
  const args = [...kQuietFlags];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumExecutable(), headless: true, args, chromiumSandbox: false });
}

// A page of a new context that accepts downloads, with every request to
// another origin than `origin` refused and noted.
export async function openPage(browser, origin, viewport = { width: 1280, height: 900 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const foreignRequests = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(`${origin}/`) || url.startsWith('blob:') || url.startsWith('data:')) return route.continue();
    foreignRequests.push(url);
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  return { context, page, foreignRequests, errors };
}

// Chooses the file at `file` in the page's list field and waits until the
// conversion (or, in the check-only mode, the check) has ended: resolves
// to the body's state ('finished', 'checked', 'stopped' or 'failed').
export async function convertIn(page, file, timeout = 120000) {
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  await page.setInputFiles('#list', file);
  await page.waitForFunction(() => ['finished', 'checked', 'stopped', 'failed'].includes(document.body.dataset.state), null,
    { timeout });
  return page.evaluate(() => document.body.dataset.state);
}
