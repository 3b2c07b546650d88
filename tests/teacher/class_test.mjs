// The class's results end to end: the real classroom server with a real
// database file, pupils' pages in headless Chromium, the teacher's page
// behind its PIN. A pass checked on the sheet (right and wrong rows) reaches
// the teacher's table and the CSV; the server marks what was written itself
// and names the mistakes; a page under another code is refused; lessons
// stay apart (today's file migrated into them, yesterday's code offering a
// new one); a shared tablet asks who is there, two «Jan» carry their devices'
// marks and every attempt at a set is kept; the results
// outlast a restart and a kill -9 in the middle of a class; a pass checked while the server is away
// waits on the device and goes later; 60 pupils send at once; bad reports,
// a pupil without the PIN and a flooding client are refused; a page without
// a class server sends nothing. The teacher's pages are served as built in,
// their style inside and their script minified.
//
//   node class_test.mjs --server FILE --web DIR --replay FILE
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { launchChromium, serve } from '../web/static_server.mjs';
import { decodePng, replayAnswers } from '../web/screens.mjs';
import { runServer } from '../server/run_server.mjs';

const { values: args } = parseArgs({
  options: { server: { type: 'string' }, web: { type: 'string' }, replay: { type: 'string' } },
});
assert.ok(args.server && args.web && args.replay,
    'usage: class_test.mjs --server FILE --web DIR --replay FILE');

const scratch = mkdtempSync(join(tmpdir(), 'souradnice-class-'));
const site = join(args.web, 'site');
const pin = '482193';
const code = '09:41:07.00';
let browser;

before(async () => { browser = await launchChromium(); });
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// souradnice-server on a loopback port (a free one unless given) over the
// data folder, its lesson's code given by the teacher (with the PIN).
async function startServer(data, port = 0, { withPin = true } = {}) {
  const server = await runServer(args.server,
      ['--port', String(port), ...(withPin ? ['--pin', pin] : []), '--data', data, site]);
  if (withPin) await giveCode(server, code);
  return server;
}

// One request outside the browser, from a chosen loopback address.
function call(url, { method = 'GET', body, headers = {}, from = '127.0.0.1' } = {}) {
  return new Promise((resolve, reject) => {
    const r = request(url, { method, headers, localAddress: from, agent: false }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks).toString() }));
    });
    r.on('error', reject);
    r.end(body);
  });
}
const postReport = (server, report, from) => call(server.url + 'api/vysledky', {
  method: 'POST', body: typeof report === 'string' ? report : JSON.stringify(report),
  headers: { 'Content-Type': 'application/json' }, from,
});

// A report as a page sends it: what was written for A..J, (i - 5, 4 - i)
// with x one bigger in the rows in wrong; the server marks it.
function report(name, pass, { wrong = '', device = 'device-' + name.replace(/\W/g, '') + '000' } = {}) {
  const answers = [...'ABCDEFGHIJ'].map((letter, i) => ({
    letter, x: String(i - 5 + (wrong.includes(letter) ? 1 : 0)), y: String(4 - i),
  }));
  return { id: `${device}-${pass}-${Math.random().toString(16).slice(2, 10)}`, device, name, code, pass,
           seconds: 60 + pass, answers };
}

// The teacher's cookie, after the PIN.
async function teacherCookie(server, thePin = pin, from = '127.0.0.1') {
  const login = await call(server.url + 'ucitel/prihlaseni', {
    method: 'POST', body: `pin=${thePin}`, headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, from,
  });
  assert.equal(login.status, 303);
  return login.headers['set-cookie'][0].split(';')[0];
}

// The lesson's code, as the teacher gives it on her page (from an address of
// its own, so that its PIN counts against no test's tries).
async function giveCode(server, theCode) {
  const from = '127.0.0.250';
  const given = await call(server.url + 'ucitel/kod', {
    method: 'POST', body: JSON.stringify({ code: theCode }), from,
    headers: { 'Content-Type': 'application/json', 'X-Ucitel': '1', Cookie: await teacherCookie(server, pin, from) },
  });
  assert.equal(given.status, 200);
}

// The teacher's table as the logged-in teacher's server has it.
async function table(server, thePin = pin) {
  const cookie = await teacherCookie(server, thePin);
  const data = await call(server.url + 'ucitel/data', { headers: { Cookie: cookie } });
  assert.equal(data.status, 200);
  return JSON.parse(data.body);
}

// The drill's answers for the pass the replay's keys end on.
const answersOf = keys => replayAnswers(args.replay, scratch, code, keys);

