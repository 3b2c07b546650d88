// What the page adds around the drill, in headless Chromium: the on-screen
// keys on touch screens (taps give the replay tool's screen for the same
// keys), the layout on tablets and phones, the help that holds the keys back,
// the one-file page from file:// without a network, and the app manifest as
// Chromium's own installability check sees it.
//
//   node page_test.mjs --web DIR --replay FILE
//
// --web is the build's web/ folder (site/ and souradnice.html).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { chromiumOptions, chromiumSuite } from './static_server.mjs';
import { assertSameScreen, canvasIndices, replayScreen } from './screens.mjs';

const { values: args } = parseArgs({
  options: { web: { type: 'string' }, replay: { type: 'string' } },
});
assert.ok(args.web && args.replay, 'usage: page_test.mjs --web DIR --replay FILE');

const suite = chromiumSuite(join(args.web, 'site'), 'souradnice-page-');
const { scratch } = suite;
const replay = (time, script) => replayScreen(args.replay, scratch, time, script);

const tablets = [
  ['a tablet in landscape', { width: 1024, height: 768 }],
  ['a tablet in portrait', { width: 768, height: 1024 }],
  ['a phone', { width: 390, height: 844 }],
];

async function open(url, contextOptions = {}) {
  const context = await suite.browser.newContext(contextOptions);
  const page = await context.newPage();
  page.errors = [];
  page.complaints = [];
  page.on('pageerror', e => page.errors.push(e.message));
  page.on('console', m => { if (m.type() === 'error') page.complaints.push(m.text()); });
  await page.goto(url);
  await sleeping(page);
  return page;
}

const sleeping = page =>
  page.waitForFunction(() => window.souradnice && window.souradnice.waiting);

// The on-screen key for each key of a replay script.
const onScreen = {
  '{Enter}': 'Enter', '{Esc}': 'Escape', '{Backspace}': 'Backspace',
  '{Left}': 'ArrowLeft', '{Right}': 'ArrowRight', '-': 'Minus', '.': 'Period',
  a: 'KeyA', n: 'KeyN',
};
const keyOf = key => onScreen[key] || (/^[0-9]$/.test(key) ? 'Digit' + key : null);

// Editable elements bring up the system keyboard on a tablet.
const editableFocused = page => page.evaluate(() => {
  const e = document.activeElement;
  return e.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(e.tagName);
});

// Taps the keys of script on the screen, one by one, then waits until the
// program sleeps again.
async function tap(page, script) {
  for (const [key] of script.matchAll(/\{[^}]+\}|./gsu)) {
    const code = keyOf(key);
    assert.ok(code, `no on-screen key for ${key}`);
    await page.tap(`#keys [data-code="${code}"]`);
    assert.equal(await editableFocused(page), false, `after ${key}`);
  }
  await page.waitForFunction(() => window.souradnice.waiting || !window.souradnice.running);
}

const visible = (page, selector) => page.locator(selector).isVisible();

// Where the screen and every control sit, as the page lays them out.
const layout = page => page.evaluate(() => {
  const box = e => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom,
             width: r.width, height: r.height };
  };
  const stage = document.getElementById('stage');
  return {
    viewport: { width: innerWidth, height: innerHeight },
    scrolled: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
    screen: box(document.getElementById('screen')),
    stage: box(stage),
    side: box(document.getElementById('side')),
    targets: [...document.querySelectorAll('#side button')]
        .filter(b => b.checkVisibility())
        .map(b => ({ name: b.dataset.code || b.id, ...box(b) })),
  };
});

for (const [what, viewport] of tablets) {
  test(`touch, ${what}: the keys are there, fit, and are big enough`, async () => {
    const page = await open(suite.server.url, { viewport, hasTouch: true, isMobile: true });
    assert.equal(await visible(page, '#keys'), true, 'shown by themselves');
    const { viewport: view, scrolled, screen, stage, side, targets } = await layout(page);
    assert.deepEqual(view, viewport);
    assert.deepEqual(scrolled, viewport, 'nothing to scroll');
    assert.equal(targets.length, 19 + 3, 'the keys and the three controls');
    for (const t of [screen, side, ...targets]) {
      assert.ok(t.left >= 0 && t.top >= 0 && t.right <= view.width + 0.5 &&
                t.bottom <= view.height + 0.5, `inside the viewport: ${JSON.stringify(t)}`);
    }
    for (const t of targets) {
      assert.ok(t.width >= 48 && t.height >= 48, `${t.name}: ${t.width}×${t.height} CSS px`);
    }
    // 4:3, as large as what the keys leave: as wide or as high as that room.
    assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, JSON.stringify(screen));
    assert.ok(screen.width >= stage.width - 1 || screen.height >= stage.height - 1,
        `${JSON.stringify(screen)} in ${JSON.stringify(stage)}`);
    const landscape = viewport.width > viewport.height;
    if (landscape) assert.ok(side.left >= screen.right - 0.5, 'the keys beside the screen');
    else assert.ok(side.top >= screen.bottom - 0.5, 'the keys below the screen');
    await page.context().close();
  });
}

