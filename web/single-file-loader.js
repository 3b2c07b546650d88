// The one-file page's loader. The file carries its page and its WebAssembly
// module gzipped (pack-page.mjs); the browser's own DecompressionStream
// unpacks them. The module is compiled once, and every instance of it (the
// drill's, the print view's) is made from that compiled module, so opening
// the print view unpacks nothing more.
(() => {
  const alphabet = [...Array(92).keys()].map(i => String.fromCharCode(0x23 + i))
      .filter(c => c !== '<' && c !== '\\').slice(0, 85).join('');
  const digit = new Uint8Array(128);
  for (let i = 0; i < alphabet.length; i++) digit[alphabet.charCodeAt(i)] = i;

  // The gzip bytes of one packed element, which then leaves the page.
  function packedBytes(id) {
    const element = document.getElementById(id);
    const text = element.textContent;
    const bytes = new Uint8Array(text.length / 5 * 4);
    const view = new DataView(bytes.buffer);
    for (let at = 0, out = 0; at < text.length; at += 5, out += 4) {
      let value = 0;
      for (let k = 0; k < 5; k++) value = value * 85 + digit[text.charCodeAt(at + k)];
      view.setUint32(out, value);
    }
    element.remove();
    return bytes.subarray(0, Number(element.dataset.bytes));
  }

  function say(text) {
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
  const unpacked = id => new Response(
      new Blob([packedBytes(id)]).stream().pipeThrough(new DecompressionStream('gzip')));

  const moduleResponse = unpacked('packed-module');
  const compiled = moduleResponse.arrayBuffer().then(bytes => WebAssembly.compile(bytes));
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

  // A script moved from the parsed page would never run, so each is made anew,
  // in the page's order; one added this way runs as it is added.
  function place(node, into) {
    if (node.nodeName !== 'SCRIPT') {
      into.append(document.adoptNode(node));
      return;
    }
    const script = document.createElement('script');
    for (const { name, value } of node.attributes) script.setAttribute(name, value);
    script.textContent = node.textContent;
    into.append(script);
    if (typeof window.createSouradnice === 'function' && !window.createSouradnice.fromCompiled) {
      window.createSouradnice = fromCompiled(window.createSouradnice);
      window.createSouradnice.fromCompiled = true;
    }
  }

  unpacked('packed-page').text().then(html => {
    const page = new DOMParser().parseFromString(html, 'text/html');
    for (const node of [...page.head.children]) {
      if (node.nodeName !== 'META' && node.nodeName !== 'TITLE') place(node, document.head);
    }
    for (const node of [...page.body.childNodes]) place(node, document.body);
  }).catch(error => say(`Stránku se nepodařilo rozbalit: ${error}`));
})();
