// Packs the page's scripts (in their order, each whole) into one gzipped
// pack that its loader (page-loader.js) unpacks with the browser's
// DecompressionStream, so that a server that compresses nothing still sends
// a third of their bytes, and makes the one-file page.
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
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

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

// Between two scripts in the pack: no script holds it.
const separator = '\0';
function pack(scripts, where) {
  if (!scripts.length) fail(`${where}: no script to pack`);
  if (scripts.some(code => code.includes(separator))) fail(`${where}: a script holds a NUL character`);
  return gzip(Buffer.from(scripts.join(separator), 'utf8'));
}

// The loader goes into every page, its comment lines stay in its source.
// Inside a script element only "</script" would end it early.
const loaderElement = (loaderPath, attributes) => {
  const code = readFileSync(loaderPath, 'utf8').split('\n').filter(line => !/^\s*\/\//.test(line)).join('\n');
  return `<script ${attributes}>\n${code.replaceAll('</script', '<\\/script')}</script>\n`;
};

if (mode === 'site') {
  const [site, loaderPath] = paths;
  const pagePath = join(site, 'index.html');
  const page = readFileSync(pagePath, 'utf8');
  const tags = /<script src="([^"]+)"><\/script>\n/g;
  const names = [...page.matchAll(tags)].map(found => found[1]);
  writeFileSync(join(site, 'souradnice-scripts.gz'),
      pack(names.map(name => readFileSync(join(site, name), 'utf8')), pagePath));
  const first = page.search(tags);
  const preload = '<link rel="preload" href="souradnice-scripts.gz" as="fetch" crossorigin>\n';
  const head = page.indexOf('<style>');
  if (head < 0 || head > first) fail(`${pagePath}: no <style> in the head`);
  writeFileSync(pagePath, page.slice(0, head) + preload + page.slice(head, first) +
      loaderElement(loaderPath, `data-scripts="${names.join(' ')}"`) +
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
const running = /<script>([\s\S]*?)<\/script>\n?/g;
const markup = page.replace(running, '');
const end = markup.lastIndexOf('</body>');
if (end < 0) fail(`${pagePath}: no </body>`);
writeFileSync(outPath, markup.slice(0, end) +
    packed('packed-module', gzip(readFileSync(modulePath))) +
    packed('packed-scripts', pack([...page.matchAll(running)].map(found => found[1]), pagePath)) +
    loaderElement(loaderPath, `data-decoder="${readFileSync(decoderPath).toString('base64')}"`) +
    markup.slice(end));