async function pupilPage(url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  page.errors = [];
  page.requests = [];
  page.on('pageerror', e => page.errors.push(e.message));
  page.on('request', r => page.requests.push(r.url()));
  await page.goto(url);
  await page.waitForFunction(() => window.souradnice?.waiting);
  return page;
}

async function drillKey(page, key) {
  await page.evaluate(() => { window.souradnice.waiting = false; });
  await page.keyboard.press(key);
  await page.waitForFunction(() => window.souradnice.waiting);
}

// Fills the sheet with the drill's answers, the rows in wrong written
// wrong, and asks for the answers with the sheet's button.
async function checkPass(page, answers, wrong) {
  for (const a of answers) {
    await page.fill(`#sheet input[name="${a.letter}x"]`, String(wrong.includes(a.letter) ? a.x + 1 : a.x));
    await page.fill(`#sheet input[name="${a.letter}y"]`, String(a.y));
  }
  await page.evaluate(() => { window.souradnice.waiting = false; });
  await page.click('#sheet .check');
  await page.waitForFunction(() => window.souradnice.waiting);
}

const waiting = page => page.evaluate(() => JSON.parse(localStorage.getItem('souradnice-k-odeslani') || '[]').length);

test('a pass checked on the sheet reaches the teacher\'s page and the CSV, and outlasts a restart', async () => {
  const data = join(scratch, 'lesson');
  let server = await startServer(data);
  const pupil = await pupilPage(server.url + '?clock=' + code);
  await drillKey(pupil, '2');
  // The name, once: markup in it stays text everywhere.
  const name = 'Eva <b>Nová</b>';
  await pupil.fill('#sheet input[name="pupil-name"]', name);
  await pupil.click('#sheet .class-results button[type="submit"]');
  const enabled = decodePng(await pupil.locator('#sheet .check').screenshot());
  await checkPass(pupil, answersOf('2x'), 'CH');
  assert.equal(await pupil.textContent('#sheet .score'), 'Správně 8 z 10');
  await pupil.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]');
  // Beside the score: the pass reached the teacher.
  await pupil.waitForFunction(() => document.querySelector('#sheet .sent').textContent === 'Odesláno učiteli');
  // The button, done with, looks it: most of its pixels differ, not a few.
  const disabled = decodePng(await pupil.locator('#sheet .check').screenshot());
  assert.deepEqual([disabled.width, disabled.height], [enabled.width, enabled.height]);
  const changed = enabled.rgb.filter((rgb, i) => rgb !== disabled.rgb[i]).length;
  assert.ok(changed > enabled.rgb.length / 3, `${changed} of ${enabled.rgb.length} pixels differ`);

  // The teacher's page, with the PIN.
  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(server.url + 'ucitel');
  assert.equal(await teacher.locator('#results').count(), 0, 'no table before the PIN');
  await teacher.fill('input[name="pin"]', '000000');
  await teacher.click('button[type="submit"]');
  assert.equal(await teacher.textContent('.message'), 'Špatný PIN.');
  await teacher.fill('input[name="pin"]', pin);
  await teacher.click('button[type="submit"]');
  await teacher.waitForSelector('#results tbody tr');
  // The pages as the server carries them: the style inside (they take none
  // from elsewhere), the script made smaller, without its comments.
  assert.equal(await teacher.evaluate(() => getComputedStyle(document.getElementById('clear')).color),
      'rgb(187, 0, 0)');
  const served = await teacher.evaluate(async () => (await fetch('/ucitel/ucitel.js')).text());
  const written = readFileSync(new URL('../../web/teacher/teacher.js', import.meta.url), 'utf8');
  assert.ok(served.length < written.length * 0.8 && !served.includes('The live table'),
      'the teacher\'s script is served minified');
  assert.equal(await teacher.textContent('#results tbody th'), name);
  assert.equal(await teacher.locator('#results tbody b').count(), 0, 'the name is text, not markup');
  const cell = await teacher.textContent('#results tbody td');
  assert.match(cell, /^8 z 10/);
  assert.match(cell, /C -?\d+;-?\d+ \(správně/);
  assert.match(cell, /H -?\d+;-?\d+ \(správně/);
  assert.equal(await teacher.textContent('#code'), (await table(server)).code);
  const csv = await teacher.evaluate(async () => (await fetch('/ucitel/vysledky.csv')).text());
  const bytes = Buffer.from(await teacher.evaluate(async () =>
      [...new Uint8Array(await (await fetch('/ucitel/vysledky.csv')).arrayBuffer())]));
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'UTF-8 with its byte order mark');
  const rows = csv.replace(/^\uFEFF/, '').split('\r\n');
  assert.equal(rows[0], 'Jméno;Kód třídy;Sada bodů (pořadí);Správných odpovědí;Odpovědí celkem;Čas řešení (s);' +
      'Chyby (odpověď žáka, správně, pravděpodobná chyba);Přijato (datum a čas)');
  assert.match(rows[1], new RegExp(`^Eva <b>Nová</b>;${code};1;8;10;\\d+;"C .*H .*";\\d{4}-`));
  // The workbook, read back as a spreadsheet program reads it: the name a
  // text cell as typed, the time a duration, the arrival a date.
  const workbook = join(scratch, 'vysledky.xlsx');
  writeFileSync(workbook, Buffer.from(await teacher.evaluate(async () =>
      [...new Uint8Array(await (await fetch('/ucitel/vysledky.xlsx')).arrayBuffer())])));
  const cells = execFileSync('/usr/bin/python3', [new URL('../results/read_xlsx.py', import.meta.url).pathname,
    workbook], { encoding: 'utf8' }).trim().split('\n').map(line => line.split('\t'));
  // A sheet per lesson, named by its day and code.
  assert.equal(cells[0][0], 'sheet');
  assert.match(cells[0][1], /^\d{1,2}\.\d{1,2}\.\d{4} /);
  assert.ok(cells[0][1].endsWith(' ' + code.replaceAll(':', '.')), cells[0][1]);
  const at = address => cells.find(c => c[0] === address);
  assert.deepEqual(at('A2'), ['A2', 's', 'str', 'General', name]);
  assert.deepEqual(at('C2').slice(1, 2), ['n']);
  assert.equal(at('C2')[4], '8');
  assert.deepEqual(at('E2').slice(2, 4), ['timedelta', '[m]:ss']);
  assert.deepEqual(at('G2').slice(1, 3), ['d', 'datetime']);

  // The answer key is the teacher's: the pupil's page offers none, its
  // address is refused, and the teacher prints it from her page.
  await pupil.click('#help-open');
  await pupil.locator('#class-code').scrollIntoViewIfNeeded();
  await pupil.waitForFunction(() => !document.querySelector('#class-code .server-note').hidden);
  assert.equal(await pupil.locator('#class-code [name="print"]').isVisible(), false);
  assert.match(await pupil.textContent('#class-code .server-note'), /tiskne učitel ze své stránky/);
  // This server serves this computer only: no link a pupil could open.
  assert.match(await pupil.textContent('#class-code .message'), /jen pro tento počítač/);
  await pupil.keyboard.press('Escape');
  assert.equal((await call(server.url + 'print.html?clock=' + code + '&passes=2')).status, 403);
  await teacher.fill('#passes', '2');
  const [sheets] = await Promise.all([teacher.context().waitForEvent('page'), teacher.click('#print')]);
  await sheets.waitForFunction(() => window.souradniceWorksheet?.ready, null, { timeout: 20000 });
  assert.equal(await sheets.evaluate(() => window.souradniceWorksheet.passes), 2);
  assert.match(await sheets.textContent('body'), /[Kk]líč/);
  await sheets.close();
  // The pupil's page talked to its own server only.
  const origin = new URL(server.url).origin;
  assert.deepEqual(pupil.requests.filter(u => !u.startsWith(origin) && !u.startsWith('data:')), []);
  assert.deepEqual(pupil.errors, []);

  // A restart, on the same port as a teacher would: the results are still there.
  const port = server.port;
  assert.equal((await server.stop()).status, 0);
  server = await startServer(data, port);
  const after = await table(server);
  assert.equal(after.pupils.length, 1);
  assert.equal(after.pupils[0].name, name);
  assert.equal(after.pupils[0].passes[0].score, 8);

  // The server away while the next pass is checked: it waits on the device,
  // through a reload of the page (from its service worker), and goes by
  // itself once the server is back on its port.
  await pupil.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await server.stop();
  await drillKey(pupil, 'a');
  await checkPass(pupil, answersOf('2xa' + 'x'), '');
  assert.equal(await pupil.textContent('#sheet .score'), 'Správně 10 z 10');
  assert.equal(await waiting(pupil), 1);
  assert.match(await pupil.textContent('#sheet .sending'), /Čeká na spojení/);
  assert.equal(await pupil.textContent('#sheet .sent'), 'Čeká na spojení…');
  await pupil.reload();
  await pupil.waitForFunction(() => window.souradnice?.waiting);
  assert.equal(await waiting(pupil), 1, 'still on the device after the reload');
  server = await startServer(data, port);
  await pupil.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]', null, { timeout: 20000 });
  const later = await table(server);
  assert.deepEqual(later.pupils[0].passes.map(p => [p.pass, p.score]), [[1, 8], [2, 10]]);

  // Clearing the class from the teacher's page: the names leave the file.
  const again = await (await browser.newContext()).newPage();
  await again.goto(server.url + 'ucitel');
  await again.fill('input[name="pin"]', pin);
  await again.click('button[type="submit"]');
  await again.waitForSelector('#results tbody tr');
  again.on('dialog', dialog => dialog.accept());
  await again.click('#clear');
  await again.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 0);
  const files = ['', '-wal', '-shm'].map(s => {
    try { return readFileSync(join(data, 'vysledky.sqlite' + s)); } catch { return Buffer.alloc(0); }
  });
  assert.equal(Buffer.concat(files).indexOf('Nová'), -1, 'the name is gone from the database files');
  assert.equal(server.log().includes(pin), false, 'the PIN is never logged');
  await server.stop();
});

