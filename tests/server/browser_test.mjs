// The classroom server in headless Chromium: the page it serves runs as the
// replay tool says, its files come compressed, and once the service worker
// has them the page reloads and runs with the server stopped and no network.
// Every file of the site read back through the server, gzip and plain,
// byte for byte the file on disk.
//
// A build copied over the served one shows from the next load on, its
// stale gzip copies never sent.
//
//   node browser_test.mjs --server FILE --site DIR --replay FILE --cmake FILE --source DIR
//
// --source is the web/ folder of the sources, whose build scripts --cmake
// runs to mimic a rebuild.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { gunzipSync } from 'node:zlib';
import { launchChromium } from '../web/static_server.mjs';
import { runServer } from './run_server.mjs';
import { assertSameScreen, canvasIndices, replayScreen as replay } from '../web/screens.mjs';

const { values: args } = parseArgs({
  options: {
    server: { type: 'string' }, site: { type: 'string' }, replay: { type: 'string' },
    cmake: { type: 'string' }, source: { type: 'string' },
  },
});
assert.ok(args.server && args.site && args.replay && args.cmake && args.source,
    'usage: browser_test.mjs --server FILE --site DIR --replay FILE --cmake FILE --source DIR');

const scratch = mkdtempSync(join(tmpdir(), 'souradnice-server-web-'));
let browser;

before(async () => { browser = await launchChromium(); });
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// souradnice-server on a free loopback port.
const startServer = (site = args.site) => runServer(args.server, ['--listen', '127.0.0.1', '--port', '0', site]);

