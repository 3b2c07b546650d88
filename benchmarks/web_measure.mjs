// Size and start-up of the browser build, and what an idle page costs.
//
//   node benchmarks/web_measure.mjs [SITE_DIR] [RUNS]
//
// SITE_DIR defaults to build-web/web/site (scripts/web --build-only makes it).
// Needs playwright-core from tests/web (npm ci --prefix tests/web) and the
// machine's Chromium. Prints the figures; fails when a budget is exceeded:
// .wasm + .js at most 250 KB gzipped, the first menu frame within 300 ms of
// navigation start (median of RUNS fresh loads).
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launchChromium } from '../tests/web/static_server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const site = resolve(process.argv[2] || join(root, 'build-web/web/site'));
const runs = Number(process.argv[3] || 15);
const sizeBudget = 250 * 1024;
const startBudget = 300;

let total = 0;
for (const name of ['souradnice.wasm', 'souradnice.js']) {
  const bytes = readFileSync(join(site, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${name}: ${bytes.length} bytes, ${gz} gzipped`);
}
console.log(`wasm + js gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KB, budget 250 KB)`);

const server = await serve(site);
const browser = await launchChromium();
const starts = [];
let idle = null;
try {
  for (let i = 0; i < runs; i++) {
    // A fresh context each time: nothing cached, as on a first visit.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.souradnice && window.souradnice.firstFrameAt !== null);
    starts.push(await page.evaluate(() => window.souradnice.firstFrameAt));

    if (i === runs - 1) {
      // CPU the page's main thread spends while the menu waits for a key.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
          .find(m => m.name === 'TaskDuration').value;
      await page.waitForTimeout(500);
      const before = await busy();
      const t0 = Date.now();
      await page.waitForTimeout(3000);
      idle = { busyMs: (await busy() - before) * 1000, wallMs: Date.now() - t0 };
    }
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}

starts.sort((a, b) => a - b);
const median = starts[Math.floor(starts.length / 2)];
console.log(`first menu frame after navigation start, ${runs} loads: ` +
    `min ${starts[0].toFixed(1)} ms, median ${median.toFixed(1)} ms, ` +
    `max ${starts[starts.length - 1].toFixed(1)} ms (budget ${startBudget} ms)`);
console.log(`idle at the menu: ${idle.busyMs.toFixed(1)} ms of main-thread work ` +
    `in ${idle.wallMs} ms`);

const over = [];
if (total > sizeBudget) over.push('size');
if (median > startBudget) over.push('start-up');
if (over.length) {
  console.log(`over budget: ${over.join(', ')}`);
  process.exit(1);
}