test('the server marks what was written, whatever a report claims, and the teacher\'s table names the mistakes', async () => {
  const server = await startServer(join(scratch, 'marks'));
  const points = answersOf('2x');
  // Three rows with x and y apart, written swapped.
  const swapped = points.filter(p => p.x !== p.y).slice(0, 3).map(p => p.letter);
  assert.equal(swapped.length, 3);
  // Each report claims every row right (what was written as the right
  // answers, as the page once sent them), as a crafted request could.
  const crafted = (name, swap) => ({
    ...report(name, 1),
    answers: points.map(p => {
      const [x, y] = swap.includes(p.letter) ? [p.y, p.x] : [p.x, p.y];
      return { letter: p.letter, x: String(x), y: String(y), rightX: x, rightY: y };
    }),
  });
  for (const r of [crafted('Eva', swapped), crafted('Adam', swapped.slice(0, 1)), crafted('Ema', [])]) {
    assert.equal((await postReport(server, r)).status, 200, r.name);
  }
  assert.equal((await postReport(server, { ...crafted('Ota', swapped), score: 10 })).status, 400,
      'a score of its own is no field of a report');
  const t = await table(server);
  assert.deepEqual(t.pupils.map(p => [p.name, p.passes[0].score]), [['Eva', 7], ['Adam', 9], ['Ema', 10]]);
  assert.deepEqual(t.mistakes, ['2 žáci prohazují x a y']);

  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(server.url + 'ucitel');
  await teacher.fill('input[name="pin"]', pin);
  await teacher.click('button[type="submit"]');
  await teacher.waitForSelector('#results tbody tr');
  assert.deepEqual(await teacher.locator('#mistakes li').allTextContents(), ['2 žáci prohazují x a y']);
  assert.equal(await teacher.locator('#results thead th').last().textContent(), 'Časté chyby');
  assert.deepEqual(await teacher.locator('#results tbody td.mistakes').allTextContents(),
      ['prohozené x a y 3×', 'prohozené x a y 1×', '']);
  const first = await teacher.textContent('#results tbody td');
  assert.match(first, /^7 z 10/);
  for (const letter of swapped) assert.match(first, new RegExp(`${letter} -?\\d+;-?\\d+ \\(správně -?\\d+;-?\\d+, prohozené x a y\\)`));
  const csv = await teacher.evaluate(async () => (await fetch('/ucitel/vysledky.csv')).text());
  assert.match(csv.split('\r\n')[1], /^Eva;.*;7;10;.*prohozené x a y/);
  await teacher.context().close();
  await server.stop();
});

