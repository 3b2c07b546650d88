// The teacher's side against a hostile page and a year of results, from
// outside: the real server over a real database file, the teacher's page in
// headless Chromium. A page under another name that resolves to the server
// (DNS rebinding) reads nothing of the class; the PIN comes from a file or
// the environment and never shows in the announcement or the log; a file of
// 130,000 passes still makes the teacher's table, and a poll that finds
// nothing new is a 304.
//
//   node teacher_login_test.mjs --server FILE --web DIR
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { launchChromium } from '../web/static_server.mjs';
import { runServer } from '../server/run_server.mjs';

const { values: args } = parseArgs({ options: { server: { type: 'string' }, web: { type: 'string' } } });
assert.ok(args.server && args.web, 'usage: teacher_login_test.mjs --server FILE --web DIR');

const scratch = mkdtempSync(join(tmpdir(), 'souradnice-teacher-'));
const site = join(args.web, 'site');
let browser;
// Every server started, killed at the end should a test fail before its stop.
const started = [];
const start = async options => {
  const server = await runServer(args.server, options);
  started.push(server);
  return server;
};

before(async () => {
  // evil.test is a name of the attacker's that resolves to this server.
  browser = await launchChromium(['--host-resolver-rules=MAP evil.test 127.0.0.1']);
});
after(async () => {
  for (const server of started) await server.kill();
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

function call(url, { method = 'GET', body, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const r = request(url, { method, headers, agent: false }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks).toString() }));
    });
    r.on('error', reject);
    r.end(body);
  });
}

const loginLink = server =>
  /^The teacher's page on this computer \(a link for one login\): (\S+)$/m.exec(server.out())?.[1];

async function logIn(server, pin) {
  const login = await call(server.url + 'ucitel/prihlaseni', {
    method: 'POST', body: `pin=${pin}`, headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  return login.status === 303 ? login.headers['set-cookie'][0].split(';')[0] : null;
}

test('a page under another name that resolves to the server reads and posts nothing of the class', async () => {
  const server = await start(['--port', '0', '--data', join(scratch, 'rebinding'), site]);
  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(loginLink(server));
  // The attacker's page: the site's own files are anyone's, the class is not.
  const evil = await (await browser.newContext()).newPage();
  await evil.goto(`http://evil.test:${server.port}/index.html`);
  const answers = await evil.evaluate(async () => {
    const status = async (path, options) => (await fetch(path, options)).status;
    return {
      trida: await status('/api/trida'),
      vysledky: await status('/api/vysledky', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' }),
      ucitel: await status('/ucitel'),
      data: await status('/ucitel/data'),
      login: await status('/ucitel/prihlaseni', { method: 'POST', body: 'pin=000000' }),
    };
  });
  assert.deepEqual(answers, { trida: 421, vysledky: 421, ucitel: 421, data: 421, login: 421 });
  // The teacher's own page, meanwhile, shows her table.
  await teacher.locator('#code').filter({ hasText: /\d\d:\d\d/ }).waitFor();
  await teacher.context().close();
  await evil.context().close();
  await server.stop();
});

test('the PIN from a file or the environment is never shown, and --pin warns that ps shows it', async () => {
  const pinFile = join(scratch, 'pin');
  writeFileSync(pinFile, '73519046\n', { mode: 0o600 });
  const cases = [
    ['--pin-file', ['--pin-file', pinFile], {}, '73519046'],
    ['SOURADNICE_PIN', [], { SOURADNICE_PIN: '640213' }, '640213'],
  ];
  for (const [how, options, env, pin] of cases) {
    Object.assign(process.env, env);
    const server = await start(['--port', '0', ...options, '--data', join(scratch, how), site]);
    for (const key of Object.keys(env)) delete process.env[key];
    assert.ok(await logIn(server, pin), how);
    assert.equal(await logIn(server, '11111111'), null, how);
    assert.equal(server.out().includes(pin), false, how);
    assert.equal(server.log().includes(pin), false, how);
    assert.equal(server.log().includes('ps'), false, `${how}: no warning`);
    await server.stop();
  }
  const given = await start(['--port', '0', '--pin', '482193', '--data', join(scratch, 'given'), site]);
  assert.match(given.log(), /--pin: .*\(ps\)/);
  await given.stop();
  for (const [options, said] of [[['--pin-file', join(scratch, 'none')], /cannot read it/],
                                 [['--pin-file', pinFile, '--pin', '482193'], /not both/]]) {
    let failure = null;
    try {
      execFileSync(args.server, ['--port', '0', ...options, site], { stdio: 'pipe', env: { ...process.env, LANGUAGE: 'en' } });
    } catch (e) {
      failure = e;
    }
    assert.equal(failure?.status, 2, String(options));
    assert.match(failure.stderr.toString(), said);
  }
});

test('a file of 130,000 passes still makes the teacher\'s table, and a poll that finds nothing new is a 304', async () => {
  const data = join(scratch, 'year');
  const first = await start(['--port', '0', '--data', data, site]);
  const { code } = JSON.parse((await call(first.url + 'api/trida')).body);
  await first.stop();
  // A school year of passes in the lesson, written as another program
  // would: 30 pupils, the passes 1 to 50 again and again.
  execFileSync('python3', ['-c', `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("""WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 129999)
  INSERT INTO passes(id, report, device, name, class_code, pass, seconds, lesson)
  SELECT i + 1, 'report-' || i, 'device-' || (i % 30) || '-0000', 'Žák ' || (i % 30), ?, 1 + i % 50, 60,
         (SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'lesson') FROM n""",
  (sys.argv[2],))
db.execute("""INSERT INTO answers(pass_id, letter, x, y, right_x, right_y)
  SELECT p.id, l.letter, '1', '2', 1, 2 FROM passes p,
  (SELECT 'A' AS letter UNION SELECT 'B' UNION SELECT 'C' UNION SELECT 'D' UNION SELECT 'E'
   UNION SELECT 'F' UNION SELECT 'G' UNION SELECT 'H' UNION SELECT 'I' UNION SELECT 'J') l""")
db.commit()
`, join(data, 'vysledky.sqlite'), code]);
  const server = await start(['--port', '0', '--data', data, site]);
  const teacher = await (await browser.newContext()).newPage();
  await teacher.goto(loginLink(server));
  await teacher.locator('#results tbody tr').nth(29).waitFor({ timeout: 60000 });
  assert.equal(await teacher.locator('#results tbody tr').count(), 30);
  // Žák, the 50 passes, the mistakes.
  assert.equal(await teacher.locator('#results thead th').count(), 52);
  assert.equal(await teacher.locator('#message').textContent(), '');
  // The next polls find nothing new: 304s, the table stays.
  const polls = () => server.log().split('\n').filter(line => line.includes('/ucitel/data') && line.includes(' 304 '));
  for (let tries = 0; polls().length < 2 && tries < 100; tries++) await new Promise(r => setTimeout(r, 100));
  assert.ok(polls().length >= 2, server.log().slice(-2000));
  assert.equal(await teacher.locator('#results tbody tr').count(), 30);
  await teacher.context().close();
  await server.stop();
});
