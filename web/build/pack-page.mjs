// Packs the page's scripts (in their order) into one gzipped
// pack that its loader (page-loader.js) unpacks with the browser's
// DecompressionStream, so that a server that compresses nothing still sends
// a third of their bytes, and makes the one-file page. The scripts marked
// data-after-first-frame (what stands beside the drill, none of it seen at
// the menu) are the pack's second part, which the loader runs once the
// drill's first frame is on the screen. The scripts in the pack and the
// loader go through terser: without their comments and with short local
// names, the browser has less to unpack and to parse; the files keep them as
// written.
//
//   node pack-page.mjs site SITE LOADER.js
//     SITE/index.html's <script src> elements become the loader, which names
//     them; their pack is SITE/souradnice-scripts.gz.
//   node pack-page.mjs one-file PAGE.html MODULE.wasm LOADER.js DECODER.wasm OUT.html
//     PAGE.html, the page with every script written into it
//     (inline-page.cmake), keeps its markup and styles as they are, for the
//     browser to parse and lay out while the rest unpacks; its scripts and
//     the WebAssembly module are packed inside it, each in 85 printable
//     characters per 4 bytes (a quarter more than the bytes, where base64
//     adds a third), which DECODER.wasm (base85-decoder.wat) turns back.
//     The file is ASCII (its other characters written as character
//     references, in its scripts as \u escapes), which the browser decodes
//     quicker than a page with a few Czech letters.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

// Found through NODE_PATH (the build gives it the folder that holds terser).
const { minify } = createRequire(import.meta.url)('terser');

const usage = () => {
  console.error('usage: node pack-page.mjs site SITE LOADER.js\n' +
      '       node pack-page.mjs one-file PAGE.html MODULE.wasm LOADER.js DECODER.wasm OUT.html');
  process.exit(2);
};
const fail = text => {
  console.error(`pack-page.mjs: ${text}`);
  process.exit(1);
};
const [mode, ...paths] = process.argv.slice(2);
if (!((mode === 'site' && paths.length === 2) || (mode === 'one-file' && paths.length === 5))) usage();

// No name and no time inside: the same scripts give the same bytes.
const gzip = bytes => gzipSync(bytes, { level: 9 });

// Between two scripts in the pack, and between its two parts: no script
// holds either.
const between = '\0';
const thenAfterFirstFrame = '\x01';

// The script as terser makes it smaller: a classic script's own names at its
// top level stay (the page's scripts share them), and every character beyond
// ASCII is written as an escape. One that does not parse fails the build.
async function smaller(code, where) {
  try {
    return (await minify(code, { format: { ascii_only: true, comments: false } })).code;
  } catch (error) {
    return fail(`${where}: ${error.message} (line ${error.line}, column ${error.col})`);
  }
}

// scripts: [{ code, where, later }] in the page's order, the later ones last.
async function pack(scripts, where) {
  if (!scripts.some(script => !script.later)) fail(`${where}: no script to run before the first frame`);
  if (scripts.some((script, i) => !script.later && i > 0 && scripts[i - 1].later)) {
    fail(`${where}: a script runs before the first frame after one marked data-after-first-frame`);
  }
  for (const { code, where: from } of scripts) {
    if (code.includes(between) || code.includes(thenAfterFirstFrame)) fail(`${from}: holds a \\0 or \\x01 character`);
  }
  const part = async later => (await Promise.all(scripts.filter(script => script.later === later)
      .map(script => smaller(script.code, script.where)))).join(between);
  return gzip(Buffer.from(await part(false) + thenAfterFirstFrame + await part(true), 'utf8'));
}

// The loader goes into every page, its comments stay in its source.
// Inside a script element only "</script" would end it early.
const loaderElement = async (loaderPath, attributes) => {
  const code = await smaller(readFileSync(loaderPath, 'utf8'), loaderPath);
  return `<script ${attributes}>\n${code.replaceAll('</script', '<\\/script')}</script>\n`;
};

