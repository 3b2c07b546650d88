// The one-file page's loader. The file carries the page's markup as it is,
// and its scripts and WebAssembly module gzipped (pack-page.mjs); the
// browser's own DecompressionStream unpacks them. The module is compiled as
// it unpacks, once, and every instance of it (the drill's, the print view's)
// is made from that compiled module, so opening the print view unpacks
// nothing more.
(() => {
  // The packed text's decoder (base85-decoder.wat), which pack-page.mjs
  // gives this script as its data-decoder, in base64.
  const decoder = new WebAssembly.Module(
      Uint8Array.from(atob(document.currentScript.dataset.decoder), c => c.charCodeAt(0)));

  // The gzip bytes of one packed element, which then leaves the page. The
  // text is ASCII, so the browser's own encoder copies it into the decoder's
  // memory a character a byte.
  function packedBytes(id) {
    const element = document.getElementById(id);
    const text = element.textContent;
    element.remove();
    const memory = new WebAssembly.Memory({ initial: Math.ceil((text.length + 1) / 65536) });
    const { written } = new TextEncoder().encodeInto(text, new Uint8Array(memory.buffer));
    new WebAssembly.Instance(decoder, { page: { memory } }).exports.decode(written);
    return new Uint8Array(memory.buffer, 0, Number(element.dataset.bytes));
  }

  // Instead of the page, which cannot run.
  function say(text) {
    document.body.replaceChildren();
    const line = document.createElement('p');
    line.style.cssText = 'margin: 0; padding: 2em; font: 18px/1.4 system-ui, sans-serif';
    line.textContent = text;
    document.body.append(line);
  }

  if (typeof DecompressionStream !== 'function') {
    // Carrying the page unpacked as well would more than double the file.
    say('Tento prohlížeč neumí rozbalit stránku Souřadnice uloženou v jednom souboru. ' +
        'Otevřete ji v novějším prohlížeči (Chrome nebo Edge 80, Firefox 113, Safari 16.4 ' +
        'a novější), nebo otevřete Souřadnice ze serveru školy.');
    return;
  }
  const unpacked = (id, headers = {}) => new Response(
      new Blob([packedBytes(id)]).stream().pipeThrough(new DecompressionStream('gzip')), { headers });

  // Compiled as it unpacks.
  const compiled = WebAssembly.compileStreaming(
      unpacked('packed-module', { 'Content-Type': 'application/wasm' }));
  // Every factory call gets its instance from the compiled module.
  function fromCompiled(factory) {
    return (options = {}) => Promise.race([
      factory(Object.assign({}, options, {
        instantiateWasm(imports, receive) {
          compiled.then(module => WebAssembly.instantiate(module, imports)
              .then(instance => receive(instance, module)));
          return {};  // the exports come through receive
        },
      })),
      compiled.then(() => new Promise(() => {})),  // only its failure counts here
    ]);
  }

  // The page's scripts, in its order, each a script element of its own, as
  // they stood in the page (one added this way runs as it is added). The
  // module's own script comes first; its factory then takes the module
  // compiled above.
  unpacked('packed-scripts').text().then(text => {
    for (const code of text.split('\0')) {
      const script = document.createElement('script');
      script.textContent = code;
      document.body.append(script);
      if (typeof window.createSouradnice === 'function' && !window.createSouradnice.fromCompiled) {
        window.createSouradnice = fromCompiled(window.createSouradnice);
        window.createSouradnice.fromCompiled = true;
      }
    }
  }).catch(error => say(`Stránku se nepodařilo rozbalit: ${error}`));
})();
