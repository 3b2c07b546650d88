// The browser build in headless Chromium: real key events into the page, the
// canvas read back pixel by pixel and compared with the replay tool's screen
// for the same keys and clock; the program's three ends; the keys it leaves
// to the browser; loads without a network, and of a new build.
//
//   node browser_test.mjs --web DIR --replay FILE --cmake FILE --source DIR
//
// --web holds site/ and site-selftest/ (the build's web/ folder); --source is
// the web/ folder of the sources, whose stamp script --cmake runs to mimic a
// rebuild.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { gunzipSync, gzipSync } from 'node:zlib';
import { serve, launchChromium } from './static_server.mjs';
import { assertSameScreen, canvasIndices, replayScreen as replay } from './screens.mjs';

const { values: args } = parseArgs({
  options: {
    web: { type: 'string' }, replay: { type: 'string' },
    cmake: { type: 'string' }, source: { type: 'string' },
  },
});
assert.ok(args.web && args.replay && args.cmake && args.source,
    'usage: browser_test.mjs --web DIR --replay FILE --cmake FILE --source DIR');

let server;
let browser;
const scratch = mkdtempSync(join(tmpdir(), 'souradnice-web-'));

before(async () => {
  server = await serve(args.web);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// Braced names of the replay's key scripts, as Playwright presses them.
// Keys that a Czech QWERTZ keyboard sends, given as the browser sees them:
// the key's place in code, what the layout types in key.
const ctrl = 2;
const czech = {
  'č': { code: 'Digit4', key: 'č', text: 'č' },
  // Ctrl goes by the letter on the key: the key Y of the US layout is Z here.
  'Ctrl+Z': { code: 'KeyY', key: 'z', modifiers: ctrl },
};
const pressed = {
  Enter: 'Enter', Esc: 'Escape', Home: 'Home', Up: 'ArrowUp', 'Alt+A': 'Alt+KeyA',
  'Ctrl+C': 'Control+KeyC', 'Ctrl+Break': 'Control+Pause', 'Ctrl+Z': czech['Ctrl+Z'],
};

async function press(page, key) {
  const sent = czech[key];
  if (typeof key === 'string' && !sent) return page.keyboard.press(key);
  page.cdp ??= await page.context().newCDPSession(page);
  const { code, key: name, text, modifiers = 0 } = sent || key;
  await page.cdp.send('Input.dispatchKeyEvent',
      { type: text ? 'keyDown' : 'rawKeyDown', code, key: name, text, modifiers });
  await page.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key: name, modifiers });
}

function keysOf(script) {
  const keys = [];
  for (const [, name, char] of script.matchAll(/\{([^}]+)\}|(.)/gsu)) {
    if (name !== undefined) {
      assert.ok(pressed[name], `no browser key for {${name}}`);
      keys.push(pressed[name]);
    } else {
      keys.push(char === ' ' ? 'Space' : char);
    }
  }
  return keys;
}

async function open(path, query = '', { from = server, on = browser } = {}) {
  const page = await on.newPage();
  const errors = [];
  const complaints = [];  // what the console shows as errors
  page.on('pageerror', e => errors.push(e.message));
  page.on('console', m => { if (m.type() === 'error') complaints.push(m.text()); });
  await page.goto(from.url + path + query);
  await started(page);
  page.errors = errors;
  page.complaints = complaints;
  return page;
}

const started = page =>
  page.waitForFunction(() => window.souradnice && window.souradnice.waiting);

// Presses the keys one by one, as a pupil would, then waits until the program
// sleeps again (or has ended).
async function type(page, script) {
  for (const key of keysOf(script)) await press(page, key);
  await page.waitForFunction(() => window.souradnice.waiting || !window.souradnice.running);
}

const replayScreen = (time, script) => replay(args.replay, scratch, time, script);

