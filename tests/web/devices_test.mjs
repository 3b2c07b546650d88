// The page on the devices pupils hold, in one browser engine: phones,
// tablets, netbooks and monitors, at their device scales, with touch where
// they have it. On each, in every state of the drill (menu, plotting,
// reading with the sheet, its question, after checking, with the class's
// name to confirm, the name form) and with the on-screen keys shown and hidden:
//   - the drill's canvas is at least 0.6 of the largest 4:3 box in the
//     viewport, and at least 640 device pixels wherever that box is;
//   - every field, button and key is reached: in the viewport once scrolled
//     into view, and the element found there is that control;
//   - the picture is the replay tool's screen (pixel for pixel at 640 device
//     pixels and above; below, the area mean, with every pixel that differs
//     from a neighbour showing in some device pixel).
//
//   node devices_test.mjs --engine NAME --web DIR --replay FILE
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { chromiumSuite } from './static_server.mjs';
import { assertSameScreen, canvasPicture, replayAnswers, replayScreen, unseenPixels } from './screens.mjs';
import { chordsOf, launch } from './engines.mjs';

const { values: args } = parseArgs({
  options: { engine: { type: 'string' }, web: { type: 'string' }, replay: { type: 'string' } },
});
assert.ok(args.engine && args.web && args.replay,
    'usage: devices_test.mjs --engine NAME --web DIR --replay FILE');

const suite = chromiumSuite(join(args.web, 'site'), `souradnice-devices-${args.engine}-`, () => launch(args.engine));
const { scratch } = suite;
const replay = (time, script) => replayScreen(args.replay, scratch, time, script);

// [CSS width, height, device scale, touch]
const phonesAndTablets = [
  [1024, 768, 1, true], [768, 1024, 1, true], [1024, 600, 1, false], [600, 960, 1, true],
  [390, 844, 3, true], [360, 740, 2, true], [844, 390, 3, true], [740, 360, 1, true],
  [915, 412, 1, true],
];
const monitors = [[1366, 768, false], [1920, 1080, false], [1280, 800, true]]
    .flatMap(([w, h, touch]) => [1, 2, 3].map(scale => [w, h, scale, touch]));
// Firefox and WebKit: a few of each kind, at the scales and with the touch they can emulate.
const devices = {
  chromium: [...phonesAndTablets, ...monitors],
  firefox: [[1024, 768, 1, true], [390, 844, 2, true], [844, 390, 2, true], [740, 360, 1, true], [1366, 768, 1, false]],
  webkit: [[1024, 600, 1, false], [768, 1024, 1, false], [915, 412, 1, false], [1280, 800, 2, false]],
}[args.engine];
assert.ok(devices, `no devices for ${args.engine}`);

// Everything the pupil may have to reach, as the page shows it now.
const controls = '#sheet input, #sheet button, #keys button, #tools button';

// Rule 1 and every control in reach, read in the page: [problems].
function inPage(controls) {
  const problems = [];
  const ratio = devicePixelRatio;
  const root = document.documentElement;
  const box = Math.min(root.clientWidth, root.clientHeight * 4 / 3) * ratio;
  const need = box >= 640 ? Math.max(640, 0.6 * box) : 0.6 * box;
  const canvas = document.getElementById('screen');
  if (canvas.width < need - 0.5) problems.push(`canvas ${canvas.width} device px, at least ${Math.ceil(need)} wanted`);
  if (root.scrollWidth > root.clientWidth) problems.push(`${root.scrollWidth - root.clientWidth} px to scroll sideways`);
  const reached = element => {
    element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = element.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return 'no size';
    if (r.left < -0.5 || r.top < -0.5 || r.right > root.clientWidth + 0.5 || r.bottom > root.clientHeight + 0.5) {
      return `outside the viewport at ${r.left},${r.top} ${r.width}x${r.height}`;
    }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit === element || element.contains(hit) ? null : `covered by ${hit?.outerHTML.slice(0, 60)}`;
  };
  const names = [];
  for (const element of document.querySelectorAll(controls)) {
    if (!element.checkVisibility()) continue;
    const name = element.name || element.dataset.code || element.id || element.className || element.textContent;
    names.push(name);
    const wrong = reached(element);
    if (wrong) problems.push(`${name}: ${wrong}`);
  }
  // The picture itself, in full once scrolled to.
  canvas.scrollIntoView({ block: 'nearest' });
  const c = canvas.getBoundingClientRect();
  if (c.top < -0.5 || c.bottom > root.clientHeight + 0.5) problems.push('the canvas is not in view in full');
  else if (document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2) !== canvas) problems.push('the canvas is covered');
  window.scrollTo(0, 0);
  return { problems, names, plan: document.body.className, width: canvas.width };
}

async function checkState(page, what, screen, wanted = []) {
  // The layout settles in the frame after a change of what the sheet holds.
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const { problems, names, plan, width } = await page.evaluate(inPage, controls);
  assert.deepEqual(problems, [], `${what} (${plan})`);
  for (const name of wanted) assert.ok(names.includes(name), `${what}: ${name} shown (${names.join(' ')})`);
  const { indices, small } = await canvasPicture(page);
  assertSameScreen(indices, screen, what);
  if (small) {
    const { unseen, first } = unseenPixels(indices, small);
    assert.equal(unseen, 0, `${what}: ${width} device px wide, pixels lost from the picture, the first at ${JSON.stringify(first)}`);
  }
}

const engine = args.engine;
const touches = engine === 'chromium';  // taps where the device has touch

