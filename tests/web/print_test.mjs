// The page's printable worksheets and the teacher's class-code block in
// headless Chromium, both as the served site's print.html and as the window
// the one-file page opens from file:// with no network: each pass's plane
// against the replay tool's screen in printing inks, the answers of
// Chromium's PDF of the view (page.pdf, read with pdftotext) against the PDF
// of souradnice-worksheet for the same code; bad codes refused with a
// message, and the block's link (or, from a file, what to do instead).
//
//   node print_test.mjs --web DIR --replay FILE --worksheet FILE
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { chromiumSuite } from './static_server.mjs';
import { assertSameScreen, canvasIndices } from './screens.mjs';

const { values: args } = parseArgs({
  options: { web: { type: 'string' }, replay: { type: 'string' }, worksheet: { type: 'string' } },
});
assert.ok(args.web && args.replay && args.worksheet,
    'usage: print_test.mjs --web DIR --replay FILE --worksheet FILE');

const suite = chromiumSuite(join(args.web, 'site'), 'souradnice-print-');
const { scratch } = suite;

async function open(path, options = {}) {
  const page = await (await suite.browser.newContext(options)).newPage();
  page.errors = [];
  page.on('pageerror', e => page.errors.push(e.message));
  await page.goto(suite.server.url + path);
  return page;
}

// The worksheets of a code as a teacher opens them: the served print.html,
// or the one-file page from disk, its block filled in and its button
// pressed, which opens a window of its own.
const views = {
  async site(code, passes) {
    const page = await open(`print.html?clock=${code}&passes=${passes}`);
    await page.waitForFunction(() => window.souradniceWorksheet.ready);
    return page;
  },
  async file(code, passes) {
    const context = await suite.browser.newContext({ offline: true });
    const requests = [];
    context.on('request', request => requests.push(request.url()));
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    const url = pathToFileURL(resolve(args.web, 'souradnice.html')).href;
    await page.goto(url);
    await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
    await page.click('#help-open');
    await page.fill('#class-code [name="code"]', code);
    await page.fill('#class-code [name="passes"]', String(passes));
    const [view] = await Promise.all([
      context.waitForEvent('page'),
      page.click('#class-code [name="print"]'),
    ]);
    view.errors = errors;
    view.on('pageerror', e => errors.push(e.message));
    await view.waitForFunction(() => window.souradniceWorksheet && window.souradniceWorksheet.ready);
    assert.deepEqual(requests, [url], 'the file itself and nothing else');
    return view;
  },
};

function replayScreen(time, script) {
  const raw = join(scratch, 'screen.raw');
  execFileSync(args.replay, ['--time', time, '--raw', raw, '--', script], { stdio: 'pipe' });
  return readFileSync(raw);
}

// Every result line in a PDF's text, in page order.
function answersOf(pdf) {
  const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  return [...text.matchAll(/[A-J]\[[ -]\d+;[ -]\d+\]/g)].map(m => m[0]);
}

