// The page in one browser engine (Chromium, Firefox or WebKit), each check
// against the replay tool, never against another engine: key scripts (every
// pixel, the beeps, what the program wrote, how it ended), the one-file page
// from file://, the offline reload through the service worker, class codes,
// the help and the teacher's block, the printable view, and the on-screen
// keys where the engine can emulate a touch screen.
//
//   node engine_test.mjs --engine NAME --web DIR --replay FILE --cmake FILE --source DIR
//
// --web is the build's web/ folder (site/ and souradnice.html); --source is
// the web/ folder of the sources, whose stamp script --cmake runs to make
// another build of the site.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { chromiumSuite, serve } from './static_server.mjs';
import { assertSameScreen, canvasIndices, decodePng, nearPixel, replayRun, shownPixel } from './screens.mjs';
import { chordsOf, key, launch } from './engines.mjs';

const { values: args } = parseArgs({
  options: {
    engine: { type: 'string' }, web: { type: 'string' }, replay: { type: 'string' },
    cmake: { type: 'string' }, source: { type: 'string' },
  },
});
assert.ok(args.engine && args.web && args.replay && args.cmake && args.source,
    'usage: engine_test.mjs --engine NAME --web DIR --replay FILE --cmake FILE --source DIR');

const suite = chromiumSuite(join(args.web, 'site'), `souradnice-${args.engine}-`, () => launch(args.engine));
const { scratch } = suite;
const replay = (time, script) => replayRun(args.replay, scratch, time, script);
const desk = { width: 1280, height: 720 };
const tablet = { width: 1024, height: 768, touch: true };

// A test that hangs in a driver fails on its own, with its name.
const check = (name, ...rest) => test(name, { timeout: 180000, ...(rest.length > 1 ? rest[0] : {}) },
    rest.at(-1));


async function opened(url, options = desk) {
  const page = await suite.browser.newPage(options);
  await page.open(url);
  return page;
}

// The page's run as the replay tool reports one.
const outcome = page => page.evaluate(() => {
  const s = window.souradnice;
  return { stdout: s.stdout, beeps: s.beeps, ended: s.running ? 'waiting for a key' : 'exit ' + s.status };
});

// The page's screen and run against the replay's. Once the program has
// ended, the page has put its display back as it was before the start
// (black), where the replay shows the program's last screen.
async function assertAsReplay(page, time, script, what) {
  const { screen, ...expected } = replay(time, script);
  const ended = expected.ended !== 'waiting for a key';
  assertSameScreen(await canvasIndices(page), ended ? Buffer.alloc(screen.length) : screen, what);
  assert.deepEqual(await outcome(page), expected, what);
}

// Each session is typed step by step on top of the previous steps; after
// each, the page must be where the replay of all its keys so far is.
const sessions = [
  ['plotting with refused entries, then a reading pass', '12:34:56.78', [
    ['the menu', ''],
    // 12 is out of range and asked again; "a" is refused with Redo from
    // start; Up beeps; then a point.
    ['a plotted point', '1' + '12{Enter}' + 'a{Enter}' + '{Up}3{Enter}-5{Enter}'],
    // An entry edited in place; Alt+A beeps.
    ['an entry being typed', 'a' + '2.5{Home}7{Left}{Del}{Alt+A}'],
    ['a reading pass', '{Esc}{Enter}{Enter}' + 'na' + '2'],
    ['its results', ' '],
  ]],
  ['a reading pass at another code', '08:15:30.25', [['the points', '2'], ['the menu again', ' n']]],
  ['key 3 ends the program', '12:00:00.00', [['the end', '3']]],
  ['Ctrl+C ends it in an entry', '12:00:00.00', [['an entry', '14'], ['the end', '{Ctrl+C}']]],
  ['Ctrl+Break ends it at a question', '12:00:00.00',
    [['a question', '1{Enter}'], ['the end', '{Ctrl+Break}']]],
];

for (const [name, time, steps] of sessions) {
  check(`keys: ${name}, as the replay`, async () => {
    const page = await opened(suite.server.url + '?clock=' + time);
    let script = '';
    for (const [what, keys] of steps) {
      await page.type(chordsOf(keys));
      script += keys;
      await assertAsReplay(page, time, script, what);
    }
    assert.deepEqual(await page.errors(), []);
    await page.close();
  });
}