for (const [width, height, scale, touch] of devices) {
  const device = `${width}×${height} at ${scale}×${touch ? ', touch' : ''}`;
  test(`${engine}, ${device}: room for the drill and everything in reach, in every state`, { timeout: 120000 }, async () => {
    const time = '09:12:34.56';
    const page = await suite.browser.newPage({ width, height, scale, touch: touch && suite.browser.touch });
    // A class server for the name form, answering once the sheet has been
    // seen without it (Chromium's pages can stand in for the network).
    let classServer = null;
    if (page.page?.route) {
      let answer;
      classServer = new Promise(resolve => { answer = resolve; });
      classServer.answer = answer;
      await page.page.route('**/api/trida', async route => {
        await classServer;
        await route.fulfill({ json: { server: 'souradnice' } });
      });
      await page.page.route('**/api/vysledky', route => route.fulfill({ json: { ok: true } }));
    }
    await page.open(suite.server.url + '?clock=' + time);
    assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]), [width, height, scale]);
    const press = async script => {
      if (touches && touch) {
        const code = k => ({ '{Enter}': 'Enter', '-': 'Minus', a: 'KeyA', n: 'KeyN' }[k] ?? 'Digit' + k);
        await page.taps([...script.matchAll(/\{[^}]+\}|./gu)].map(([k]) => `#keys [data-code="${code(k)}"]`));
      } else {
        await page.type(chordsOf(script));
      }
    };
    const toggleKeys = () => page.click('#keys-toggle');
    // Each state with the device's keys and with the others.
    const both = async (what, screen, wanted) => {
      await checkState(page, what, screen, wanted);
      await toggleKeys();
      await checkState(page, what + ', keys toggled', screen, wanted);
      await toggleKeys();
    };

    await both('the menu', replay(time, ''));
    await press('1');
    await both('plotting', replay(time, '1'));
    await press('3{Enter}-5{Enter}');
    await both('a point plotted', replay(time, '13{Enter}-5{Enter}'));
    await press('na2');
    const reading = replay(time, '13{Enter}-5{Enter}na2');
    await both('reading, the sheet empty', reading, ['Ax', 'Jy']);
    if (classServer) {
      // A name this device kept from an earlier lesson is asked about first.
      await page.evaluate(() => {
        localStorage.setItem('souradnice-jmeno', JSON.stringify('Jiří Dvořák'));
        localStorage.setItem('souradnice-jmeno-hodina', JSON.stringify('08:00:00.00 2020-3-2'));
      });
      classServer.answer();
      await page.waitFor(() => document.querySelector('#sheet .its-me')?.checkVisibility());
      await both('reading, with the name to confirm', reading, ['its-me', 'someone-else']);
      await page.click('#sheet .someone-else');
      await page.waitFor(() => document.querySelector('#sheet input[name="pupil-name"]')?.checkVisibility());
      await both('reading, with the name form', reading, ['pupil-name']);
    }
    // Half of it written, and the button asks first.
    const answers = replayAnswers(args.replay, scratch, time, '13{Enter}-5{Enter}na2x');
    for (const a of answers.slice(0, 5)) {
      await page.fill(`#sheet input[name="${a.letter}x"]`, String(a.x));
      await page.fill(`#sheet input[name="${a.letter}y"]`, String(a.y));
    }
    await page.click('#sheet .check');
    await page.waitFor(() => !document.querySelector('#sheet .ask').hidden);
    assert.equal(await page.evaluate(() => document.querySelector('#sheet .ask p').textContent),
        'Zkontrolovat, i když chybí 5 bodů?');
    await both('the question', reading, ['yes', 'no']);
    await page.click('#sheet .ask .no');
    for (const a of answers.slice(5)) {
      await page.fill(`#sheet input[name="${a.letter}x"]`, String(a.x));
      await page.fill(`#sheet input[name="${a.letter}y"]`, String(a.y));
    }
    await page.evaluate(() => { window.souradnice.waiting = false; });
    await page.click('#sheet .check');
    await page.waitFor(() => window.souradnice.waiting &&
        document.querySelector('#sheet .score').textContent === 'Správně 10 z 10');
    await both('after checking', replay(time, '13{Enter}-5{Enter}na2{Enter}'));
    assert.deepEqual(await page.errors(), []);
    await page.close();
  });
}

// A phone turned sideways in the middle of a pass, and back: the plan is
// made again for each, and what was written stays.
if (engine === 'chromium') {
  test('chromium, a phone turned sideways and back while the sheet is being filled', async () => {
    const time = '13:14:15.16';
    const page = await suite.browser.newPage({ width: 390, height: 844, scale: 3, touch: true });
    await page.open(suite.server.url + '?clock=' + time);
    await page.taps(['#keys [data-code="Digit2"]']);
    await page.fill('#sheet input[name="Ax"]', '-4');
    const reading = replay(time, '2');
    const plans = [];
    for (const [width, height] of [[844, 390], [390, 844]]) {
      await page.page.setViewportSize({ width, height });
      await page.waitFor(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      await checkState(page, `turned to ${width}×${height}`, reading, ['Ax']);
      plans.push(await page.evaluate(() => document.body.className));
    }
    assert.notEqual(plans[0], plans[1], 'another plan sideways');
    assert.equal(await page.evaluate(() => document.querySelector('#sheet input[name="Ax"]').value), '-4');
    assert.deepEqual(await page.errors(), []);
    await page.close();
  });
}
