// Makes the one-file page small: the whole page (markup, styles, scripts,
// the print view's page) and its WebAssembly module, each gzipped and written
// in 85 printable characters per 4 bytes (a quarter more than the bytes, where
// base64 adds a third), inside a short page whose loader (single-file-loader.js)
// unpacks them with the browser's DecompressionStream.
//
//   node pack-page.mjs PAGE.html MODULE.wasm LOADER.js OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [pagePath, modulePath, loaderPath, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node pack-page.mjs PAGE.html MODULE.wasm LOADER.js OUT.html');
  process.exit(2);
}

// Printable ASCII from '#' on without '<' (which could end or open an element
// inside a script element) and '\'; the loader keeps the same list.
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

const packed = (id, bytes) => {
  const gzipped = gzipSync(bytes, { level: 9 });
  return `<script type="application/x-gzip-85" id="${id}" data-bytes="${gzipped.length}">` +
      `${encode(gzipped)}</script>\n`;
};

const page = readFileSync(pagePath, 'utf8');
const head = page.slice(0, page.indexOf('<style>'));
// What the browser needs before anything is unpacked: the encoding, the
// viewport, the title; the loader moves the page's own head in afterwards.
const early = head.split('\n').filter(line => /^<(meta|title|link rel="icon")/.test(line));
const loader = readFileSync(loaderPath, 'utf8').replaceAll('</script', '<\\/script');
writeFileSync(outPath, [
  '<!DOCTYPE html>',
  '<html lang="cs" data-single-file>',
  '<head>',
  ...early,
  '<style>html, body { margin: 0; height: 100%; background: #000; color: #ccc; }</style>',
  '</head>',
  '<body>',
  packed('packed-page', Buffer.from(page, 'utf8')) +
  packed('packed-module', readFileSync(modulePath)) +
  `<script>\n${loader}</script>`,
  '</body>',
  '</html>',
  ''].join('\n'));