test('a page under another code than the lesson\'s is refused and told to open the teacher\'s link', async () => {
  const server = await startServer(join(scratch, 'other'));
  const other = '10:20:30.00';
  const pupil = await pupilPage(server.url + '?clock=' + other);
  await drillKey(pupil, '2');
  await pupil.fill('#sheet input[name="pupil-name"]', 'Eva');
  await pupil.click('#sheet .class-results button[type="submit"]');
  await checkPass(pupil, replayAnswers(args.replay, scratch, other, '2x'), '');
  assert.equal(await pupil.textContent('#sheet .score'), 'Správně 10 z 10');
  await pupil.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]');
  assert.equal(await pupil.textContent('#sheet .sending'), 'Učitel má jiný kód: otevři odkaz od učitele.');
  assert.deepEqual((await table(server)).pupils, []);
  assert.match(server.log(), /\/api\/vysledky.* 409 .*10:20:30\.00, not the lesson's/);
  assert.deepEqual(pupil.errors, []);
  await pupil.context().close();
  await server.stop();
});

test('the drill run again starts its passes afresh, and the server marks them so', async () => {
  const server = await startServer(join(scratch, 'again'));
  const pupil = await pupilPage(server.url + '?clock=' + code);
  await drillKey(pupil, '2');
  await pupil.fill('#sheet input[name="pupil-name"]', 'Eva');
  await pupil.click('#sheet .class-results button[type="submit"]');
  await checkPass(pupil, answersOf('2x'), '');
  // N, then 3 on the menu ends the program; «Spustit znovu» runs it again.
  await drillKey(pupil, 'n');
  await pupil.keyboard.press('3');
  await pupil.waitForSelector('#ended.shown');
  await pupil.evaluate(() => { window.souradnice.waiting = false; });
  await pupil.click('#restart');
  await pupil.waitForFunction(() => window.souradnice.waiting);
  await drillKey(pupil, '2');
  await checkPass(pupil, answersOf('2x'), 'A');
  assert.equal(await pupil.textContent('#sheet .score'), 'Správně 9 z 10');
  await pupil.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]');
  assert.deepEqual((await table(server)).pupils[0].passes.map(p => [p.pass, p.score]), [[1, 10], [1, 9]]);
  await pupil.context().close();
  await server.stop();
});

