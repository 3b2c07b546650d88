// The answer sheet in one browser engine (Chromium, Firefox or WebKit):
// typed with the keyboard into a focused field while the drill's screen stays
// the replay tool's, filled, and marked against the drill's points (read off
// the replay's results screen) once the sheet's button asks for them.
//
//   node sheet_engine_test.mjs --engine NAME --web DIR --replay FILE
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { chromiumSuite } from './static_server.mjs';
import { assertSameScreen, canvasIndices, replayAnswers, replayScreen } from './screens.mjs';
import { key, launch } from './engines.mjs';

const { values: args } = parseArgs({
  options: { engine: { type: 'string' }, web: { type: 'string' }, replay: { type: 'string' } },
});
assert.ok(args.engine && args.web && args.replay,
    'usage: sheet_engine_test.mjs --engine NAME --web DIR --replay FILE');

const suite = chromiumSuite(join(args.web, 'site'), `souradnice-sheet-${args.engine}-`, () => launch(args.engine));
const { scratch } = suite;


test(`${args.engine}: the sheet takes the keys, the drill its answers, the rows their marks`, async () => {
  const time = '10:20:30.00';
  const page = await suite.browser.newPage({ width: 1280, height: 720 });
  await page.open(suite.server.url + '?clock=' + time);
  await page.type(['2']);
  await page.waitFor(() => !document.getElementById('sheet').hidden);
  const answers = replayAnswers(args.replay, scratch, time, '2x');

  // A's x typed with keys, with a Backspace and a letter that is no digit;
  // Enter goes on to A's y.
  await page.click('#sheet input[name="Ax"]');
  await page.type(['9', key.Backspace, ...String(answers[0].x), 'n', key.Enter, ...String(answers[0].y)]);
  assert.deepEqual(await page.evaluate(() => [...[...document.querySelectorAll('#sheet .row')][0]
      .querySelectorAll('input')].map(i => i.value)),
      [String(answers[0].x), String(answers[0].y)]);
  assertSameScreen(await canvasIndices(page), replayScreen(args.replay, scratch, time, '2'),
      'the drill got none of those keys');

  // The others filled in, D and G wrong.
  for (const a of answers.slice(1)) {
    await page.fill(`#sheet input[name="${a.letter}x"]`, String(a.x));
    await page.fill(`#sheet input[name="${a.letter}y"]`, String('DG'.includes(a.letter) ? a.y + 1 : a.y));
  }
  await page.click('#sheet .check');
  await page.waitFor(() => document.querySelector('#sheet .score').textContent !== '');
  assert.equal(await page.evaluate(() => document.querySelector('#sheet .score').textContent), 'Správně 8 z 10');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#sheet .row')]
      .map(r => (r.classList.contains('right') ? 'right' : 'wrong'))),
      answers.map(a => ('DG'.includes(a.letter) ? 'wrong' : 'right')));
  await page.waitFor(() => window.souradnice.waiting);
  assertSameScreen(await canvasIndices(page), replayScreen(args.replay, scratch, time, '2{Enter}'),
      'the drill lists its answers');
  assert.deepEqual(await page.errors(), []);
  await page.close?.();
});