// One request outside the browser, the body as sent.
function fetchRaw(url, headers = {}) {
  return new Promise((resolve, reject) => {
    request(url, { headers }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

const started = page => page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
const replayScreen = (time, keys) => replay(args.replay, scratch, time, keys);

test('the page from the server runs, compressed, then offline with the server stopped', async () => {
  const server = await startServer();
  const time = '12:34:56.78';
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  const encodings = new Map();
  page.on('response', async response => {
    encodings.set(new URL(response.url()).pathname, (await response.allHeaders())['content-encoding']);
  });
  await page.goto(server.url + '?clock=' + time);
  await started(page);
  assertSameScreen(await canvasIndices(page), replayScreen(time, ''), 'the menu');
  await page.keyboard.press('Digit1');
  await page.waitForFunction(() => window.souradnice.waiting);
  assertSameScreen(await canvasIndices(page), replayScreen(time, '1'), 'the plane');
  assert.equal(encodings.get('/'), 'gzip', 'the page came compressed');
  // The module's and the scripts' own gzipped files go out as they are, not
  // compressed twice.
  for (const file of ['/souradnice.wasm.gz', '/souradnice-scripts.gz']) {
    assert.ok(encodings.has(file), `the page fetched ${file}`);
    assert.equal(encodings.get(file), undefined, `${file} came as it is`);
  }
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

  const end = await server.stop();
  assert.deepEqual(end, { status: 0, signal: null }, 'Ctrl+C ends the server cleanly');
  assert.match(server.log(), /^\d\d:\d\d:\d\d 127\.0\.0\.1 GET \/souradnice\.wasm 200 \d+ gzip$/m);
  await page.context().setOffline(true);
  await page.reload();
  await started(page);
  assertSameScreen(await canvasIndices(page), replayScreen(time, ''), 'the menu, offline');
  await page.keyboard.press('Digit1');
  await page.waitForFunction(() => window.souradnice.waiting);
  assertSameScreen(await canvasIndices(page), replayScreen(time, '1'), 'the plane, offline');
  assert.deepEqual(errors, []);
  await page.close();
});

test('every file reads back byte for byte, gzip and plain', async () => {
  const server = await startServer();
  try {
    // The print view with its answer key is the teacher's, behind the PIN.
    assert.equal((await fetchRaw(server.url + 'print.html')).status, 403);
    const files = readdirSync(args.site).filter(name => !name.endsWith('.gz') && name !== 'print.html');
    let twins = 0;
    for (const name of files) {
      const disk = readFileSync(join(args.site, name));
      const packed = await fetchRaw(server.url + name, { 'Accept-Encoding': 'gzip, deflate, br' });
      assert.equal(packed.status, 200, name);
      if (existsSync(join(args.site, name + '.gz'))) {
        twins++;
        assert.equal(packed.headers['content-encoding'], 'gzip', name);
        assert.equal(packed.headers.vary, 'Accept-Encoding', name);
        assert.ok(packed.body.length < disk.length, `${name}: ${packed.body.length} of ${disk.length} bytes`);
        assert.ok(gunzipSync(packed.body).equals(disk), name + ' unpacked is the file');
      } else {
        assert.equal(packed.headers['content-encoding'], undefined, name);
        assert.ok(packed.body.equals(disk), name);
      }
      const plain = await fetchRaw(server.url + name);
      assert.equal(plain.headers['content-encoding'], undefined, name);
      assert.ok(plain.body.equals(disk), name + ' plain');
      // Asked again with its tag: unchanged, so nothing is sent.
      const again = await fetchRaw(server.url + name, { 'If-None-Match': plain.headers.etag });
      assert.equal(again.status, 304, name);
      assert.equal(again.body.length, 0, name);
    }
    assert.ok(twins >= 5, `${twins} files with a gzip twin`);
    // The worker's script and the page are asked for again each time.
    for (const name of ['service-worker.js', 'index.html', 'souradnice.wasm']) {
      assert.equal((await fetchRaw(server.url + name)).headers['cache-control'], 'no-cache', name);
    }
  } finally {
    await server.stop();
  }
});

test('a build copied over the served one shows at once, its stale gzip copies never sent', async () => {
  const root = join(scratch, 'deployed');
  cpSync(args.site, root, { recursive: true });
  const server = await startServer(root);
  const page = await browser.newPage();
  try {
    await page.goto(server.url);
    await started(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const kept = () => page.evaluate(() => caches.keys());
    const first = await kept();
    assert.equal(first.length, 1);

    // The rebuild, its files copied in without new gzip copies: those left
    // hold the previous build.
    const built = readFileSync(join(root, 'souradnice.js'));
    const rebuilt = Buffer.concat([built, Buffer.from('\n// rebuilt\n')]);
    writeFileSync(join(root, 'souradnice.js'), rebuilt);
    const stamp = () => execFileSync(args.cmake, ['-DSITE=' + root, '-DWORKER=' + join(args.source, 'page', 'service-worker.js'),
        '-P', join(args.source, 'build', 'stamp-service-worker.cmake')], { stdio: 'pipe' });
    stamp();
    const packed = await fetchRaw(server.url + 'souradnice.js', { 'Accept-Encoding': 'gzip' });
    assert.equal(packed.headers['content-encoding'], undefined, 'the stale copy is not sent');
    assert.ok(packed.body.equals(rebuilt));

    // The next load finds the new worker, which takes the new files.
    await page.reload();
    await started(page);
    for (const end = Date.now() + 20000; ;) {
      const names = await kept();
      if (names.length === 1 && names[0] !== first[0]) break;
      assert.ok(Date.now() < end, 'the new build kept within 20 s: ' + names);
      await new Promise(resolve => setTimeout(resolve, 100));
    }
    assert.deepEqual((await server.stop()).status, 0);
    await page.context().setOffline(true);
    await page.reload();
    await started(page);
    const size = await page.evaluate(async () => (await (await fetch('souradnice.js')).arrayBuffer()).byteLength);
    assert.equal(size, rebuilt.length, 'offline, the new build');
    assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', ''), 'the new build\'s menu');
  } finally {
    await page.close();
    await server.stop();
  }

  // Compressed again, as the build does: the copy is sent again.
  execFileSync(args.cmake, ['-DSITE=' + root, '-P', join(args.source, 'build', 'compress-site.cmake')], { stdio: 'pipe' });
  const again = await startServer(root);
  try {
    const packed = await fetchRaw(again.url + 'souradnice.js', { 'Accept-Encoding': 'gzip' });
    assert.equal(packed.headers['content-encoding'], 'gzip');
    assert.ok(gunzipSync(packed.body).equals(readFileSync(join(root, 'souradnice.js'))));
  } finally {
    await again.stop();
  }
});