test('the canvas shows the same pixels as the replay tool, step by step', async () => {
  const time = '12:34:56.78';
  const page = await open('site/', '?clock=' + time);
  // Each step's keys are typed on top of the previous ones; after each, the
  // canvas must equal the replay of all keys so far.
  const steps = [
    ['the menu', ''],
    // 12 is out of range and asked again; "ač" is refused with Redo from
    // start (č typed as text, echoed as its code page 852 glyph); Up beeps;
    // then a point.
    ['a plotted point after refused entries', '1' + '12{Enter}' + 'ač{Enter}' + '{Up}3{Enter}-5{Enter}'],
    // Ctrl+Z counts as a character; Alt+A beeps.
    ['an entry being typed', 'a' + '2.5{Home}7{Ctrl+Z}{Alt+A}'],
    // Back to the menu, then a reading pass seeded from the fixed clock.
    ['a reading pass', '{Esc}{Enter}{Enter}' + 'na' + '2'],
    ['its results', ' '],
  ];
  let script = '';
  for (const [what, keys] of steps) {
    await type(page, keys);
    script += keys;
    assertSameScreen(await canvasIndices(page), replayScreen(time, script), what);
  }
  const state = await page.evaluate(() => window.souradnice);
  assert.equal(state.beeps, 2, 'Up and Alt+A in an entry beep once each');
  assert.equal(state.running, true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a reading pass follows the clock', async () => {
  // The same keys with another time of day give other points, as in the replay.
  const time = '08:15:30.25';
  const page = await open('site/', '?clock=' + time);
  await type(page, '2');
  const canvas = await canvasIndices(page);
  assertSameScreen(canvas, replayScreen(time, '2'), 'reading pass at ' + time);
  assert.notDeepEqual(canvas, replayScreen('12:34:56.78', '2'));
  await page.close();
});

test('key 3, Ctrl+C and Ctrl+Break end the run, and it starts again, offline', async () => {
  const page = await open('site/');
  // Once loaded, the page needs nothing more from the server.
  const requests = [];
  page.on('request', request => requests.push(request.url()));
  await page.context().setOffline(true);
  const ended = () => page.evaluate(() => ({
    running: window.souradnice.running,
    status: window.souradnice.status,
    stdout: window.souradnice.stdout,
    shown: document.getElementById('ended').classList.contains('shown'),
    focus: document.activeElement?.id,
  }));
  const restart = async () => {
    await page.click('#restart');
    await page.waitForFunction(() => window.souradnice.running && window.souradnice.waiting);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'screen');
  };
  const blank = Buffer.alloc(640 * 350, 0);

  assert.equal((await ended()).focus, 'screen', 'the canvas has the keys from the start');
  await type(page, '3');
  assert.deepEqual(await ended(), { running: false, status: 0, stdout: '', shown: true, focus: 'restart' });
  assertSameScreen(await canvasIndices(page), blank, 'after key 3 the display is cleared');

  for (const keys of ['14{Ctrl+C}', '1{Enter}{Ctrl+Break}']) {
    await restart();
    assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', ''), 'menu again');
    await type(page, keys);
    assert.deepEqual(await ended(),
        { running: false, status: 0, stdout: '', shown: true, focus: 'restart' }, keys);
  }
  assert.equal(await page.evaluate(() => window.souradnice.runs), 3);
  assert.deepEqual(page.errors, []);
  assert.deepEqual(requests, []);
  await page.close();
});

test('a run-time error writes its report, ends the run and shows the report', async () => {
  const page = await open('site-selftest/', '?fault');
  await type(page, 'x');
  const state = await page.evaluate(() => ({
    running: window.souradnice.running,
    status: window.souradnice.status,
    error: window.souradnice.error,
    stdout: window.souradnice.stdout,
    report: document.getElementById('ended-report').textContent,
  }));
  assert.match(state.stdout, /^\nOverflow in \S[^\n]*\n$/);
  assert.deepEqual(state, {
    running: false, status: 0, error: null,
    stdout: state.stdout, report: state.stdout.trim(),
  });
  // And the ordinary run is still there after it.
  await page.click('#restart');
  await page.waitForFunction(() => window.souradnice.running && window.souradnice.waiting);
  await page.close();
});