for (const [kind, openView] of Object.entries(views)) {
  test(`${kind}: the printable view shows each pass as the replay draws it, in printing inks`, async () => {
    const code = '08:15:30.25';
    const page = await openView(code, 2);
    const { inks, planes } = await page.evaluate(() => ({
      inks: window.souradniceWorksheet.inks,
      planes: [...document.querySelectorAll('.sheet canvas')].map(canvas => {
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = [];
        for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        return { width: canvas.width, height: canvas.height, rgb };
      }),
    }));
    assert.equal(planes.length, 2);
    assert.equal(inks[0], 0xffffff, 'paper is white');
    for (const [n, keys] of [[1, '2'], [2, '2xa']]) {
      const screen = replayScreen(code, keys);
      const plane = planes[n - 1];
      assert.equal(plane.width, 640);
      let differing = 0;
      let first = -1;
      for (let i = 0; i < plane.rgb.length; i++) {
        if (plane.rgb[i] !== inks[screen[i]] && differing++ === 0) first = i;
      }
      assert.equal(differing, 0, `pass ${n}: ${differing} pixels differ, the first at ` +
          `(${first % 640}, ${Math.floor(first / 640)})`);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test(`${kind}: Chromium's PDF of the view holds the sheets and the same answers as the tool's`, async () => {
    const code = '13:05:00.00';
    const page = await openView(code, 3);
    const printed = join(scratch, `${kind}.pdf`);
    writeFileSync(printed, await page.pdf({ format: 'A4', preferCSSPageSize: true }));
    const tool = join(scratch, 'tool.pdf');
    execFileSync(args.worksheet, ['--clock', code, '--passes', '3', '-o', tool]);
    const answers = answersOf(tool);
    assert.equal(answers.length, 30);
    assert.deepEqual(answersOf(printed), answers);
    const info = execFileSync('pdfinfo', [printed]).toString();
    assert.match(info, /^Pages:\s+4$/m, 'a page per pass and the answer key');
    const text = execFileSync('pdftotext', ['-layout', printed, '-']).toString();
    const toolText = execFileSync('pdftotext', ['-layout', tool, '-']).toString();
    for (const n of [1, 2, 3]) {
      const header = `Sada bodů ${n} z 3`;
      assert.ok(text.includes(header) && toolText.includes(header), `sheet ${n}'s header`);
    }
    assert.ok(text.includes(`Kód třídy: ${code}`));
    assert.ok(!text.includes('Vytisknout'), 'the controls are not printed');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test('bad codes and counts get a message and no sheets', async () => {
  for (const query of ['clock=25:00:00.00', 'clock=12:60:00.00', 'clock=text', '', 'clock=08:00:00.00%00',
                       'clock=08:00:00.00&passes=0', 'clock=08:00:00.00&passes=51']) {
    const page = await open(`print.html?${query}`);
    await page.waitForFunction(() => window.souradniceWorksheet.error);
    assert.equal(await page.locator('.sheet').count(), 0, query);
    assert.match(await page.locator('#status').textContent(), /nevznikly/, query);
    assert.ok(await page.locator('#print').isDisabled(), query);
    await page.context().close();
  }
});

test('a refused code in the link is repeated only as a short excerpt, its invisible characters shown', async () => {
  const sentence = 'PIŠTE NA ADRESU http://example.test/ A ZADEJTE SVÉ HESLO';
  const cases = [
    // [the link's code, what the message quotes]
    [`08:15:30.25%00 ${encodeURIComponent(sentence)}`, '08:15:30.25\\u{0} PIŠ…'],
    ['%E2%80%AEtext', '\\u{202E}text'],
    ['1234567890123456', '1234567890123456'],
  ];
  for (const [code, quoted] of cases) {
    for (const [file, where] of [['print.html', '#status'], ['index.html', '#ended-report']]) {
      const page = await open(`${file}?clock=${code}`);
      await page.waitForFunction(() => (window.souradniceWorksheet || window.souradnice || {}).error);
      const shown = await page.locator(where).textContent();
      assert.ok(shown.includes(`„${quoted}“ není kód třídy`), `${file}: ${shown}`);
      assert.equal(shown.includes('ADRESU'), false, shown);
      assert.equal(/[\u0000\u202E]/.test(shown), false, shown);
      await page.context().close();
    }
  }
});

test('the drill does not start with a bad class code in its link', async () => {
  for (const code of ['25:00:00.00', '12:60:00.00', '8:15:30', 'text']) {
    const page = await open(`index.html?clock=${code}`);
    await page.waitForFunction(() => window.souradnice && window.souradnice.error);
    const state = await page.evaluate(() => window.souradnice);
    assert.equal(state.runs, 0, code);
    assert.equal(state.frames, 0, code);
    assert.match(await page.locator('#ended-report').textContent(), /není kód třídy/, code);
    await page.context().close();
  }
});

test("the class-code block checks the code and gives the pupils' link, keeping its keys from the drill", async () => {
  const page = await open('index.html', { permissions: ['clipboard-read', 'clipboard-write'] });
  await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
  await page.click('#help-open');
  const code = page.locator('#class-code [name="code"]');
  await code.click();
  // Digits here must not choose a menu entry of the drill.
  await code.fill('');
  await page.keyboard.type('2512:00');
  await code.press('Tab');
  assert.match(await page.locator('#class-code .message').textContent(), /není kód třídy/);
  assert.equal(await page.locator('#class-code [name="link"]').inputValue(), '');
  await code.fill('');
  await code.click();
  await page.keyboard.type('08:15:30.25');
  await page.click('#class-code [name="copy"]');
  await page.waitForFunction(() =>
    document.querySelector('#class-code .message').textContent === 'Odkaz je zkopírovaný.');
  const link = await page.locator('#class-code [name="link"]').inputValue();
  assert.equal(link, `${suite.server.url}index.html?clock=08:15:30.25`);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  // The drill is still at its menu, as before any key: the digits typed
  // into the block never reached it.
  assertSameScreen(await canvasIndices(page), replayScreen('12:00:00.00', ''), 'the drill at its menu');
  const [sheet] = await Promise.all([
    page.context().waitForEvent('page'),
    page.click('#class-code [name="print"]'),
  ]);
  await sheet.waitForLoadState();
  assert.equal(new URL(sheet.url()).search, '?clock=08:15:30.25&passes=3');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a browser that blocks the new window gets a message, served or from a file', async () => {
  const pages = {
    site: `${suite.server.url}index.html`,
    file: pathToFileURL(resolve(args.web, 'souradnice.html')).href,
  };
  for (const [kind, url] of Object.entries(pages)) {
    const context = await suite.browser.newContext();
    // As a pop-up blocker answers window.open.
    await context.addInitScript(() => { window.open = () => null; });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
    await page.click('#help-open');
    await page.fill('#class-code [name="code"]', '08:15:30.25');
    await page.click('#class-code [name="print"]');
    await page.waitForFunction(() => document.querySelector('#class-code .message').textContent !== '',
        null, { timeout: 5000 }).catch(() => {});
    assert.match(await page.locator('#class-code .message').textContent(), /vyskakovací okna/, kind);
    await context.close();
  }
});

test("from a file the block gives what the pupils add to their own copy's address, not a file link", async () => {
  const context = await suite.browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  await page.goto(pathToFileURL(resolve(args.web, 'souradnice.html')).href);
  await page.waitForFunction(() => window.souradnice && window.souradnice.waiting);
  await page.evaluate(() => navigator.clipboard.writeText('before'));
  await page.click('#help-open');
  await page.fill('#class-code [name="code"]', '08:15:30.25');
  await page.click('#class-code [name="copy"]');
  const message = await page.locator('#class-code .message').textContent();
  assert.match(message, /souradnice\.html/, 'names the file to give the pupils');
  assert.ok(message.includes('?clock=08:15:30.25'), message);
  assert.equal(await page.locator('#class-code [name="link"]').inputValue(), '?clock=08:15:30.25');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'before', 'no file link copied');
  await context.close();
});