// What the engine puts on the display, from its own screenshot: every device
// pixel of the canvas's box against the replay's screen pixel under it.
async function assertShownAsReplay(page, screen, what) {
  const shot = decodePng(await page.screenshot());
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    const ratio = devicePixelRatio;
    const device = v => Math.round(v * ratio);
    return {
      left: device(r.left), top: device(r.top), width: device(r.width), height: device(r.height),
      room: { width: Math.floor(stage.width * ratio), height: Math.floor(stage.height * ratio) },
      palette: window.souradnice.palette,
    };
  });
  // 4:3, as large as the room allows (to a few device pixels, the canvas
  // keeping to whole CSS pixels that are whole device pixels).
  const size = `${what}: ${box.width}×${box.height} in ${box.room.width}×${box.room.height}`;
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, size);
  assert.ok(box.width >= box.room.width - 10 || box.height >= box.room.height - 10, size);
  let differing = 0;
  let first = null;
  // Narrower than 640 or shorter than 350: the mean of what each covers.
  const mean = box.width < 640 || box.height < 350 ? shownPixel(screen, box.palette, box.width, box.height) : null;
  for (let y = 0; y < box.height; y++) {
    for (let x = 0; x < box.width; x++) {
      const got = shot.rgb[(box.top + y) * shot.width + box.left + x];
      if (mean) {
        const want = mean(x, y);
        if (!nearPixel(got, want) && differing++ === 0) first = { x, y, got, want };
        continue;
      }
      // The screen pixel under the device pixel's centre.
      const want = box.palette[screen[Math.floor((2 * y + 1) * 350 / (2 * box.height)) * 640 +
                                      Math.floor((2 * x + 1) * 640 / (2 * box.width))]];
      if (got !== want && differing++ === 0) first = { x, y, got, want };
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} of ${box.width}×${box.height} device pixels ` +
      `differ, the first ${JSON.stringify(first)}`);
}

check('the same picture at every size and device scale, as the replay', async () => {
  const time = '08:15:30.25';
  const { screen } = replay(time, '2');
  // A wide and a tall room, sizes where the screen scales by no whole
  // number (1.25×, 1.56×, ...), and one smaller than the screen.
  for (const size of [{ width: 1280, height: 720 }, { width: 800, height: 600 },
                      { width: 1000, height: 1100 }, { width: 480, height: 800 }]) {
    for (const scale of suite.browser.scales) {
      const what = `${size.width}×${size.height} at ${scale}×`;
      const page = await opened(suite.server.url + '?clock=' + time, { ...size, scale });
      assert.equal(await page.evaluate(() => devicePixelRatio), scale, what);
      await page.type(['2']);
      await assertShownAsReplay(page, screen, what);
      if (size.width === 1280) {
        // The on-screen keys take room from a screen already drawn.
        const before = await page.evaluate(() => document.getElementById('screen').width);
        await page.click('#keys-toggle');
        await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => resolve())));
        assert.ok(await page.evaluate(() => document.getElementById('screen').width) < before);
        await assertShownAsReplay(page, screen, what + ' beside the keys');
      }
      await page.close();
    }
  }
});

check('an ended run starts again from the button, with the keys on the drill', async () => {
  const page = await opened(suite.server.url);
  await page.type(['3']);
  assert.equal(await page.evaluate(() => document.getElementById('ended').classList.contains('shown')), true);
  await page.click('#restart');
  await page.waitFor(() => window.souradnice.running && window.souradnice.waiting);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.type(['1']);
  await assertAsReplay(page, '12:00:00.00', '1', 'the plane after the restart');
  await page.close();
});

check('the one-file page runs from file:// and fetches nothing', async () => {
  const time = '10:45:30.00';
  const page = await opened(pathToFileURL(resolve(args.web, 'souradnice.html')).href + '?clock=' + time);
  await assertAsReplay(page, time, '', 'the menu');
  const script = '13{Enter}-5{Enter}';
  await page.type(chordsOf(script));
  await assertAsReplay(page, time, script, 'a plotted point');
  assert.deepEqual(await page.evaluate(() => performance.getEntriesByType('resource').map(e => e.name)), []);
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

check('once loaded, the page reloads and runs with its server gone', async () => {
  const time = '12:34:56.78';
  const root = join(scratch, 'offline');
  cpSync(join(args.web, 'site'), root, { recursive: true });
  const own = await serve(root);
  const page = await opened(own.url + '?clock=' + time);
  await page.waitFor(() => navigator.serviceWorker.controller !== null);
  await own.close();
  await page.reload();
  await assertAsReplay(page, time, '', 'the menu, offline');
  await page.type(['1']);
  await assertAsReplay(page, time, '1', 'the plane, offline');
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

// A WebAssembly custom section, which the module's loading ignores.
function customSection(name, payload) {
  const body = Buffer.concat([Buffer.from([name.length]), Buffer.from(name), payload]);
  assert.ok(name.length < 128 && body.length < 128);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

async function eventually(check, what, seconds = 30) {
  for (const end = Date.now() + seconds * 1000; !(await check());) {
    assert.ok(Date.now() < end, `${what}: not within ${seconds} s`);
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}

check('a build copied over file by file is kept only once all its files are there', async () => {
  const root = join(scratch, 'deployed');
  cpSync(join(args.web, 'site'), root, { recursive: true });
  // The next build, made beside it: another module, and its worker stamped
  // as the build does it.
  const next = join(scratch, 'next');
  cpSync(root, next, { recursive: true });
  writeFileSync(join(next, 'souradnice.wasm'), Buffer.concat(
      [readFileSync(join(root, 'souradnice.wasm')), customSection('rebuilt', Buffer.from('1'))]));
  execFileSync(args.cmake, ['-DSITE=' + next, '-DWORKER=' + join(args.source, 'page', 'service-worker.js'),
      '-P', join(args.source, 'build', 'stamp-service-worker.cmake')], { stdio: 'pipe' });
  const versionOf = dir => /'([0-9a-f]{16})'/.exec(readFileSync(join(dir, 'service-worker.js'), 'latin1'))[1];
  const version = { old: versionOf(root), new: versionOf(next) };
  assert.notEqual(version.new, version.old);

  const own = await serve(root);
  const page = await opened(own.url);
  try {
    await copiedOver(page, own, root, next, version);
  } finally {
    await page.close();
    await own.close();
  }
});

async function copiedOver(page, own, root, next, version) {
  await page.waitFor(() => navigator.serviceWorker.controller !== null);
  const built = readFileSync(join(root, 'souradnice.wasm'));
  const rebuilt = readFileSync(join(next, 'souradnice.wasm'));
  const kept = () => page.evaluate(async () => (await caches.keys()).map(name => name.split(' ').at(-1)));
  const installing = () => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration.installing !== null || registration.waiting !== null;
  });
  await eventually(async () => !(await installing()), 'the first build installed');
  assert.deepEqual(await kept(), [version.old]);
  // A reload with the server gone: what the page runs is what was kept.
  const offline = async (module, what) => {
    own.online = false;
    await page.reload();
    assert.equal(await page.evaluate(async () =>
      (await (await fetch('souradnice.wasm')).arrayBuffer()).byteLength), module.length, what);
    await assertAsReplay(page, '12:00:00.00', '', what);
    own.online = true;
  };

  // The new worker is copied first: a load meanwhile finds it, and its
  // install finds the old module and keeps nothing.
  copyFileSync(join(next, 'service-worker.js'), join(root, 'service-worker.js'));
  const asked = own.served.length;
  await page.reload();
  await eventually(async () => {
    const since = own.served.slice(asked);
    return since.includes('/service-worker.js') &&
        since.lastIndexOf('/souradnice.wasm') > since.indexOf('/service-worker.js') &&
        !(await installing());
  }, 'the new worker tried');
  assert.deepEqual(await kept(), [version.old],
      'the half-copied build is not kept; served: ' + own.served.slice(asked).join(' '));
  await offline(built, 'the old build, whole, offline');

  // The module follows: the next load keeps the new build, and only it.
  copyFileSync(join(next, 'souradnice.wasm'), join(root, 'souradnice.wasm'));
  await page.reload();
  await eventually(async () => {
    const names = await kept();
    return names.length === 1 && names[0] === version.new;
  }, 'only the new build kept');
  await offline(rebuilt, 'the new build, offline');
  assert.deepEqual(await page.errors(), []);
}

check('a bad class code in the link starts nothing and says why', async () => {
  // A NUL after a whole code still spoils it: the module reads all of the text.
  for (const code of ['25:00:00.00', '12:60:00.00', '8:15:30', 'text', '08:15:30.25x', '08:15:30.25\0']) {
    const page = await opened(suite.server.url + '?clock=' + encodeURIComponent(code));
    const state = await page.evaluate(() => ({
      runs: window.souradnice.runs, frames: window.souradnice.frames,
      report: document.getElementById('ended-report').textContent,
    }));
    assert.deepEqual({ runs: state.runs, frames: state.frames }, { runs: 0, frames: 0 }, code);
    assert.match(state.report, /není kód třídy/, code);
    await page.close();
  }
});

check('help: holds the keys back while open, closes by Esc, and the drill goes on', async () => {
  const page = await opened(suite.server.url);
  await page.click('#help-open');
  assert.equal(await page.evaluate(() => document.getElementById('help').classList.contains('shown')), true);
  await page.type(['1', '2']);
  await assertAsReplay(page, '12:00:00.00', '', 'keys while the help is open');
  await page.press([key.Escape]);
  await page.waitFor(() => !document.getElementById('help').classList.contains('shown'));
  await page.type(['1']);
  await assertAsReplay(page, '12:00:00.00', '1', 'the next key after the help');
  await page.close();
});

check("keyboard: F10 reaches the page's buttons and gives the keys back; Tab and Enter stay the drill's", async () => {
  const page = await opened(suite.server.url);
  const focused = () => page.evaluate(() => document.activeElement.id);
  const helpShown = () => page.evaluate(() => document.getElementById('help').classList.contains('shown'));
  await page.type([key.F10]);
  assert.equal(await focused(), 'keys-toggle', 'F10: the first button');
  await page.type([key.Tab]);
  assert.equal(await focused(), 'help-open', 'Tab: the next button');
  await page.type([key.Enter]);
  assert.equal(await helpShown(), true, 'Enter pressed the help button');
  await page.type([key.Escape]);
  assert.deepEqual([await helpShown(), await focused()], [false, 'screen']);
  await page.type(chordsOf('1'));
  await assertAsReplay(page, '12:00:00.00', '1', 'none of those keys reached the drill');
  // On a button Esc gives the keys back too; then Tab and Enter are the drill's.
  await page.type([key.F10]);
  assert.equal(await focused(), 'keys-toggle');
  await page.type([key.Escape]);
  await page.type(chordsOf('4{Tab}{Enter}'));
  assert.equal(await focused(), 'screen');
  await assertAsReplay(page, '12:00:00.00', '14{Tab}{Enter}', 'Tab and Enter typed into the drill');
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

check("the teacher's block shows the page's own code, and Esc in its field closes the help", async () => {
  const page = await opened(suite.server.url + '?clock=08:15:30.25');
  await page.click('#help-open');
  assert.deepEqual(await page.evaluate(() => ({
    code: document.querySelector('#class-code [name="code"]').value,
    link: document.querySelector('#class-code [name="link"]').value,
  })), { code: '08:15:30.25', link: suite.server.url + '?clock=08:15:30.25' });
  await page.fill('#class-code [name="code"]', '09:00');
  await page.type([key.Escape]);
  assert.deepEqual(await page.evaluate(() => ({
    shown: document.getElementById('help').classList.contains('shown'),
    focus: document.activeElement.id,
  })), { shown: false, focus: 'screen' });
  await page.type(['2']);
  await assertAsReplay(page, '08:15:30.25', '2', 'the drill after the help');
  await page.close();
});

check("the teacher's block checks a code and keeps its keys from the drill", async () => {
  const page = await opened(suite.server.url);
  await page.click('#help-open');
  const field = '#class-code [name="code"]';
  await page.fill(field, '2512:00');
  await page.click('#class-code [name="copy"]');
  assert.match(await page.evaluate(() => document.querySelector('#class-code .message').textContent),
      /není kód třídy/);
  await page.fill(field, '08:15:30.25');
  await page.click('#class-code [name="copy"]');
  assert.equal(await page.evaluate(() => document.querySelector('#class-code [name="link"]').value),
      suite.server.url + '?clock=08:15:30.25');
  // The digits typed into the block never reached the drill.
  await assertAsReplay(page, '12:00:00.00', '', 'the drill still at its menu');
  await page.close();
});

// The printable view as a teacher opens it: the served print.html, or the
// window the one-file page opens from file:// (its block filled in, its
// button pressed), read through the page that opened it. `view` names the
// window that shows the sheets.
const printViews = {
  async site(code, passes) {
    const page = await suite.browser.newPage(desk);
    await page.goto(`${suite.server.url}print.html?clock=${code}&passes=${passes}`);
    return { page, view: 'self' };
  },
  async file(code, passes) {
    const page = await opened(pathToFileURL(resolve(args.web, 'souradnice.html')).href);
    await page.evaluate(() => {
      const open = window.open;
      window.open = (...how) => (window.printView = open.apply(window, how));
    });
    await page.click('#help-open');
    await page.fill('#class-code [name="code"]', code);
    await page.fill('#class-code [name="passes"]', String(passes));
    await page.click('#class-code [name="print"]');
    return { page, view: 'printView' };
  },
};

for (const [kind, openView] of Object.entries(printViews)) {
  check(`${kind}: the printable view shows each pass as the replay draws it, in printing inks`, async () => {
    const code = '08:15:30.25';
    const { page, view } = await openView(code, 2);
    await page.waitFor(name => window[name] && window[name].souradniceWorksheet &&
        window[name].souradniceWorksheet.ready, view);
    const { inks, planes } = await page.evaluate(name => ({
      inks: window[name].souradniceWorksheet.inks,
      planes: [...window[name].document.querySelectorAll('.sheet canvas')].map(canvas => {
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = [];
        for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        return { width: canvas.width, rgb };
      }),
    }), view);
    assert.equal(planes.length, 2);
    // The code as read on every sheet, and the button to print them.
    assert.deepEqual(await page.evaluate(name => ({
      codes: [...window[name].document.querySelectorAll('.sheet .who')]
          .map(p => (p.querySelector('span') ?? p).textContent),
      print: window[name].document.getElementById('print').checkVisibility(),
    }), view), { codes: Array(3).fill(`Kód třídy: ${code}`), print: true });
    for (const [n, keys] of [[1, '2'], [2, '2xa']]) {
      const { screen } = replay(code, keys);
      const plane = planes[n - 1];
      assert.equal(plane.width, 640);
      const differing = plane.rgb.filter((rgb, i) => rgb !== inks[screen[i]]).length;
      assert.equal(differing, 0, `pass ${n}: ${differing} pixels differ`);
    }
    await page.evaluate(name => { if (name !== 'self') window[name].close(); }, view);
    await page.close();
  });
}

check('the printable view refuses bad codes and counts, and offers nothing to print', async () => {
  // A code with anything after it is no code, as on the pupils' page.
  for (const query of ['clock=25:00:00.00', 'clock=text', '', 'clock=08:00:00.00&passes=0',
                       'clock=08:15:30.25%00%20%E2%80%94%20ZRU%C5%A0ENO', 'clock=08:15:30.25x',
                       'clock=08:15:30.25%20']) {
    const page = await suite.browser.newPage(desk);
    await page.goto(`${suite.server.url}print.html?${query}`);
    await page.waitFor(() => window.souradniceWorksheet && window.souradniceWorksheet.error);
    assert.deepEqual(await page.evaluate(() => ({
      sheets: document.querySelectorAll('.sheet').length,
      status: /nevznikly/.test(document.getElementById('status').textContent),
      print: document.getElementById('print').checkVisibility(),
    })), { sheets: 0, status: true, print: false }, query);
    await page.close();
  }
});

check('touch: the keys come by themselves, and taps give the replay\'s screen', 
    { skip: args.engine === 'webkit' && 'WebKit has no touch emulation here' }, async () => {
  const time = '09:41:07.50';
  const page = await opened(suite.server.url + '?clock=' + time, tablet);
  assert.equal(await page.evaluate(() => document.getElementById('keys').checkVisibility()), true);
  const onScreen = {
    '{Enter}': 'Enter', '{Esc}': 'Escape', '{Backspace}': 'Backspace',
    '{Left}': 'ArrowLeft', '{Right}': 'ArrowRight', '-': 'Minus', '.': 'Period', a: 'KeyA', n: 'KeyN',
  };
  const steps = [
    ['a point', '1' + '7{Esc}3{Enter}' + '-5.5{Backspace}{Backspace}{Enter}'],
    ['an entry being edited', 'a' + '2.5{Left}{Left}{Right}{Backspace}.'],
    ['a reading pass', '{Enter}4{Enter}na2'],
    ['the menu again', '0n'],
  ];
  let script = '';
  for (const [what, keys] of steps) {
    const selectors = [...keys.matchAll(/\{[^}]+\}|./gsu)].map(([k]) =>
      `#keys [data-code="${onScreen[k] ?? 'Digit' + k}"]`);
    await page.taps(selectors);
    script += keys;
    await assertAsReplay(page, time, script, what);
  }
  // A tap never leaves the focus on something that brings up the system keyboard.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.deepEqual(await page.errors(), []);
  await page.close();
});
