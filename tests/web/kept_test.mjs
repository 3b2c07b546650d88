// What the page keeps on the device through a bad network, in headless
// Chromium on loopback: the build its service worker keeps (every file of
// the site, as built, with the server gone) and a checked pass that a class
// server refuses for now (it stays in the device's outbox and goes again by
// itself until the server keeps it).
//
//   node kept_test.mjs --web DIR
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { chromiumSuite, serve } from './static_server.mjs';

const { values: args } = parseArgs({ options: { web: { type: 'string' } } });
assert.ok(args.web, 'usage: kept_test.mjs --web DIR');

const site = join(args.web, 'site');
const suite = chromiumSuite(site, 'souradnice-kept-');

async function open(url) {
  const context = await suite.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', e => page.errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.souradnice?.waiting);
  return page;
}

async function eventually(check, what, seconds) {
  for (const end = Date.now() + seconds * 1000; !(await check());) {
    assert.ok(Date.now() < end, `${what}: not within ${seconds} s`);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

test('with the server gone, every file of the site comes from the worker as built', async () => {
  // The page asks for its files by several paths (the packs, or each script
  // in a browser without DecompressionStream; the print view; the icons), so
  // the worker must keep them all. A file.gz beside its file is the server's
  // compressed copy of it, not a file of the page's own.
  const files = readdirSync(site).filter(f => f !== 'service-worker.js' &&
      !(f.endsWith('.gz') && existsSync(join(site, f.slice(0, -3)))));
  assert.ok(files.includes('index.html') && files.includes('souradnice-scripts.gz'), files.join(' '));
  const own = await serve(site);
  const page = await open(own.url);
  try {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    own.online = false;
    const served = await page.evaluate(async files => {
      const hex = bytes => [...new Uint8Array(bytes)].map(b => b.toString(16).padStart(2, '0')).join('');
      const out = {};
      for (const file of files) {
        try {
          out[file] = hex(await crypto.subtle.digest('SHA-256', await (await fetch(file)).arrayBuffer()));
        } catch (error) {
          out[file] = String(error);
        }
      }
      return out;
    }, files);
    const built = Object.fromEntries(files.map(f =>
        [f, createHash('sha256').update(readFileSync(join(site, f))).digest('hex')]));
    assert.deepEqual(served, built);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await own.close();
  }
});

// The site with a class server's two answers the page uses: api/trida says
// it is one, and api/vysledky answers each report with the next status of
// the given list (200 once the list is used up), noting what it got.
async function classServer(statuses) {
  const reports = [];
  const files = await serve(site);
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    if (path === '/api/trida') {
      response.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      response.end(JSON.stringify({ server: 'souradnice' }));
      return;
    }
    if (path === '/api/vysledky' && request.method === 'POST') {
      const chunks = [];
      request.on('data', chunk => chunks.push(chunk));
      request.on('end', () => {
        const status = statuses[reports.length] ?? 200;
        reports.push({ report: JSON.parse(Buffer.concat(chunks).toString()), status, at: Date.now() });
        response.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
        response.end(JSON.stringify(status === 200 ? { ok: true } : { error: 'neuloženo' }));
      });
      return;
    }
    // Everything else is the site's.
    const proxied = new URL(request.url, files.url);
    fetch(proxied).then(async r => {
      response.writeHead(r.status, Object.fromEntries(r.headers));
      response.end(Buffer.from(await r.arrayBuffer()));
    }, () => response.destroy());
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    reports,
    close: async () => {
      await new Promise(r => { server.close(r); server.closeAllConnections(); });
      await files.close();
    },
  };
}

test('a pass the server refuses for now (503, 429) stays on the device and goes again by itself', async () => {
  const server = await classServer([503, 429]);
  const page = await open(server.url + '?clock=09:41:07.00');
  const outbox = () => page.evaluate(() => JSON.parse(localStorage.getItem('souradnice-k-odeslani') || '[]'));
  try {
    await page.evaluate(() => { window.souradnice.waiting = false; });
    await page.keyboard.press('2');
    await page.waitForFunction(() => window.souradnice.waiting);
    await page.fill('#sheet input[name="pupil-name"]', 'Eva Nová');
    await page.click('#sheet .class-results button[type="submit"]');
    // One row written is enough for the pass to be marked and reported,
    // once the pupil says yes to checking with rows empty.
    await page.fill('#sheet input[name="Ax"]', '1');
    await page.click('#sheet .check');
    await page.click('#sheet .ask .yes');

    // Nothing else happens on the page: no reload, no "online" event. Each
    // refusal leaves the report waiting, and the same report comes again.
    await eventually(async () => server.reports.length === 3, 'three tries, the last one kept', 20);
    const [first, ...again] = server.reports;
    assert.deepEqual(server.reports.map(r => r.status), [503, 429, 200]);
    for (const r of again) assert.deepEqual(r.report, first.report);
    assert.equal(first.report.name, 'Eva Nová');
    await eventually(async () => (await outbox()).length === 0, 'the kept report leaves the device', 5);
    assert.equal(server.reports.length, 3, 'a report kept is not sent again');
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await server.close();
  }
});
