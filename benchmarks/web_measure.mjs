// Size and start-up of the browser build, and what an idle page costs.
//
//   node benchmarks/web_measure.mjs [WEB_DIR] [RUNS]
//
// WEB_DIR defaults to build-web/web (scripts/web --build-only makes it): its
// site/ is the served page, its souradnice.html the one-file page. Needs
// playwright-core from tests/web (npm ci --prefix tests/web) and the
// machine's Chromium. Prints the figures; fails when a budget is exceeded:
//   - .wasm + .js at most 250 KB gzipped, souradnice.html (the drill and the
//     print view's worksheets) at most 130 KB;
//   - the first menu frame within 300 ms of navigation start with the CPU
//     slowed 4x (an old lab PC, a cheap tablet) when served, within 200 ms
//     from file://;
//   - over a slow school network (1.6 Mbit/s down, 150 ms round trip, CPU
//     slowed 4x) within 1 s on a first visit from a server that compresses
//     (gzip) and from one that does not (the module comes gzipped all the
//     same, at most 150 KB received before the first frame), and within
//     150 ms on a reload that the service worker serves;
// each a median of RUNS fresh loads. Beside the one file it also prints,
// with no budget, the time of a page that only draws a square (below).
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { serve, launchChromium } from '../tests/web/static_server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const web = resolve(process.argv[2] || join(root, 'build-web/web'));
const site = join(web, 'site');
const singleFile = join(web, 'souradnice.html');
const runs = Number(process.argv[3] || 15);
// A page that only draws a square on a canvas, loaded in turn with the one
// file: the browser's own part of a load, which moves with the machine's
// other work (all the 4x figures do), so a reader can tell a busy hour from
// a slower page.
const floorDir = mkdtempSync(join(tmpdir(), 'souradnice-floor-'));
const floorPage = join(floorDir, 'floor.html');
writeFileSync(floorPage, `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>floor</title></head>
<body style="margin:0;background:#000"><canvas id="c" width="640" height="350"></canvas>
<script>
document.getElementById('c').getContext('2d').fillRect(10, 10, 100, 100);
window.souradnice = { firstFrameAt: performance.now() };
</script></body></html>
`);
const over = [];
const budget = (what, value, limit) => { if (value > limit) over.push(what); };

