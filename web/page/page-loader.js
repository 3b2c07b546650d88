// Starts the page: its scripts, in the page's order, from one gzipped pack
// of them (pack-page.mjs), which the browser's own DecompressionStream
// unpacks (those marked data-after-first-frame, its second part, once the
// drill's first frame is on the screen), and its WebAssembly module,
// compiled as it arrives, gzipped too:
// a third of their bytes, from any server, one that compresses nothing
// included. Every instance of the module is made from the module compiled
// here.
//
// On the served site the pack is the file souradnice-scripts.gz and the
// module souradnice.wasm.gz; where they cannot be had or unpacked (no
// DecompressionStream, no such file, a server that took the gzip off on the
// way), the scripts' own files (this script's data-scripts names them) and
// the plain souradnice.wasm are loaded instead. (Not where the service
// worker serves the page, either: the pack through it is one file to hand
// over, the plain files several.)
//
// The one-file page carries both inside it, in 85 characters per 4 bytes,
// which a small WebAssembly decoder (base85-decoder.wat, in this script's
// data-decoder) turns back into bytes. Its print view makes its instance from
// the same compiled module, so opening it unpacks nothing more.
(() => {
  const loader = document.currentScript;
  const between = '\0';  // between two scripts in the pack
  const thenAfterFirstFrame = '\x01';  // between its two parts

  // Bytes go into the stream as a Response's body, which stays in the page
  // (a Blob's goes to the browser's blob store and is read back from it).
  const gunzip = (body, headers = {}) =>
    new Response(body.pipeThrough(new DecompressionStream('gzip')), { headers });

  const wasmType = { 'Content-Type': 'application/wasm' };

  // Once the module's own script has run, its factory takes the module
  // compiled here.
  function hook(compiled) {
    if (typeof window.createSouradnice === 'function' && !window.createSouradnice.fromCompiled) {
      window.createSouradnice = fromCompiled(window.createSouradnice, compiled);
    }
  }

  // Each script a script element of its own, as it stood in the page; one
  // added this way runs as it is added.
  function run(codes, compiled) {
    for (const code of codes) {
      const script = document.createElement('script');
      script.textContent = code;
      document.body.append(script);
      hook(compiled);
    }
  }

  // The pack's first part now, its second once the drill's first frame is
  // on the screen (at once if the page's script did not get that far).
  function runPack(text, compiled) {
    const [now, later] = text.split(thenAfterFirstFrame);
    run(now.split(between), compiled);
    if (!later) return;
    const page = window.souradnicePage;
    (page && page.shown ? page.shown : Promise.resolve())
        .then(() => run(later.split(between), compiled));
  }

  // Every factory call gets its instance from the compiled module.
  function fromCompiled(factory, compiled) {
    const made = (options = {}) => Promise.race([
      factory(Object.assign({}, options, {
        instantiateWasm(imports, receive) {
          compiled.then(module => WebAssembly.instantiate(module, imports)
              .then(instance => receive(instance, module)));
          return {};  // the exports come through receive
        },
      })),
      compiled.then(() => new Promise(() => {})),  // only its failure counts here
    ]);
    made.fromCompiled = true;
    return made;
  }

  if (!document.getElementById('packed-scripts')) {
    // The served site.
    const fetched = name => fetch(name, { credentials: 'same-origin' });
    const packs = typeof DecompressionStream === 'function';
    const compiled = (async () => {
      if (packs) {
        try {
          const packed = await fetched('souradnice.wasm.gz');
          if (packed.ok && packed.body) return await WebAssembly.compileStreaming(gunzip(packed.body, wasmType));
        } catch (error) {
          // The plain file below.
        }
      }
      const plain = await fetched('souradnice.wasm');
      if (!plain.ok) throw new Error(`souradnice.wasm: ${plain.status}`);
      try {
        return await WebAssembly.compileStreaming(plain.clone());
      } catch (error) {
        // Streaming wants the right type, which some servers do not send.
        return WebAssembly.compile(await plain.arrayBuffer());
      }
    })();
    // The scripts' own files, fetched at once and run in their order (the
    // module's own script first, whose factory is then taken over as it
    // ends); one that fails to come leaves the next to report what is missing.
    const plain = names => {
      for (const name of names) {
        const script = document.createElement('script');
        script.src = name;
        script.async = false;
        script.onload = () => hook(compiled);
        document.body.append(script);
      }
    };
    const names = loader.dataset.scripts.split(' ');
    if (!packs) {
      plain(names);
      return;
    }
    fetched('souradnice-scripts.gz')
        .then(response => (response.ok ? response.arrayBuffer() : Promise.reject()))
        // A server that takes the gzip off on the way (Content-Encoding) has
        // already unpacked it.
        .then(bytes => (new Uint8Array(bytes, 0, 2).join() === '31,139'
          ? gunzip(new Response(bytes).body).text() : new TextDecoder().decode(bytes)))
        .then(text => runPack(text, compiled), () => plain(names));
    return;
  }

  // The one-file page.
  function say(text) {
    // Instead of the page, which cannot run.
    document.documentElement.classList.add('scripted');
    document.body.replaceChildren();
    const line = document.createElement('p');
    line.style.cssText = 'margin: 0; padding: 2em; font: 18px/1.4 system-ui, sans-serif';
    line.textContent = text;
    document.body.append(line);
  }
  if (typeof DecompressionStream !== 'function') {
    // Carrying the page unpacked as well would double the file.
    say('Tento prohlížeč neumí rozbalit stránku Souřadnice uloženou v jednom souboru. ' +
        'Otevřete ji v novějším prohlížeči (Chrome nebo Edge 80, Firefox 113, Safari 16.4 ' +
        'a novější), nebo otevřete Souřadnice ze serveru školy.');
    return;
  }
  const decoder = new WebAssembly.Module(
      Uint8Array.from(atob(loader.dataset.decoder), c => c.charCodeAt(0)));

  // The gzip bytes of one packed element, which then leaves the page. The
  // text is ASCII, so the browser's own encoder copies it into the decoder's
  // memory a character a byte.
  function packed(id) {
    const element = document.getElementById(id);
    const text = element.textContent;
    element.remove();
    const memory = new WebAssembly.Memory({ initial: Math.ceil((text.length + 1) / 65536) });
    const { written } = new TextEncoder().encodeInto(text, new Uint8Array(memory.buffer));
    new WebAssembly.Instance(decoder, { page: { memory } }).exports.decode(written);
    return new Response(new Uint8Array(memory.buffer, 0, Number(element.dataset.bytes))).body;
  }

  const compiled = WebAssembly.compileStreaming(gunzip(packed('packed-module'), wasmType));
  gunzip(packed('packed-scripts')).text()
      .then(text => runPack(text, compiled))
      .catch(error => say(`Stránku se nepodařilo rozbalit: ${error}`));
})();