test('a key behind one without a key text is taken without waiting for another', async () => {
  // Both presses arrive before the run looks: the first (Alt with the keypad's
  // minus) has no key text and is dropped, the second answers the wait.
  const page = await open('site-selftest/', '?fault');
  await page.evaluate(() => {
    const press = (code, key, altKey) =>
      window.dispatchEvent(new KeyboardEvent('keydown', { code, key, altKey, bubbles: true, cancelable: true }));
    press('NumpadSubtract', '-', true);
    press('KeyX', 'x', false);
  });
  await page.waitForFunction(() => !window.souradnice.running, null, { timeout: 5000 });
  assert.match(await page.evaluate(() => window.souradnice.stdout), /^\nOverflow in /);
  await page.close();
});

test('only the program\'s own keys are kept from the browser', async () => {
  const page = await open('site/');
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', e => window.prevented.push([e.code, e.defaultPrevented]));
  });
  for (const key of ['Digit7', 'KeyA', 'F5', 'Control+KeyR', 'Shift', 'Control', 'Pause', 'Meta']) {
    await page.keyboard.press(key);
  }
  const prevented = Object.fromEntries(
      (await page.evaluate(() => window.prevented)).map(([code, p]) => [code, p]));
  assert.deepEqual(prevented, {
    Digit7: true, KeyA: true, F5: true, KeyR: true,
    ShiftLeft: false, ControlLeft: false, Pause: false, MetaLeft: false,
  });
  // After the end nothing is kept.
  await type(page, '3');
  await page.evaluate(() => { window.prevented = []; });
  await page.keyboard.press('Digit1');
  assert.deepEqual(await page.evaluate(() => window.prevented), [['Digit1', false]]);
  await page.close();
});

