// The pupil's answer sheet beside the reading exercise, in headless
// Chromium: typed with the keyboard and with the page's own keys while the
// drill gets none of them (its canvas stays the replay tool's screen), each
// row marked against the drill's points, a fresh sheet for the next pass, and
// its place beside or below the screen.
//
//   node sheet_test.mjs --web DIR --replay FILE
//
// The right answers come from the replay tool's results screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { chromiumSuite } from './static_server.mjs';
import { assertSameScreen, canvasIndices, replayAnswers as answersOf, replayScreen } from './screens.mjs';

const { values: args } = parseArgs({
  options: { web: { type: 'string' }, replay: { type: 'string' } },
});
assert.ok(args.web && args.replay, 'usage: sheet_test.mjs --web DIR --replay FILE');

const suite = chromiumSuite(join(args.web, 'site'), 'souradnice-sheet-');
const { scratch } = suite;
const replay = (time, script) => replayScreen(args.replay, scratch, time, script);

const replayAnswers = (time, keys) => answersOf(args.replay, scratch, time, keys);

async function open(url, contextOptions = {}) {
  const context = await suite.browser.newContext(contextOptions);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', e => page.errors.push(e.message));
  await page.goto(url);
  await sleeping(page);
  return page;
}

const sleeping = page =>
  page.waitForFunction(() => window.souradnice && window.souradnice.waiting);

// A key to the drill (the canvas has focus), then its next wait.
async function drillKey(page, key) {
  await page.evaluate(() => window.souradnice.waiting = false);
  await page.keyboard.press(key);
  await page.waitForFunction(() => window.souradnice.waiting || !window.souradnice.running);
}

const sheetRows = page => page.$$eval('#sheet .row', rows => rows.map(r => ({
  letter: r.querySelector('.letter').textContent,
  x: r.querySelectorAll('input')[0].value,
  y: r.querySelectorAll('input')[1].value,
  mark: r.classList.contains('right') ? 'right' : r.classList.contains('wrong') ? 'wrong' : '',
})));

// What a pupil writes: the answers, with the rows in wrong written wrong and
// those in blank left empty.
function written(answers, { wrong = '', blank = '' } = {}) {
  return answers.map(a => ({
    letter: a.letter,
    x: blank.includes(a.letter) ? '' : String(wrong.includes(a.letter) ? -a.x + (a.x === 0 ? 1 : 0) : a.x),
    y: blank.includes(a.letter) ? '' : String(a.y),
  }));
}

