// Writes the teacher's pages (web/teacher/) into a C++ header for the
// classroom server, which serves them from memory:
//
//   node embed-teacher.mjs TEACHER_DIR OUT.h
//
// Each page's <link rel="stylesheet" href="teacher.css"> becomes the style
// itself (the pages allow inline styles and nothing else from outside); the
// login page is cut at its <!-- message --> mark, where the server puts its
// message; the script goes through terser as the page's own scripts do, so
// that one that does not parse fails the build.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

// Found through NODE_PATH (the build gives it the folder that holds terser).
const { minify } = createRequire(import.meta.url)('terser');

const fail = text => {
  console.error(`embed-teacher.mjs: ${text}`);
  process.exit(1);
};
const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node embed-teacher.mjs TEACHER_DIR OUT.h');
  process.exit(2);
}
const read = name => readFileSync(join(dir, name), 'utf8');

// Comments out, each run of white space one space, none beside punctuation.
const style = read('teacher.css').replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s+/g, ' ')
    .replace(/\s*([{};:,>])\s*/g, '$1').replace(/;}/g, '}').trim();
const link = '<link rel="stylesheet" href="teacher.css">';

function page(name) {
  const html = read(name);
  if (html.split(link).length !== 2) fail(`${name}: not one ${link}`);
  return html.replace(link, `<style>${style}</style>`);
}

const mark = '<!-- message -->';
const login = page('login.html').split(mark);
if (login.length !== 2) fail(`login.html: not one ${mark}`);

let script;
try {
  script = (await minify(read('teacher.js'), { format: { ascii_only: true, comments: false } })).code;
} catch (error) {
  fail(`teacher.js: ${error.message} (line ${error.line}, column ${error.col})`);
}

const delimiter = 'teacher_file';
const literal = (name, text) => {
  if (text.includes(`)${delimiter}"`)) fail(`${name} holds )${delimiter}"`);
  return `inline constexpr std::string_view ${name} = R"${delimiter}(${text})${delimiter}";\n`;
};
writeFileSync(out, '// Made by web/build/embed-teacher.mjs from web/teacher/; edit those.\n' +
    '#pragma once\n\n#include <string_view>\n\nnamespace souradnice::teacher::files {\n\n' +
    literal('login_before_message', login[0]) + literal('login_after_message', login[1]) +
    literal('teacher_page', page('teacher.html')) + literal('teacher_script', script) +
    '\n}  // namespace souradnice::teacher::files\n');