test('touch: a plotting session and a reading pass by taps alone, as the replay', async () => {
  const time = '09:41:07.50';
  const page = await open(suite.server.url + '?clock=' + time,
      { viewport: tablets[0][1], hasTouch: true, isMobile: true });
  // Each step is tapped on top of the previous ones; after each, the canvas
  // must equal the replay of all keys so far.
  const steps = [
    ['the menu', ''],
    // 7 wiped by Esc; -5.5 cut back to -5 by Backspace; then the point.
    ['a point', '1' + '7{Esc}3{Enter}' + '-5.5{Backspace}{Backspace}{Enter}'],
    // An entry moved about in: 2.5, the point put before the 5 again.
    ['an entry being edited', 'a' + '2.5{Left}{Left}{Right}{Backspace}.'],
    ['a second point', '{Enter}4{Enter}'],
    // To the menu, then ten points from the fixed clock and their results.
    ['a reading pass', 'na' + '2'],
    ['its results', '0'],
    ['the menu again', 'n'],
  ];
  let script = '';
  for (const [what, keys] of steps) {
    await tap(page, keys);
    script += keys;
    assertSameScreen(await canvasIndices(page), replay(time, script), what);
  }
  assert.equal(await page.evaluate(() => visualViewport.scale), 1, 'no tap zoomed in');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('touch: Backspace held repeats like a key, and stops when let go', async () => {
  const page = await open(suite.server.url, { viewport: tablets[1][1], hasTouch: true, isMobile: true });
  // Long enough that the hold never reaches its start, however slow the machine.
  const digits = '1234567890'.repeat(3);
  const entry = '1' + digits;
  await tap(page, entry);
  const { x, y, width, height } =
      await page.locator('#keys [data-code="Backspace"]').boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const finger = [{ x: x + width / 2, y: y + height / 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: finger });
  await page.waitForTimeout(800);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(300);  // no more after the finger is off
  await page.waitForFunction(() => window.souradnice.waiting);
  const canvas = await canvasIndices(page);
  let taken = 0;
  for (let n = 1; n < digits.length && !taken; n++) {
    if (canvas.equals(replay('12:00:00.00', entry + '{Backspace}'.repeat(n)))) taken = n;
  }
  // One at once, then after half a second one every 50 ms.
  assert.ok(taken >= 2, `the entry after holding Backspace: ${taken} taken (0: none of 1 to 29)`);
  assert.equal(await page.locator('#keys .down').count(), 0, 'no key shown pressed');
  await page.waitForTimeout(200);
  assert.ok((await canvasIndices(page)).equals(canvas), 'nothing more once let go');
  await page.context().close();
});

test('keyboard: the keys are hidden until toggled, then work with the mouse too', async () => {
  const page = await open(suite.server.url, { viewport: { width: 1280, height: 720 } });
  assert.equal(await visible(page, '#keys'), false);
  for (const control of ['#keys-toggle', '#help-open', '#fullscreen']) {
    assert.equal(await visible(page, control), true, control);
  }
  const { screen, stage } = await layout(page);
  assert.ok(Math.abs(screen.height - 720) < 1 && screen.right <= stage.right, JSON.stringify(screen));
  await page.click('#keys-toggle');
  assert.equal(await visible(page, '#keys'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'keys stay with the drill');
  await page.click('#keys [data-code="Digit1"]');
  await sleeping(page);
  assertSameScreen(await canvasIndices(page), replay('12:00:00.00', '1'), 'a click on 1');
  await page.keyboard.type('3');  // and the keyboard as ever
  await page.click('#keys-toggle');
  assert.equal(await visible(page, '#keys'), false);
  await sleeping(page);
  assertSameScreen(await canvasIndices(page), replay('12:00:00.00', '13'), 'then 3 typed');
  await page.context().close();
});

test('keyboard: the first touch brings the keys', async () => {
  // A laptop with a touch screen: a fine pointer, then a finger.
  const page = await open(suite.server.url, { viewport: { width: 1280, height: 720 } });
  assert.equal(await visible(page, '#keys'), false);
  await page.mouse.click(10, 10);
  assert.equal(await visible(page, '#keys'), false, 'not for the mouse');
  await page.evaluate(() => document.getElementById('screen').dispatchEvent(
      new PointerEvent('pointerdown', { pointerType: 'touch', bubbles: true })));
  assert.equal(await visible(page, '#keys'), true);
  await page.context().close();
});

test('help: opens, holds back the keys while open, and closes by Esc or a tap', async () => {
  for (const touch of [false, true]) {
    const page = await open(suite.server.url, touch
        ? { viewport: tablets[0][1], hasTouch: true, isMobile: true }
        : { viewport: { width: 1280, height: 720 } });
    const press = touch ? (code => page.tap(`#keys [data-code="${code}"]`))
                        : (code => page.keyboard.press(code));
    const menu = replay('12:00:00.00', '');
    const openHelp = async () => {
      await (touch ? page.tap('#help-open') : page.click('#help-open'));
      assert.equal(await visible(page, '#help-title'), true, 'open');
      assert.equal(await page.locator('#help-title').textContent(), 'Nápověda');
    };

    await openHelp();
    // A key typed (or the place of a key tapped) while it is open does nothing.
    await page.keyboard.press('Digit1');
    await page.keyboard.press('Digit2');
    await page.waitForTimeout(100);
    assertSameScreen(await canvasIndices(page), menu, 'keys while the help is open');
    if (touch) {
      // Where the key 1 is, the help is in front: the tap closes it, types nothing.
      const { x, y, width, height } = await page.locator('#keys [data-code="Digit1"]').boundingBox();
      await page.touchscreen.tap(x + width / 2, y + height / 2);
    } else {
      await page.keyboard.press('Escape');
    }
    assert.equal(await visible(page, '#help'), false, 'closed');
    assert.equal(await editableFocused(page), false);
    await page.waitForTimeout(100);
    assertSameScreen(await canvasIndices(page), menu, 'the closing key is no key of the drill');
    await press('Digit1');
    await sleeping(page);
    assertSameScreen(await canvasIndices(page), replay('12:00:00.00', '1'), 'the next key');

    // Open again over the plane: closed by a tap or a click on the panel.
    await openHelp();
    await (touch ? page.tap('#help-panel p') : page.click('#help-panel p'));
    assert.equal(await visible(page, '#help'), false, 'closed by a tap on the panel');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('the one-file page runs from file:// with no network at all', async () => {
  const file = resolve(args.web, 'souradnice.html');
  // The drill and the teacher's worksheets (its print view) in one module,
  // packed with the page.
  assert.ok(statSync(file).size <= 130 * 1024, 'at most 130 KB');
  const context = await suite.browser.newContext({ offline: true });
  const requests = [];
  context.on('request', request => requests.push(request.url()));
  const page = await context.newPage();
  const errors = [];
  const complaints = [];
  page.on('pageerror', e => errors.push(e.message));
  page.on('console', m => { if (m.type() === 'error') complaints.push(m.text()); });
  const time = '10:45:30.00';
  const url = pathToFileURL(file).href;
  await page.goto(url + '?clock=' + time);
  await sleeping(page);
  assertSameScreen(await canvasIndices(page), replay(time, ''), 'the menu');
  const script = '1' + '3{Enter}-5{Enter}';
  for (const key of ['Digit1', 'Digit3', 'Enter', 'Minus', 'Digit5', 'Enter']) {
    await page.keyboard.press(key);
  }
  await sleeping(page);
  assertSameScreen(await canvasIndices(page), replay(time, script), 'a plotted point');
  assert.deepEqual(requests, [url + '?clock=' + time], 'the file itself and nothing else');
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints, []);
  await context.close();
});

// What stands beside the drill (the answer sheet, the class-code block, the
// class's results) is put together once its first frame is on the screen,
// served and in the one file alike: each of its scripts runs after that
// frame, and all of them do.
test('the scripts beside the drill run once its first frame is on the screen, served and from one file', async () => {
  const besides = ['souradniceClassCode', 'souradniceAnswerSheet', 'souradniceClassResults'];
  for (const url of [suite.server.url, pathToFileURL(resolve(args.web, 'souradnice.html')).href]) {
    const context = await suite.browser.newContext();
    await context.addInitScript(names => {
      window.definedAfterFirstFrame = {};
      // The browser's frames: one made after the drill's frame went on the
      // canvas has shown it (a frame's own time is when it was due, which
      // may come before).
      let frameAt = -1;
      const everyFrame = () => { frameAt = performance.now(); requestAnimationFrame(everyFrame); };
      requestAnimationFrame(everyFrame);
      for (const name of names) {
        let value;
        Object.defineProperty(window, name, {
          configurable: true,
          get: () => value,
          set(made) {
            const first = window.souradnice ? window.souradnice.firstFrameAt : null;
            window.definedAfterFirstFrame[name] = first !== null && frameAt > first;
            value = made;
          },
        });
      }
    }, besides);
    const page = await context.newPage();
    await page.goto(url);
    await sleeping(page);
    // The class-code block is the first part put together.
    await page.waitForFunction(() => document.getElementById('class-code').childElementCount > 0);
    assert.deepEqual(await page.evaluate(() => window.definedAfterFirstFrame),
        Object.fromEntries(besides.map(name => [name, true])), url);
    await context.close();
  }
});

test('without DecompressionStream the one-file page says what the pupil can do', async () => {
  const context = await suite.browser.newContext({ offline: true });
  await context.addInitScript(() => { delete window.DecompressionStream; });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(pathToFileURL(resolve(args.web, 'souradnice.html')).href);
  const text = await page.textContent('body');
  assert.match(text, /neumí rozbalit stránku.*Firefox 113, Safari 16\.4/s);
  assert.equal(await page.locator('body > p').isVisible(), true, 'the message is shown');
  assert.equal(await page.$('#screen'), null, 'no drill started');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the served page opened from disk says which file to open instead', async () => {
  const context = await suite.browser.newContext();
  const page = await context.newPage();
  await page.goto(pathToFileURL(resolve(args.web, 'site', 'index.html')).href);
  await page.waitForFunction(() => document.getElementById('ended').classList.contains('shown'));
  assert.equal(await visible(page, '#ended-hint'), true);
  assert.match(await page.locator('#ended-hint').textContent(), /souradnice\.html/);
  await context.close();
});

test('the full-screen control switches full screen on and off', async () => {
  const page = await open(suite.server.url, { viewport: tablets[0][1], hasTouch: true, isMobile: true });
  // The control shows the state once the browser has changed it.
  const switched = on => page.waitForFunction(on => (document.fullscreenElement !== null) === on &&
      document.getElementById('fullscreen').getAttribute('aria-pressed') === String(on), on);
  await page.tap('#fullscreen');
  await switched(true);
  await page.tap('#fullscreen');
  await switched(false);
  await page.context().close();
});

test('Chromium finds the served page installable, from its manifest', async () => {
  // Installing needs a profile of its own: an incognito one never installs.
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(scratch, 'profile-'));
  const context = await chromium.launchPersistentContext(profile, await chromiumOptions());
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(suite.server.url);
    await sleeping(page);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.equal(manifest.url, suite.server.url + 'manifest.webmanifest');
    assert.deepEqual(manifest.errors, []);
    const data = JSON.parse(manifest.data);
    assert.equal(data.lang, 'cs');
    assert.equal(data.name, 'Souřadnice');
    assert.ok(['fullscreen', 'standalone'].includes(data.display));
    // Every icon it names is served, an image of the size it gives; a
    // maskable one fills its whole square (a launcher cuts its own shape).
    for (const icon of data.icons) {
      const { size, transparent } = await page.evaluate(async src => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
        let transparent = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] < 255) transparent++;
        return { size: `${image.naturalWidth}x${image.naturalHeight}`, transparent };
      }, icon.src);
      assert.equal(size, icon.sizes, icon.src);
      if (icon.purpose === 'maskable') assert.equal(transparent, 0, `${icon.src}: see-through pixels`);
      else assert.ok(transparent > 0, `${icon.src}: the desktop icon's rounded corners`);
    }
    assert.deepEqual([...new Set(data.icons.map(i => i.purpose))].sort(), ['any', 'maskable']);
    // The installed app starts offline too: the worker keeps these files.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    const kept = await page.evaluate(async files => {
      const found = [];
      for (const file of files) if ((await fetch(file)).ok) found.push(file);
      return found;
    }, ['manifest.webmanifest', ...data.icons.map(i => i.src)]);
    assert.deepEqual(kept, ['manifest.webmanifest', ...data.icons.map(i => i.src)]);
  } finally {
    await context.close();
  }
});