test('keyboard: typed into the sheet, not the drill; marked against its points', async () => {
  const time = '09:41:07.00';
  const page = await open(suite.server.url + '?clock=' + time, { viewport: { width: 1280, height: 720 } });
  assert.equal(await page.locator('#sheet').isVisible(), false, 'no sheet at the menu');
  await drillKey(page, '2');
  assert.equal(await page.locator('#sheet').isVisible(), true, 'the sheet in the reading pass');
  const answers = replayAnswers(time, '2x');
  assert.deepEqual((await sheetRows(page)).map(r => r.letter), answers.map(a => a.letter));

  // Two rows wrong, one blank; "a", "n" and "." are no digits and stay out.
  const pupil = written(answers, { wrong: 'BG', blank: 'E' });
  await page.click('#sheet input[name="Ax"]');
  for (const row of pupil) {
    await page.keyboard.type(row.x + 'an.');
    await page.keyboard.press('Enter');
    await page.keyboard.type(row.y);
    await page.keyboard.press('Tab');
  }
  assert.deepEqual((await sheetRows(page)).map(({ mark, ...r }) => r), pupil);
  // None of those keys reached the drill.
  assertSameScreen(await canvasIndices(page), replay(time, '2'), 'the points, while the sheet is filled');

  // The sheet's button presses the drill's key for the answers, once the
  // pupil has said yes to checking with a row empty.
  await page.click('#sheet .check');
  assert.equal(await page.textContent('#sheet .ask p'), 'Zkontrolovat, i když chybí 1 bod?');
  assertSameScreen(await canvasIndices(page), replay(time, '2'), 'nothing checked before the answer');
  await page.evaluate(() => window.souradnice.waiting = false);
  await page.click('#sheet .ask .yes');
  await page.waitForFunction(() => window.souradnice.waiting);
  assertSameScreen(await canvasIndices(page), replay(time, '2{Enter}'), 'the drill lists its answers');
  const marked = await sheetRows(page);
  assert.deepEqual(marked.map(r => r.mark),
      answers.map(a => ('BGE'.includes(a.letter) ? 'wrong' : 'right')));
  assert.equal(await page.textContent('#sheet .score'), 'Správně 7 z 10');

  // The drill's own A: a new pass, a fresh sheet.
  await drillKey(page, 'a');
  assertSameScreen(await canvasIndices(page), replay(time, '2{Enter}a'), 'the next pass');
  const second = replayAnswers(time, '2{Enter}ax');
  const rows = await sheetRows(page);
  assert.ok(rows.every(r => r.x === '' && r.y === '' && r.mark === ''), JSON.stringify(rows));
  assert.equal(await page.textContent('#sheet .score'), '');
  // All right this time. A key that lands on the drill once the sheet is
  // written takes the pupil to its button, and the button checks it.
  for (const row of written(second)) {
    await page.fill(`#sheet input[name="${row.letter}x"]`, row.x);
    await page.fill(`#sheet input[name="${row.letter}y"]`, row.y);
  }
  await page.focus('#screen');
  await page.keyboard.press('x');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'check');
  assertSameScreen(await canvasIndices(page), replay(time, '2{Enter}a'), 'not checked by a stray key');
  await page.evaluate(() => window.souradnice.waiting = false);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.souradnice.waiting);
  assert.equal(await page.textContent('#sheet .score'), 'Správně 10 z 10');

  // A pupil who wrote on paper: nothing marked.
  await drillKey(page, 'a');
  await drillKey(page, 'x');
  assert.equal(await page.textContent('#sheet .score'), '');
  assert.equal((await sheetRows(page)).filter(r => r.mark).length, 0);
  await drillKey(page, 'n');
  assert.equal(await page.locator('#sheet').isVisible(), false, 'no sheet back at the menu');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a field left blank is wrong, also where the point\'s coordinate is 0', async () => {
  const time = '09:00:04.00';
  const page = await open(suite.server.url + '?clock=' + time, { viewport: { width: 1280, height: 720 } });
  await drillKey(page, '2');
  const answers = replayAnswers(time, '2x');
  // A point on the y axis written without its x, one on the x axis without its y.
  const onYAxis = answers.find(a => a.x === 0 && a.y !== 0);
  const onXAxis = answers.find(a => a.y === 0 && a.x !== 0);
  assert.ok(onYAxis && onXAxis, JSON.stringify(answers));
  for (const row of written(answers)) {
    await page.fill(`#sheet input[name="${row.letter}x"]`, row.letter === onYAxis.letter ? '' : row.x);
    await page.fill(`#sheet input[name="${row.letter}y"]`, row.letter === onXAxis.letter ? '' : row.y);
  }
  await page.click('#sheet .check');
  await page.evaluate(() => window.souradnice.waiting = false);
  await page.click('#sheet .ask .yes');
  await page.waitForFunction(() => window.souradnice.waiting);
  assert.deepEqual((await sheetRows(page)).map(r => r.mark),
      answers.map(a => (a === onYAxis || a === onXAxis ? 'wrong' : 'right')));
  assert.equal(await page.textContent('#sheet .score'), 'Správně 8 z 10');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('touch: the page\'s keys type into the focused field; the drill gets them again after', async () => {
  const time = '10:02:33.00';
  const page = await open(suite.server.url + '?clock=' + time,
      { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true });
  await page.tap('#keys [data-code="Digit2"]');
  await page.waitForFunction(() => window.souradnice.waiting && !document.getElementById('sheet').hidden);
  const answers = replayAnswers(time, '2x');
  await page.tap('#sheet input[name="Ax"]');
  // The device's own keyboard stays away: the page's keys are there.
  assert.equal(await page.$eval('#sheet input[name="Ax"]', e => e.inputMode), 'none');
  const keyOf = c => ({ '-': 'Minus' }[c] || 'Digit' + c);
  // "9", Backspace, then the answer; Enter moves to y; the wrong y for A.
  await page.tap('#keys [data-code="Digit9"]');
  await page.tap('#keys [data-code="Backspace"]');
  for (const c of String(answers[0].x)) await page.tap(`#keys [data-code="${keyOf(c)}"]`);
  await page.tap('#keys [data-code="Enter"]');
  for (const c of String(answers[0].y + 1)) await page.tap(`#keys [data-code="${keyOf(c)}"]`);
  await page.tap('#keys [data-code="KeyA"]');  // no digit: not written, not the drill's
  assert.deepEqual((await sheetRows(page))[0],
      { letter: 'A', x: String(answers[0].x), y: String(answers[0].y + 1), mark: '' });
  assertSameScreen(await canvasIndices(page), replay(time, '2'), 'the drill got none of the taps');

  // Nine rows empty: asked, and the page's A says yes.
  await page.tap('#sheet .check');
  assert.equal(await page.textContent('#sheet .ask p'), 'Zkontrolovat, i když chybí 9 bodů?');
  await page.tap('#keys [data-code="KeyA"]');
  await page.waitForFunction(() => document.querySelector('#sheet .score').textContent !== '');
  assert.equal(await page.textContent('#sheet .score'), 'Správně 0 z 10');
  assert.equal((await sheetRows(page))[0].mark, 'wrong');
  // The keys are the drill's again: N goes back to the menu.
  await page.tap('#keys [data-code="KeyN"]');
  await page.waitForFunction(() => document.getElementById('sheet').hidden);
  assertSameScreen(await canvasIndices(page), replay(time, '2{Enter}n'), 'back at the menu');
  await page.context().close();
});

// A pass ends only when the pupil means it: taps on the picture and keys
// that land on the drill while the sheet is half written go to the sheet;
// the button asks while rows are empty, counting them in Czech, and «Ne»
// goes back to the first empty row.
test('stray taps and keys do not check a half-written sheet; the button asks first', async () => {
  const time = '11:22:33.00';
  const page = await open(suite.server.url + '?clock=' + time,
      { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true });
  await page.tap('#keys [data-code="Digit2"]');
  await page.waitForFunction(() => window.souradnice.waiting && !document.getElementById('sheet').hidden);
  const answers = replayAnswers(time, '2x');
  const focusedName = () => page.evaluate(() => document.activeElement.name || document.activeElement.id);

  await page.tap('#sheet input[name="Ax"]');
  await page.tap('#keys [data-code="Digit1"]');
  // A tap on the picture keeps the field; the next key goes on in it.
  await page.tap('#screen');
  assert.equal(await focusedName(), 'Ax');
  await page.tap('#keys [data-code="Digit2"]');
  assert.equal(await page.inputValue('#sheet input[name="Ax"]'), '12');
  // With the focus on the drill, its keys (touch or keyboard, Enter too)
  // go to the field the pupil was in.
  for (const stray of [() => page.tap('#keys [data-code="Backspace"]'), () => page.keyboard.press('Enter'),
                       () => page.keyboard.press('Tab')]) {
    await page.focus('#screen');
    await stray();
    assert.equal(await focusedName(), 'Ax');
    assert.equal(await page.inputValue('#sheet input[name="Ax"]'), '12');
  }
  await page.fill('#sheet input[name="Bx"]', '-');
  await page.focus('#screen');
  await page.keyboard.press('7');
  assert.equal(await page.inputValue('#sheet input[name="Bx"]'), '-7');
  assert.equal(await focusedName(), 'Bx');
  assertSameScreen(await canvasIndices(page), replay(time, '2'), 'the drill got none of it');

  // The count of rows with something missing, in each Czech form.
  await page.fill('#sheet input[name="Ax"]', '');
  const cases = [[9, '9 bodů'], [5, '5 bodů'], [4, '4 body'], [2, '2 body'], [1, '1 bod']];
  for (const [empty, words] of cases) {
    for (const [i, a] of answers.entries()) {
      // The first row missing has its x: half a row counts as missing.
      await page.fill(`#sheet input[name="${a.letter}x"]`, i <= 10 - empty ? String(a.x) : '');
      await page.fill(`#sheet input[name="${a.letter}y"]`, i < 10 - empty ? String(a.y) : '');
    }
    await page.tap('#sheet .check');
    assert.equal(await page.textContent('#sheet .ask p'), `Zkontrolovat, i když chybí ${words}?`);
    await page.tap('#sheet .ask .no');
    assert.equal(await page.locator('#sheet .ask').isVisible(), false);
    assert.equal(await focusedName(), answers[10 - empty].letter + 'y', `${words}: the first empty field`);
  }
  assertSameScreen(await canvasIndices(page), replay(time, '2'), 'no question checked it');
  // Asked once more, yes by the keyboard's A.
  await page.tap('#sheet .check');
  await page.keyboard.press('a');
  await page.waitForFunction(() => document.querySelector('#sheet .score').textContent !== '');
  assert.equal(await page.textContent('#sheet .score'), 'Správně 9 z 10');
  assertSameScreen(await canvasIndices(page), replay(time, '2{Enter}'), 'the answers');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

const layouts = [
  ['a desktop', { viewport: { width: 1280, height: 720 } }],
  ['a tablet in landscape', { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true }],
  ['a tablet in portrait', { viewport: { width: 768, height: 1024 }, hasTouch: true, isMobile: true }],
  ['a phone', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }],
];
for (const [what, options] of layouts) {
  test(`layout, ${what}: the sheet beside or below the screen, all of it in view`, async () => {
    const page = await open(suite.server.url, options);
    await page.keyboard.press('2');
    await page.waitForFunction(() => !document.getElementById('sheet').hidden);
    const boxes = await page.evaluate(() => {
      const box = e => e.getBoundingClientRect().toJSON();
      return {
        view: { width: innerWidth, height: innerHeight },
        scrolled: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
        screen: box(document.getElementById('screen')),
        parts: [...document.querySelectorAll('#sheet input, #sheet button, #side button')]
            .filter(e => e.checkVisibility()).map(box),
        sheet: box(document.getElementById('sheet')),
      };
    });
    assert.deepEqual(boxes.scrolled, boxes.view, 'nothing to scroll');
    for (const p of boxes.parts) {
      assert.ok(p.left >= 0 && p.top >= 0 && p.right <= boxes.view.width + 0.5 &&
                p.bottom <= boxes.view.height + 0.5, JSON.stringify(p));
    }
    assert.equal(boxes.parts.filter(p => p.width > 0).length >= 21, true);
    assert.ok(boxes.sheet.left >= boxes.screen.right - 0.5 || boxes.sheet.top >= boxes.screen.bottom - 0.5,
        'beside or below the screen');
    assert.ok(boxes.screen.width >= 320, `the screen keeps room: ${boxes.screen.width} px`);
    await page.context().close();
  });
}

test('the one-file page carries the sheet', async () => {
  const page = await open(pathToFileURL(resolve(args.web, 'souradnice.html')).href);
  await page.keyboard.press('2');
  await page.waitForFunction(() => !document.getElementById('sheet').hidden);
  assert.equal((await sheetRows(page)).length, 10);
  await page.context().close();
});