let total = 0;
for (const name of ['souradnice.wasm', 'souradnice.js']) {
  const bytes = readFileSync(join(site, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${name}: ${bytes.length} bytes, ${gz} gzipped`);
}
console.log(`wasm + js gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KB, budget 250 KB)`);
budget('served size', total, 250 * 1024);
const single = statSync(singleFile).size;
console.log(`souradnice.html: ${single} bytes (${(single / 1024).toFixed(1)} KB, budget 130 KB), ` +
    `${gzipSync(readFileSync(singleFile), { level: 9 }).length} gzipped`);
budget('one-file size', single, 130 * 1024);

const slowCpu = 4;
const schoolNetwork = {
  offline: false,
  latency: 150,                           // ms of round trip
  downloadThroughput: 1.6e6 / 8,          // bytes/s
  uploadThroughput: 0.75e6 / 8,
};

// The page's own time of its first frame. Asked through the DevTools
// protocol every 50 ms: Playwright's own waiting would put its helper script
// into the page while it starts, tens of milliseconds of the main thread at
// a 4x slower CPU.
async function firstFrame(cdp) {
  for (;;) {
    const { result } = await cdp.send('Runtime.evaluate', {
      expression: 'window.souradnice ? window.souradnice.firstFrameAt : null', returnByValue: true });
    if (typeof result.value === 'number') return result.value;
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

// A fresh context (nothing cached, as on a first visit) with the CPU and
// the network slowed as asked before the page loads.
async function freshPage(browser, { cpu = 1, network = null } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (cpu !== 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  if (network) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', network);
  }
  return { context, page, cdp };
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function report(what, values, limit) {
  const sorted = [...values].sort((a, b) => a - b);
  console.log(`${what}, ${values.length} loads: min ${sorted[0].toFixed(1)} ms, ` +
      `median ${median(values).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms` +
      (limit ? ` (budget ${limit} ms)` : ''));
  if (limit) budget(what, median(values), limit);
}

const server = await serve(site);
// The slow network's figures come from a server that compresses, as the
// gzipped budget assumes; the same load uncompressed is printed beside them.
const compressing = await serve(site, { compress: true });
const browser = await launchChromium();
let idle = null;
try {
  const figures = {
    served: [], servedSlowCpu: [], singleFileSlowCpu: [], floorSlowCpu: [], schoolFirst: [], schoolReload: [],
    schoolFirstUncompressed: [], schoolFirstUncompressedBytes: [],
  };
  for (let i = 0; i < runs; i++) {
    {
      const { context, page, cdp } = await freshPage(browser);
      await page.goto(server.url, { waitUntil: 'commit' });
      figures.served.push(await firstFrame(cdp));
      if (i === runs - 1) {
        // CPU the page's main thread spends while the menu waits for a key,
        // once its start has settled: in the first second and a half after
        // the first frame some 9 ms more go (as much with the build of
        // 821cec5), then nothing more.
        await cdp.send('Performance.enable');
        const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
            .find(m => m.name === 'TaskDuration').value;
        await page.waitForTimeout(2000);
        const before = await busy();
        const t0 = Date.now();
        await page.waitForTimeout(3000);
        idle = { busyMs: (await busy() - before) * 1000, wallMs: Date.now() - t0 };
      }
      await context.close();
    }
    for (const [list, url] of [[figures.servedSlowCpu, server.url],
                               [figures.singleFileSlowCpu, pathToFileURL(singleFile).href],
                               [figures.floorSlowCpu, pathToFileURL(floorPage).href]]) {
      const { context, page, cdp } = await freshPage(browser, { cpu: slowCpu });
      await page.goto(url, { waitUntil: 'commit' });
      list.push(await firstFrame(cdp));
      await context.close();
    }
    {
      const { context, page, cdp } = await freshPage(browser, { cpu: slowCpu, network: schoolNetwork });
      await page.goto(compressing.url, { waitUntil: 'commit' });
      figures.schoolFirst.push(await firstFrame(cdp));
      // The worker has taken the files once it controls the page.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      await page.reload({ waitUntil: 'commit' });
      figures.schoolReload.push(await firstFrame(cdp));
      await context.close();
    }
    {
      const { context, page, cdp } = await freshPage(browser, { cpu: slowCpu, network: schoolNetwork });
      await page.goto(server.url, { waitUntil: 'commit' });
      const at = await firstFrame(cdp);
      figures.schoolFirstUncompressed.push(at);
      // Bytes as they came over the wire, headers included, of the page and
      // of everything it had received by its first frame.
      figures.schoolFirstUncompressedBytes.push(await page.evaluate(at =>
        [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
            .filter(entry => entry.responseEnd <= at)
            .reduce((sum, entry) => sum + entry.transferSize, 0), at));
      await context.close();
    }
  }
  report('first menu frame after navigation start', figures.served);
  report(`the same, CPU slowed ${slowCpu}x`, figures.servedSlowCpu, 300);
  report(`one file from file://, CPU slowed ${slowCpu}x`, figures.singleFileSlowCpu, 200);
  report(`  beside it, a page that only draws a square (the machine's floor)`, figures.floorSlowCpu);
  report(`school network, first visit, CPU slowed ${slowCpu}x`, figures.schoolFirst, 1000);
  report(`school network, reload from the service worker, CPU slowed ${slowCpu}x`,
      figures.schoolReload, 150);
  report(`school network, first visit from a server that does not compress, CPU slowed ${slowCpu}x`,
      figures.schoolFirstUncompressed, 1000);
  const bytes = median(figures.schoolFirstUncompressedBytes);
  console.log(`received before that first frame: median ${bytes} bytes ` +
      `(${(bytes / 1024).toFixed(1)} KB, budget 150 KB)`);
  budget('bytes of a first visit from a server that does not compress', bytes, 150 * 1024);
} finally {
  await browser.close();
  await server.close();
  await compressing.close();
  rmSync(floorDir, { recursive: true, force: true });
}
console.log(`idle at the menu: ${idle.busyMs.toFixed(1)} ms of main-thread work ` +
    `in ${idle.wallMs} ms`);

if (over.length) {
  console.log(`over budget: ${over.join(', ')}`);
  process.exit(1);
}