// The teacher's page, logged in.
async function teacherPage(server) {
  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(server.url + 'ucitel');
  await teacher.fill('input[name="pin"]', pin);
  await teacher.click('button[type="submit"]');
  await teacher.waitForSelector('#code');
  return teacher;
}
const rowNames = page => page.$$eval('#results tbody th', ths => ths.map(th => th.firstChild.textContent));

// A pupil's page on a device that kept a name from an earlier lesson (a
// shared tablet), or on a fresh one.
async function pupilWithName(url, kept) {
  const page = await pupilPage(url);
  if (kept) {
    await page.evaluate(name => {
      localStorage.setItem('souradnice-jmeno', JSON.stringify(name));
      localStorage.setItem('souradnice-jmeno-hodina', JSON.stringify('09:00:00.00 2020-3-2'));
    }, kept);
    await page.reload();
    await page.waitForFunction(() => window.souradnice?.waiting);
  }
  await drillKey(page, '2');
  await page.waitForSelector('#sheet .class-results:not([hidden])');
  return page;
}

test('today\'s file is migrated, yesterday\'s code offers a new lesson, the lessons stay apart, a shared tablet asks who it is', async () => {
  // The results file as the server before lessons left it: yesterday's
  // class under the code, Jiří's set 7 of 10.
  const data = join(scratch, 'yesterday');
  mkdirSync(data, { mode: 0o700 });
  execFileSync('python3', ['-c', `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("""
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE passes(id INTEGER PRIMARY KEY, report TEXT NOT NULL UNIQUE, device TEXT NOT NULL, name TEXT NOT NULL,
  class_code TEXT NOT NULL, pass INTEGER NOT NULL, seconds INTEGER NOT NULL,
  received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')));
CREATE TABLE answers(pass_id INTEGER NOT NULL REFERENCES passes(id) ON DELETE CASCADE, letter TEXT NOT NULL,
  x TEXT NOT NULL, y TEXT NOT NULL, right_x INTEGER NOT NULL, right_y INTEGER NOT NULL,
  PRIMARY KEY(pass_id, letter)) WITHOUT ROWID;
""")
db.execute("INSERT INTO settings VALUES('class_code', ?)", (sys.argv[2],))
db.execute("INSERT INTO passes VALUES(1, 'report-yesterday', 'device-tablet', 'Jiří Dvořák', ?, 1, 75, '2020-03-02 08:05:00')", (sys.argv[2],))
for i, letter in enumerate('ABCDEFGHIJ'):
    db.execute("INSERT INTO answers VALUES(1, ?, ?, '0', ?, 0)", (letter, str(i + (1 if i < 3 else 0)), i))
db.execute("PRAGMA user_version=1")
db.commit()
`, join(data, 'vysledky.sqlite'), code]);
  const server = await startServer(data);
  const teacher = await teacherPage(server);
  // The code is yesterday's: a new lesson is offered first.
  await teacher.waitForSelector('#offer:not([hidden])');
  assert.equal(await teacher.textContent('#offer-code'), code);
  assert.match(await teacher.textContent('#offer-started'), /^2\. 3\. 2020 \d+:\d\d$/);
  await teacher.waitForSelector('#results tbody tr');
  assert.deepEqual(await rowNames(teacher), ['Jiří Dvořák']);
  assert.match(await teacher.textContent('#results tbody td'), /^7 z 10/);
  await teacher.click('#offer-new');
  await teacher.waitForFunction(old => document.getElementById('code').textContent !== old, code);
  const today = await teacher.textContent('#code');
  assert.equal(await teacher.isVisible('#offer'), false);
  await teacher.waitForSelector('#none:not([hidden])');
  assert.equal(await teacher.locator('#lessons option').count(), 2);
  assert.equal((await table(server)).code, today);

  // Yesterday's pupil's name on the shared tablet: asked about, and the
  // second pupil gives her own.
  const tablet = await pupilWithName(server.url + '?clock=' + today, 'Jiří Dvořák');
  assert.equal(await tablet.textContent('#sheet .confirm p'), 'Jsi Jiří Dvořák?');
  assert.equal(await tablet.isVisible('#sheet input[name="pupil-name"]'), false);
  await tablet.click('#sheet .someone-else');
  assert.equal(await tablet.inputValue('#sheet input[name="pupil-name"]'), '');
  await tablet.fill('#sheet input[name="pupil-name"]', 'Eliška Nová');
  await tablet.click('#sheet .class-results button[type="submit"]');
  await checkPass(tablet, replayAnswers(args.replay, scratch, today, '2x'), 'A');
  await tablet.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]');
  await teacher.waitForFunction(() => document.querySelector('#results tbody th')?.textContent === 'Eliška Nová');
  assert.deepEqual(await rowNames(teacher), ['Eliška Nová']);
  assert.match(await teacher.textContent('#results tbody td'), /^9 z 10/);

  // Yesterday's lesson, picked from the list: its table and its CSV.
  const earlier = await teacher.$eval('#lessons', select => [...select.options].find(o => o.value !== '').value);
  await teacher.selectOption('#lessons', earlier);
  await teacher.waitForFunction(() => document.querySelector('#results tbody th')?.textContent === 'Jiří Dvořák');
  assert.equal(await teacher.isVisible('#earlier'), true);
  const csvOf = href => teacher.evaluate(async h => (await fetch(h)).text(), href);
  const href = await teacher.getAttribute('#csv', 'href');
  assert.equal(href, `/ucitel/vysledky.csv?hodina=${earlier}`);
  assert.match(await csvOf(href), /\r\nJiří Dvořák;09:41:07\.00;1;7;/);
  assert.doesNotMatch(await csvOf('/ucitel/vysledky.csv'), /Jiří/);
  // Clearing says it takes every lesson, and does.
  let question = '';
  teacher.on('dialog', dialog => { question = dialog.message(); dialog.accept(); });
  await teacher.click('#clear');
  await teacher.waitForFunction(() => document.querySelectorAll('#lessons option').length === 1);
  assert.match(question, /všech hodin, i těch dřívějších/);
  assert.deepEqual(tablet.errors, []);
  await tablet.context().close();
  await teacher.context().close();
  await server.stop();
});