// The page's files as the service worker hands them out, and what it keeps.
const controlled = page => page.waitForFunction(() => navigator.serviceWorker.controller !== null);
const keptCaches = page => page.evaluate(() => caches.keys());
// The browser looks for a new worker a while after a load, not during it.
async function eventually(check, what, seconds = 20) {
  for (const end = Date.now() + seconds * 1000; !(await check());) {
    assert.ok(Date.now() < end, `${what}: not within ${seconds} s`);
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}
const servedSize = (page, file) => page.evaluate(
    async file => (await (await fetch(file)).arrayBuffer()).byteLength, file);
const servedBytes = async (page, file) => Buffer.from(await page.evaluate(
    async file => [...new Uint8Array(await (await fetch(file)).arrayBuffer())], file));

// Which of the page's files a first load fetched before the menu (the
// module's, the scripts' pack or their own files), and whether the menu is right.
async function pageFetched(what, { prepare = async () => {} } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await prepare(page);
  const fetched = [];
  page.on('request', r => {
    const name = new URL(r.url()).pathname.split('/').pop();
    if (/^souradnice[.-]|\.js$/.test(name)) fetched.push(name);
  });
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(server.url + 'site/');
  await started(page);
  assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', ''), `the menu (${what})`);
  assert.deepEqual(errors, [], what);
  await context.close();
  return [...new Set(fetched)].sort();
}

test('module and scripts come gzipped from a server that compresses nothing, plain where they cannot be unpacked', async () => {
  assert.deepEqual(await pageFetched('unpacked by the browser'),
      ['souradnice-scripts.gz', 'souradnice.wasm.gz']);
  // A browser without DecompressionStream (the page's preloads still ask
  // for the gzipped files).
  const scripts = ['answer-sheet.js', 'class-code.js', 'class-results.js', 'page-parts.js',
                   'page-texts.js', 'souradnice-module.js', 'souradnice-page.js', 'souradnice.js'];
  const old = await pageFetched('no DecompressionStream', {
    prepare: page => page.addInitScript(() => { delete window.DecompressionStream; }),
  });
  for (const file of [...scripts, 'souradnice.wasm']) assert.ok(old.includes(file), `${file} in ${old}`);
  // A server that hands the .gz files over with the gzip already taken off
  // (a Content-Encoding the browser undid): the module's plain file instead,
  // and the scripts as they came.
  const site = join(args.web, 'site');
  const plainModule = readFileSync(join(site, 'souradnice.wasm'));
  const plainScripts = gunzipSync(readFileSync(join(site, 'souradnice-scripts.gz')));
  assert.deepEqual(await pageFetched('gzip taken off', {
    prepare: page => Promise.all([
      page.route('**/souradnice.wasm.gz',
          route => route.fulfill({ body: plainModule, contentType: 'application/gzip' })),
      page.route('**/souradnice-scripts.gz',
          route => route.fulfill({ body: plainScripts, contentType: 'application/gzip' })),
    ]),
  }), ['souradnice-scripts.gz', 'souradnice.wasm', 'souradnice.wasm.gz']);
});

test('once loaded, the page reloads without a network and runs', async () => {
  const time = '12:34:56.78';
  const own = await serve(args.web);  // its own server, to be switched off
  const page = await open('site/', '?clock=' + time, { from: own });
  await controlled(page);
  await own.close();
  await page.context().setOffline(true);
  await page.reload();
  await started(page);
  assertSameScreen(await canvasIndices(page), replayScreen(time, ''), 'the menu, offline');
  await type(page, '1');
  assertSameScreen(await canvasIndices(page), replayScreen(time, '1'), 'the plane, offline');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A WebAssembly custom section, which the module's loading ignores.
function customSection(name, payload) {
  const body = Buffer.concat([Buffer.from([name.length]), Buffer.from(name), payload]);
  assert.ok(name.length < 128 && body.length < 128);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

test('after a new build the page gets the new files and keeps only them', async () => {
  // A deployed copy of the site, rebuilt in place below.
  const root = join(scratch, 'deployed');
  cpSync(join(args.web, 'site'), root, { recursive: true });
  const workerVersion = () =>
      /'([0-9a-f]{16})'/.exec(readFileSync(join(root, 'service-worker.js'), 'latin1'))[1];
  const own = await serve(root);
  const page = await open('', '', { from: own });
  await controlled(page);
  const first = await keptCaches(page);
  assert.equal(first.length, 1);
  assert.ok(first[0].endsWith(' ' + workerVersion()), first[0]);
  const built = readFileSync(join(root, 'souradnice.wasm'));
  assert.equal(await servedSize(page, 'souradnice.wasm'), built.length);

  // The rebuild: another module with its gzip twin, and the worker stamped
  // as the build does it.
  const rebuilt = Buffer.concat([built, customSection('rebuilt', Buffer.from('1'))]);
  writeFileSync(join(root, 'souradnice.wasm'), rebuilt);
  writeFileSync(join(root, 'souradnice.wasm.gz'), gzipSync(rebuilt, { level: 9 }));
  execFileSync(args.cmake, ['-DSITE=' + root, '-DWORKER=' + join(args.source, 'page', 'service-worker.js'),
      '-P', join(args.source, 'build', 'stamp-service-worker.cmake')], { stdio: 'pipe' });
  const version = workerVersion();
  assert.ok(!first[0].endsWith(' ' + version), 'a changed module makes a new version');

  // This load still runs the kept build; meanwhile the browser finds the new
  // worker, which takes the new files and drops the old ones.
  await page.reload();
  await started(page);
  await eventually(async () => {
    const names = await keptCaches(page);
    return names.length === 1 && names[0].endsWith(' ' + version);
  }, 'only the new build kept');
  await own.close();
  await page.context().setOffline(true);
  await page.reload();
  await started(page);
  assert.equal(await servedSize(page, 'souradnice.wasm'), rebuilt.length);
  assert.deepEqual(gunzipSync(await servedBytes(page, 'souradnice.wasm.gz')), rebuilt,
      'the new module\'s gzip twin is kept and served');
  assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', ''), 'the new build\'s menu');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('where a page has no service worker, it runs all the same', async () => {
  // Plain http to a host other than this machine is no secure context.
  const elsewhere = await launchChromium(['--host-resolver-rules=MAP school.invalid 127.0.0.1']);
  try {
    const page = await open('site/', '', { from: { url: `http://school.invalid:${server.port}/` },
                                           on: elsewhere });
    assert.deepEqual(await page.evaluate(() => [window.isSecureContext, 'serviceWorker' in navigator]),
        [false, false]);
    assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', ''), 'the menu');
    await type(page, '1');
    assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', '1'), 'the plane');
    assert.deepEqual(page.errors, []);
    assert.deepEqual(page.complaints, []);
  } finally {
    await elsewhere.close();
  }
});
