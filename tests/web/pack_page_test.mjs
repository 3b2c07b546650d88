// web/build/pack-page.mjs on a small page of its own: the pack's two parts (the
// scripts before the first frame, then those marked data-after-first-frame),
// made smaller but doing what they did (comments gone, never a line of a
// template literal), what it refuses to pack, and the one-file page written
// in ASCII.
//
//   NODE_PATH=DIR node pack_page_test.mjs --pack FILE --loader FILE
//     DIR holds terser, which pack-page.mjs takes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { createContext, runInContext, runInNewContext } from 'node:vm';
import { gunzipSync } from 'node:zlib';

const { values: args } = parseArgs({ options: { pack: { type: 'string' }, loader: { type: 'string' } } });
assert.ok(args.pack && args.loader, 'usage: pack_page_test.mjs --pack FILE --loader FILE');

const scratch = mkdtempSync(join(tmpdir(), 'souradnice-pack-page-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

const scripts = {
  'first.js': '// the first script\nconst first = 1;\n  /* a comment */\nseen.push(first, \'Nápověda\'); // after code\n',
  'second.js': 'const text = `a template literal,\n// whose line is text\n`;\nseen.push(text, first + 1);\n',
  'later.js': '// only after the first frame\nseen.push(\'later\');\n',
};

const page = tags => '<!DOCTYPE html>\n<html lang="cs">\n<head>\n<meta charset="utf-8">\n' +
    '<title>Souřadnice</title>\n<style>\n  body { margin: 0; }\n</style>\n</head>\n<body>\n' +
    '<p title="Nápověda">Nápověda – ř</p>\n' + tags + '</body>\n</html>\n';

const tag = (name, later = false) => `<script src="${name}"${later ? ' data-after-first-frame' : ''}></script>\n`;

function site(name, tags, files = scripts) {
  const dir = join(scratch, name);
  mkdirSync(dir);
  for (const [file, code] of Object.entries(files)) writeFileSync(join(dir, file), code);
  writeFileSync(join(dir, 'index.html'), page(tags));
  return dir;
}

const pack = (...argv) => spawnSync(process.execPath, [args.pack, ...argv], { encoding: 'utf8' });

test('the served site: one pack in two parts, smaller, doing the same, and a loader naming every script', () => {
  const dir = site('site', tag('first.js') + tag('second.js') + tag('later.js', true));
  const run = pack('site', dir, args.loader);
  assert.equal(run.status, 0, run.stderr);
  const text = gunzipSync(readFileSync(join(dir, 'souradnice-scripts.gz'))).toString('utf8');
  const [now, later] = text.split('\x01');
  assert.equal(now.split('\0').length, 2);
  assert.equal(later.split('\0').length, 1);
  assert.doesNotMatch(text, /the first script|a comment|after code|only after/, 'no comments');
  assert.ok(text.length < Object.values(scripts).join('').length, 'smaller');
  assert.match(text, /^[\0-\x7f]*$/, 'ASCII');
  // Run in order in one global scope, as the loader runs them.
  const scope = createContext({ seen: [] });
  for (const code of [...now.split('\0'), ...later.split('\0')]) runInContext(code, scope);
  assert.deepEqual(scope.seen, [1, 'Nápověda', 'a template literal,\n// whose line is text\n', 2, 'later']);
  const html = readFileSync(join(dir, 'index.html'), 'utf8');
  assert.match(html, /<script data-scripts="first\.js second\.js later\.js">/);
  assert.doesNotMatch(html, /<script src=/);
  assert.doesNotMatch(html, /\/\/ /, 'the loader without its comments');
});

test('refused: a script for the first frame after a later one, and one that does not parse', () => {
  const late = pack('site', site('order', tag('later.js', true) + tag('first.js')), args.loader);
  assert.equal(late.status, 1);
  assert.match(late.stderr, /a script runs before the first frame after one marked data-after-first-frame/);
  const broken = pack('site', site('broken', tag('first.js'), { 'first.js': 'const s = (1;\n' }), args.loader);
  assert.equal(broken.status, 1);
  assert.match(broken.stderr, /first\.js: .*\(line 1, column \d+\)/);
});

test('the one-file page is ASCII: references in the markup, escapes in the loader', () => {
  const dir = site('one', '');
  const inlined = page('<script>\nconst first = 1;\n</script>\n<script data-after-first-frame>\nwindow.later = true;\n</script>\n');
  writeFileSync(join(dir, 'inlined.html'), inlined);
  writeFileSync(join(dir, 'module.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(join(dir, 'decoder.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(join(dir, 'loader.js'), "const said = 'Stránku se nepodařilo rozbalit';\n");
  const out = join(dir, 'out.html');
  const run = pack('one-file', join(dir, 'inlined.html'), join(dir, 'module.wasm'), join(dir, 'loader.js'),
      join(dir, 'decoder.wasm'), out);
  assert.equal(run.status, 0, run.stderr);
  const bytes = readFileSync(out);
  assert.ok(bytes.every(b => b < 0x80), 'only ASCII');
  const html = bytes.toString('ascii');
  assert.match(html, /<title>Sou&#345;adnice<\/title>/);
  assert.match(html, /<p title="N&#225;pov&#283;da">N&#225;pov&#283;da &#8211; &#345;<\/p>/);
  const loader = html.match(/<script data-decoder="[^"]*">\n([^<]*)<\/script>/)[1];
  assert.equal(runInNewContext(`${loader};said`), 'Stránku se nepodařilo rozbalit', 'the loader says it in escapes');
  assert.doesNotMatch(html, /const first/, 'the scripts are in the pack');

  writeFileSync(join(dir, 'styled.html'), inlined.replace('body { margin: 0; }', "body::after { content: 'ř'; }"));
  const styled = pack('one-file', join(dir, 'styled.html'), join(dir, 'module.wasm'), join(dir, 'loader.js'),
      join(dir, 'decoder.wasm'), out);
  assert.equal(styled.status, 1);
  assert.match(styled.stderr, /a style holds a character beyond ASCII/);
});
