// Makes the one-file page small and quick to start: the page's markup and
// styles stay as they are, for the browser to parse and lay out while the
// rest unpacks; its scripts (in their order) and its WebAssembly module are
// each gzipped and written in 85 printable characters per 4 bytes (a quarter
// more than the bytes, where base64 adds a third); the loader
// (single-file-loader.js) unpacks them with the browser's DecompressionStream
// and runs the scripts as the page would have.
//
//   node pack-page.mjs PAGE.html MODULE.wasm LOADER.js DECODER.wasm OUT.html
//
// PAGE.html is the page with every script written into it (inline-page.cmake);
// DECODER.wasm turns the characters back into bytes (base85-decoder.wat).
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [pagePath, modulePath, loaderPath, decoderPath, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node pack-page.mjs PAGE.html MODULE.wasm LOADER.js DECODER.wasm OUT.html');
  process.exit(2);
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

const packed = (id, bytes) => {
  const gzipped = gzipSync(bytes, { level: 9 });
  return `<script type="application/x-gzip-85" id="${id}" data-bytes="${gzipped.length}">` +
      `${encode(gzipped)}</script>\n`;
};

// Between two scripts in the packed text: no script holds it.
const separator = '\0';

const page = readFileSync(pagePath, 'utf8');
// The scripts that run (those without a type; one with a type, such as the
// print view's page, is text and stays where it is). Each stands after all
// of the markup, so running them once the page has been parsed changes nothing.
const running = /<script>([\s\S]*?)<\/script>\n?/g;
const scripts = [...page.matchAll(running)].map(found => found[1]);
if (!scripts.length) {
  console.error(`${pagePath}: no script to pack`);
  process.exit(1);
}
if (scripts.some(code => code.includes(separator))) {
  console.error(`${pagePath}: a script holds a NUL character`);
  process.exit(1);
}
const markup = page.replace(running, '');
const end = markup.lastIndexOf('</body>');
if (end < 0) {
  console.error(`${pagePath}: no </body>`);
  process.exit(1);
}
const loader = readFileSync(loaderPath, 'utf8').replaceAll('</script', '<\\/script');
writeFileSync(outPath, markup.slice(0, end) +
    packed('packed-module', readFileSync(modulePath)) +
    // A script element cannot hold "</script", so the page's scripts have
    // it written "<\/script" already, which means the same inside them.
    packed('packed-scripts', Buffer.from(scripts.join(separator), 'utf8')) +
    `<script data-decoder="${readFileSync(decoderPath).toString('base64')}">\n${loader}</script>\n` +
    markup.slice(end));