if (mode === 'site') {
  const [site, loaderPath] = paths;
  const pagePath = join(site, 'index.html');
  const page = readFileSync(pagePath, 'utf8');
  const tags = /<script src="([^"]+)"( data-after-first-frame)?><\/script>\n/g;
  const found = [...page.matchAll(tags)];
  const names = found.map(tag => tag[1]);
  writeFileSync(join(site, 'souradnice-scripts.gz'), await pack(found.map(([, name, later]) => (
    { code: readFileSync(join(site, name), 'utf8'), where: join(site, name), later: Boolean(later) })), pagePath));
  const first = page.search(tags);
  const preload = '<link rel="preload" href="souradnice-scripts.gz" as="fetch" crossorigin>\n';
  const head = page.indexOf('<style>');
  if (head < 0 || head > first) fail(`${pagePath}: no <style> in the head`);
  writeFileSync(pagePath, page.slice(0, head) + preload + page.slice(head, first) +
      await loaderElement(loaderPath, `data-scripts="${names.join(' ')}"`) +
      page.slice(first).replace(tags, ''));
  process.exit(0);
}

// Printable ASCII from '#' on without '<' (which could end or open an element
// inside a script element) and '\'; the decoder knows the same list.
const alphabet = [...Array(92).keys()].map(i => String.fromCharCode(0x23 + i))
    .filter(c => c !== '<' && c !== '\\').slice(0, 85).join('');

function encode(bytes) {
  const padded = new Uint8Array(Math.ceil(bytes.length / 4) * 4);
  padded.set(bytes);
  const view = new DataView(padded.buffer);
  const out = [];
  for (let at = 0; at < padded.length; at += 4) {
    let value = view.getUint32(at);
    const group = new Array(5);
    for (let k = 4; k >= 0; k--) {
      group[k] = alphabet[value % 85];
      value = Math.floor(value / 85);
    }
    out.push(group.join(''));
  }
  return out.join('');
}

const [pagePath, modulePath, loaderPath, decoderPath, outPath] = paths;
const packed = (id, gzipped) =>
  `<script type="application/x-gzip-85" id="${id}" data-bytes="${gzipped.length}">` +
      `${encode(gzipped)}</script>\n`;

const page = readFileSync(pagePath, 'utf8');
// The scripts that run (those without a type; one with a type, such as the
// print view's page, is text and stays where it is). Each stands after all
// of the markup, so running them once the page has been parsed changes nothing.
// A script element cannot hold "</script", so the page's scripts have it
// written "<\/script" already, which means the same inside them.
const running = /<script( data-after-first-frame)?>([\s\S]*?)<\/script>\n?/g;
const markup = page.replace(running, '');
const end = markup.lastIndexOf('</body>');
if (end < 0) fail(`${pagePath}: no </body>`);
const scripts = [...page.matchAll(running)].map(([, later, code], i) =>
  ({ code, where: `${pagePath}, script ${i + 1}`, later: Boolean(later) }));

// Markup as ASCII: a character reference means the same character in text,
// in an attribute and in the print view's page (parsed as a page when its
// window opens); inside a style it would not.
const nonAscii = /[^\0-\x7f]/gu;
for (const style of markup.matchAll(/<style>([\s\S]*?)<\/style>/g)) {
  if (/[^\0-\x7f]/u.test(style[1])) fail(`${pagePath}: a style holds a character beyond ASCII`);
}
const asciiMarkup = text => text.replace(nonAscii, c => `&#${c.codePointAt(0)};`);

writeFileSync(outPath, asciiMarkup(markup.slice(0, end)) +
    packed('packed-module', gzip(readFileSync(modulePath))) +
    packed('packed-scripts', await pack(scripts, pagePath)) +
    await loaderElement(loaderPath, `data-decoder="${readFileSync(decoderPath).toString('base64')}"`) +
    asciiMarkup(markup.slice(end)));