test('two «Jan» told apart by their devices\' marks, a kept name confirmed, every attempt at a set kept', async () => {
  const server = await startServer(join(scratch, 'two-jans'));
  const points = answersOf('2x');
  const first = await pupilWithName(server.url + '?clock=' + code, null);
  await first.fill('#sheet input[name="pupil-name"]', 'Jan');
  await first.click('#sheet .class-results button[type="submit"]');
  await checkPass(first, points, '');
  // Another Jan, whose device kept his name from an earlier lesson: «Ano».
  const second = await pupilWithName(server.url + '?clock=' + code, 'Jan');
  assert.equal(await second.textContent('#sheet .confirm p'), 'Jsi Jan?');
  await second.click('#sheet .its-me');
  await checkPass(second, points, 'AB');
  await second.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]');
  // The same set once more, after a reload: the name stands for this lesson.
  await second.reload();
  await second.waitForFunction(() => window.souradnice?.waiting);
  await drillKey(second, '2');
  assert.equal(await second.isVisible('#sheet .confirm'), false);
  await checkPass(second, points, 'A');
  for (const page of [first, second]) {
    await page.waitForFunction(() => localStorage.getItem('souradnice-k-odeslani') === '[]');
  }

  const teacher = await teacherPage(server);
  await teacher.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 2);
  assert.deepEqual(await rowNames(teacher), ['Jan', 'Jan']);
  const marks = await teacher.locator('#results tbody th .mark').allTextContents();
  assert.equal(marks.length, 2);
  assert.notEqual(marks[0], marks[1]);
  // Each pupil's page says the mark the teacher sees.
  for (const [i, page] of [first, second].entries()) {
    await page.waitForFunction(m => document.querySelector('#sheet .who span').textContent.endsWith(`(zařízení ${m})`),
        marks[i]);
  }
  const cells = teacher.locator('#results tbody td:not(.mistakes)');
  assert.equal(await cells.nth(0).locator('.score').textContent(), '10 z 10');
  assert.match(await cells.nth(1).locator('.score').textContent(), /^9 z 10 \(2×\)$/);
  assert.deepEqual(await cells.nth(1).locator('details li').allTextContents().then(t => t.map(l => l.split(',')[0])),
      ['8 z 10']);
  assert.match(await cells.nth(1).getAttribute('title'), /1\. pokus: 8 z 10.*\n2\. pokus: 9 z 10/s);
  assert.deepEqual((await table(server)).pupils[1].passes.map(p => p.score), [8, 9]);
  for (const page of [first, second]) assert.deepEqual(page.errors, []);
  await Promise.all([first, second, teacher].map(p => p.context().close()));
  await server.stop();
});

