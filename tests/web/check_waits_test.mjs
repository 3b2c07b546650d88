// web/build/check-waits.mjs, which picks what ASYNCIFY instruments in the browser
// modules and fails their build when something that can wait is left out,
// against a small module with the drill's ways to a wait: a virtual call to
// the host, a std::function body called inside a try (invoke_*), and direct
// calls; and with pointers to a function that waits kept in a table of the
// data and passed as an argument. Left out of the list one at a time, each
// function on a way to the wait must fail the check by name; a function that
// cannot wait must not be listed.
//
//   node check_waits_test.mjs --check FILE --emxx FILE
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

const { values: args } = parseArgs({ options: { check: { type: 'string' }, emxx: { type: 'string' } } });
assert.ok(args.check && args.emxx, 'usage: check_waits_test.mjs --check FILE --emxx FILE');

const scratch = mkdtempSync(join(tmpdir(), 'souradnice-check-waits-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

const source = join(scratch, 'waits.cpp');
writeFileSync(source, String.raw`
#include <emscripten.h>
#include <functional>
#include <string>

EM_ASYNC_JS(void, js_wait, (), { await null; });
EM_JS(void, js_note, (double value), {});

struct Host {
    virtual ~Host() = default;
    virtual void wait() = 0;
    virtual void note(double value) = 0;
};
struct PageHost final : Host {
    void wait() override { js_wait(); }
    void note(double value) override { js_note(value); }
};

__attribute__((noinline)) void idle(Host& host) { host.wait(); }
__attribute__((noinline)) void tally(Host& host, double value) { host.note(value); }
using Step = void (*)(Host&);
__attribute__((noinline)) void twice(Host& host) { idle(host); idle(host); }
Step steps[2] = {idle, twice};
__attribute__((noinline)) void step(Host& host, int i) { steps[i](host); }
__attribute__((noinline)) void call_with(Step f, Host& host) { f(host); }
__attribute__((noinline)) int guarded(Host& host, const std::function<void(Host&)>& body) {
    try {
        body(host);
    } catch (int status) {
        return status;
    }
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int run() {
    PageHost host;
    return guarded(host, [](Host& h) {
        tally(h, 1.5);
        idle(h);
        call_with(twice, h);
        std::string kept(40, 'x');
        idle(h);
        step(h, kept.size() == 40);
        if (kept.size() == 40) throw 3;
    });
}
`);

const env = { ...process.env, NODE_PATH: process.env.NODE_PATH ?? '/usr/share/nodejs' };
let links = 0;
// Links the module with the given ASYNCIFY options; the check's result on it.
function linkAndCheck(options, list = null) {
  const out = join(scratch, `link${++links}`);
  const linked = spawnSync(args.emxx, [source, '-o', `${out}.js`, '-Oz', '-fexceptions', '-sASYNCIFY',
    '--emit-symbol-map', '-sEXPORTED_FUNCTIONS=_run', ...options], { env, encoding: 'utf8' });
  assert.equal(linked.status, 0, linked.stderr);
  const checkArgs = list ? ['--list', list] : [];
  return spawnSync(process.execPath, [args.check, ...checkArgs, `${out}.wasm`, `${out}.js.symbols`, `${out}.js`],
    { encoding: 'utf8' });
}

const waysToTheWait = ['PageHost::wait()', 'idle(Host&)', 'guarded(Host&, std::__2::function<void (Host&)> const&)',
  'run', 'dynCall_vii', 'step(Host&, int)', 'call_with(void (*)(Host&), Host&)'];

test('the functions on every way to a wait are listed, and only those', () => {
  const list = join(scratch, 'all.txt');
  const all = linkAndCheck(['-sASYNCIFY_ONLY=dynCall_*'], list);
  assert.equal(all.status, 0, all.stderr);
  const listed = readFileSync(list, 'utf8').split('\n').filter(Boolean);
  for (const name of waysToTheWait) assert.ok(listed.includes(name), `${name} is not listed: ${listed.join(' | ')}`);
  assert.ok(listed.some(name => name.includes('run::$_0') && name.includes('operator()')),
    `the run's body is not listed: ${listed.join(' | ')}`);
  for (const never of ['tally(Host&, double)', 'PageHost::note(double)']) {
    assert.ok(!listed.includes(never), `${never} cannot wait but is listed`);
  }

  // Linked with that list, the module passes.
  const only = linkAndCheck([`-sASYNCIFY_ONLY=@${list}`]);
  assert.equal(only.status, 0, only.stderr);
  assert.match(only.stdout, /all instrumented/);

  // Each one left out fails the check, by name.
  for (const name of [...waysToTheWait, listed.find(n => n.includes('run::$_0') && n.includes('operator()'))]) {
    const without = join(scratch, 'without.txt');
    writeFileSync(without, listed.filter(n => n !== name).map(n => `${n}\n`).join(''));
    const result = linkAndCheck([`-sASYNCIFY_ONLY=@${without}`]);
    assert.equal(result.status, 1, `${name} left out, yet the check passed: ${result.stdout}`);
    assert.ok(result.stderr.includes(`  ${name}\n`), `${name} not named:\n${result.stderr}`);
  }
});

test('ignoring calls through pointers fails the check', () => {
  const result = linkAndCheck(['-sASYNCIFY_IGNORE_INDIRECT']);
  assert.equal(result.status, 1, result.stdout);
  assert.ok(result.stderr.includes('  idle(Host&)\n'), result.stderr);
});
