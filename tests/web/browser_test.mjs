// The browser build in headless Chromium: real key events into the page, the
// canvas read back pixel by pixel and compared with the replay tool's screen
// for the same keys and clock; the program's three ends; the keys it leaves
// to the browser.
//
//   node browser_test.mjs --web DIR --replay FILE
//
// DIR holds site/ and site-selftest/ (the build's web/ folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { serve, launchChromium } from './static_server.mjs';

const { values: args } = parseArgs({
  options: { web: { type: 'string' }, replay: { type: 'string' } },
});
assert.ok(args.web && args.replay, 'usage: browser_test.mjs --web DIR --replay FILE');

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

async function open(path, query = '') {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(server.url + path + query);
  await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
  page.errors = errors;
  return page;
}

// Presses the keys one by one, as a pupil would, then waits until the program
// sleeps again (or has ended).
async function type(page, script) {
  for (const key of keysOf(script)) await press(page, key);
  await page.waitForFunction(() => window.souradnice.waiting || !window.souradnice.running);
}

// The canvas as colour indices; 255 for a pixel in no palette colour.
async function canvasIndices(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const index = new Map(window.souradnice.palette.map((rgb, i) => [rgb, i]));
    const out = new Uint8Array(canvas.width * canvas.height);
    for (let i = 0; i < out.length; i++) {
      const rgb = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
      out[i] = index.has(rgb) ? index.get(rgb) : 255;
    }
    let text = '';
    for (let i = 0; i < out.length; i += 0x8000) {
      text += String.fromCharCode(...out.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

function replayScreen(time, script) {
  const raw = join(scratch, 'screen.raw');
  execFileSync(args.replay, ['--time', time, '--raw', raw, '--', script], { stdio: 'pipe' });
  return readFileSync(raw);
}

function assertSameScreen(actual, expected, what) {
  assert.equal(actual.length, 640 * 350, `${what}: canvas size`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < actual.length; i++) {
    if (actual[i] !== expected[i]) {
      differing++;
      if (first < 0) first = i;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ` +
      `(${first % 640}, ${Math.floor(first / 640)}): canvas ${actual[first]}, ` +
      `replay ${expected[first]}`);
}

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