test('kill -9 in the middle of a class loses no acknowledged pass', async () => {
  const data = join(scratch, 'killed');
  let server = await startServer(data);
  const acknowledged = [];
  let killed = false;
  // Eight pupils send passes one after another until the server dies.
  const pupils = Array.from({ length: 8 }, async (_, i) => {
    for (let pass = 1; pass <= 200 && !killed; pass++) {
      const r = report(`Žák ${i + 1}`, pass, { wrong: pass % 3 ? '' : 'A' });
      try {
        const reply = await postReport(server, r, `127.0.0.${20 + i}`);
        if (reply.status === 200) acknowledged.push([r.name, pass]);
      } catch {
        return;  // the connection died with the server
      }
    }
  });
  await new Promise((resolve, reject) => {
    const given = setTimeout(() => reject(new Error(`${acknowledged.length} acknowledged in 30 s`)), 30000);
    const check = setInterval(() => {
      if (acknowledged.length < 60) return;
      clearInterval(check);
      clearTimeout(given);
      resolve();
    }, 5);
  });
  killed = true;
  assert.equal((await server.kill()).signal, 'SIGKILL');
  await Promise.all(pupils);
  server = await startServer(data);
  const kept = new Set((await table(server)).pupils.flatMap(p => p.passes.map(q => `${p.name} ${q.pass}`)));
  const lost = acknowledged.filter(([name, pass]) => !kept.has(`${name} ${pass}`));
  assert.deepEqual(lost, [], `${acknowledged.length} acknowledged, ${kept.size} kept`);
  await server.stop();
});

test('60 pupils at once, each from an address of its own, three passes each', async () => {
  const data = join(scratch, 'sixty');
  const server = await startServer(data);
  // The teacher's page is open before the class sends: its table fills by itself.
  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(server.url + 'ucitel');
  await teacher.fill('input[name="pin"]', pin);
  await teacher.click('button[type="submit"]');
  await teacher.waitForSelector('#none:not([hidden])');
  const started = performance.now();
  const replies = await Promise.all(Array.from({ length: 60 }, (_, i) => (async () => {
    const from = `127.0.1.${i + 1}`;
    const info = await call(server.url + 'api/trida', { from });
    assert.equal(info.status, 200);
    const statuses = [];
    for (let pass = 1; pass <= 3; pass++) {
      statuses.push((await postReport(server, report(`Žák ${String(i + 1).padStart(2, '0')}`, pass), from)).status);
    }
    return statuses;
  })()));
  const seconds = (performance.now() - started) / 1000;
  assert.deepEqual(replies.flat().filter(s => s !== 200), []);
  const t = await table(server);
  assert.equal(t.pupils.length, 60);
  assert.ok(t.pupils.every(p => p.passes.length === 3));
  // Bounded, not a measure of speed (benchmarks/results_load.py is that).
  assert.ok(seconds < 30, `${seconds.toFixed(2)} s for 240 requests`);
  await teacher.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 60, null,
      { timeout: 10000 });
  assert.equal(await teacher.locator('#results thead th').count(), 1 + 3 + 1, 'a column per set, then the mistakes');
  assert.equal(await teacher.locator('#results tbody td').count(), 60 * (3 + 1));
  await teacher.context().close();
  await server.stop();
});

test('refusals: bad reports, no PIN, a flooding client', async () => {
  const data = join(scratch, 'refusals');
  const server = await startServer(data);
  const good = report('Adam', 1);
  const cases = [
    ['{"id": ', 'not JSON'],
    [JSON.stringify({ ...good, name: 'Adam\u0007' }), 'name'],
    [JSON.stringify({ ...good, answers: good.answers.slice(1) }), 'ten answers'],
    [' '.repeat(5000) + JSON.stringify(good), 'more than 4096'],
  ];
  for (const [body, why] of cases) {
    const before = server.log().split('\n').filter(l => l.includes('/api/vysledky')).length;
    assert.equal((await postReport(server, body, '127.0.0.40')).status, 400, why);
    let lines = [];
    for (let i = 0; i < 100 && lines.length <= before; i++) {
      await new Promise(r => setTimeout(r, 10));
      lines = server.log().split('\n').filter(l => l.includes('/api/vysledky'));
    }
    assert.equal(lines.length, before + 1, `one line for ${why}`);
    assert.match(lines.at(-1), new RegExp(` 400 .*${why}`));
  }
  assert.equal((await postReport(server, 'x'.repeat(70000), '127.0.0.40')).status, 413);

  // A pupil without the PIN sees the form and nothing of the class.
  for (const path of ['ucitel/data', 'ucitel/vysledky.csv']) {
    assert.equal((await call(server.url + path, { from: '127.0.0.41' })).status, 403, path);
  }
  const form = await call(server.url + 'ucitel', { from: '127.0.0.41' });
  assert.match(form.body, /name="pin"/);
  assert.doesNotMatch(form.body, /Adam/);
  for (let i = 0; i < 5; i++) {
    await call(server.url + 'ucitel/prihlaseni', { method: 'POST', body: 'pin=111111', from: '127.0.0.41' });
  }
  const guessed = await call(server.url + 'ucitel/prihlaseni', { method: 'POST', body: `pin=${pin}`, from: '127.0.0.41' });
  assert.equal(guessed.status, 429, 'no more tries from that address for a minute');

  // One device sending without pause is stopped; the others go on.
  let status = 200;
  let sent = 0;
  while (status === 200 && sent < 1000) {
    status = (await call(server.url + 'api/trida', { from: '127.0.0.42' })).status;
    sent++;
  }
  assert.equal(status, 429);
  assert.ok(sent > 100, `stopped after ${sent}`);
  assert.equal((await postReport(server, good, '127.0.0.43')).status, 200);
  assert.equal(server.log().includes(pin), false);
  await server.stop();
});

test('without --pin the server draws a PIN, prints and logs it nowhere, and the teacher\'s page shows it when asked', async () => {
  const server = await startServer(join(scratch, 'drawn'), 0, { withPin: false });
  const link = /^The teacher's page on this computer \(a link for one login\): (http:\/\/127\.0\.0\.1:\d+\/ucitel\?vstup=[0-9a-f]{32})$/m
      .exec(server.out())?.[1];
  assert.ok(link, server.out());
  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(link);
  assert.equal(new URL(teacher.url()).search, '', 'the token left the address bar');
  await teacher.locator('#show-pin').click();
  await teacher.locator('#pin').waitFor({ state: 'visible' });
  const drawn = await teacher.locator('#pin').textContent();
  assert.match(drawn, /^\d{6}$/);
  assert.equal(server.out().includes(drawn), false, server.out());
  assert.deepEqual((await table(server, drawn)).pupils, []);
  assert.equal(server.log().includes(drawn), false);
  await teacher.context().close();
  await server.stop();
});

test('a data folder the server cannot make: one line, status 1, nothing served', () => {
  let failure = null;
  try {
    execFileSync(args.server, ['--port', '0', '--data', join(args.replay, 'not-a-folder'), site], { stdio: 'pipe' });
  } catch (e) {
    failure = e;
  }
  assert.ok(failure, 'the server started');
  assert.equal(failure.status, 1);
  const lines = failure.stderr.toString().trimEnd().split('\n');
  assert.equal(lines.length, 1, failure.stderr.toString());
  assert.match(lines[0], /^souradnice-server: results database: cannot make /);
});

test('without a class server, or without a class code, nothing is sent', async () => {
  const data = join(scratch, 'none');
  const classServer = await startServer(data);
  const plain = await serve(site);
  for (const [what, url] of [['a plain web server', plain.url + '?clock=' + code],
                              ['no class code', classServer.url]]) {
    const page = await pupilPage(url);
    await drillKey(page, '2');
    assert.equal(await page.locator('#sheet .class-results').isVisible(), false, what);
    const keys = url.includes('clock') ? '2x' : null;
    if (keys) await checkPass(page, answersOf(keys), 'A');
    else {
      await page.fill('#sheet input[name="Ax"]', '1');
      await page.evaluate(() => { window.souradnice.waiting = false; });
      await page.click('#sheet .check');
      await page.click('#sheet .ask .yes');  // nine rows empty: asked first
      await page.waitForFunction(() => window.souradnice.waiting);
    }
    assert.match(await page.textContent('#sheet .score'), /^Správně \d+ z 10$/, what);
    await page.waitForTimeout(300);
    assert.equal(await waiting(page), 0, what);
    assert.deepEqual(page.requests.filter(u => u.includes('api/vysledky')), [], what);
    await page.context().close();
  }
  assert.deepEqual((await table(classServer)).pupils, []);
  await plain.close();
  await classServer.stop();
});
