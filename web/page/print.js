// Printable worksheets in the browser: print.html?clock=HH:MM:SS.CC&passes=N
// on a served site, or a window the one-file page opens and fills with the
// same page. The passes come from the drill itself in a WebAssembly module
// (the same C++ as souradnice-worksheet); this script only lays them out for
// the browser's print dialog. It never runs the drill interactively.
'use strict';

// Fills `view`, a window showing print.html's page, with the worksheets of
// the class code and count in `params` (the strings a link carries), from a
// module made by `createModule`.
window.souradnicePrintView = (view, params, createModule) => {
  const document = view.document;
  const status = document.getElementById('status');
  const sheets = document.getElementById('sheets');
  const printButton = document.getElementById('print');

  // What tests read; nothing here looks at it.
  const state = { ready: false, error: null, passes: 0, inks: [] };
  view.souradniceWorksheet = state;

  // The module wants a host; these pages never run the drill, so it stays idle.
  const idleHost = {
    present() {}, keyArrived: () => new Promise(() => {}),
    clock: () => 0, beep() {}, writeStdout() {}, restoreDisplay() {},
  };

  function element(tag, attributes = {}, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, attributes);
    e.append(...children);
    return e;
  }

  function fail(message) {
    state.error = message;
    status.textContent = message;
    status.classList.add('error');
  }

  function planeCanvas(indices, rows) {
    const canvas = element('canvas', { width: 640, height: rows });
    const context = canvas.getContext('2d', { alpha: false });
    const image = context.createImageData(640, rows);
    for (let i = 0; i < indices.length; i++) {
      const rgb = state.inks[indices[i]];
      image.data[4 * i] = rgb >> 16;
      image.data[4 * i + 1] = (rgb >> 8) & 255;
      image.data[4 * i + 2] = rgb & 255;
      image.data[4 * i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
    return canvas;
  }

  // What a sheet says, from the module's table (the PDF's texts): say(name,
  // ...values) fills each "%s" with the next value.
  const texts = new Map();
  function say(name, ...values) {
    return texts.get(name).split('%s').reduce((text, part, i) => text + values[i - 1] + part);
  }

  function passSheet(code, number, total, points, canvas) {
    const rows = [element('tr', {}, element('th', { textContent: say('point') }),
        element('th', { textContent: say('x') }), element('th', { textContent: say('y') }))];
    for (let i = 0; i < points; i++) {
      rows.push(element('tr', {}, element('td', { textContent: String.fromCharCode(65 + i) }),
          element('td'), element('td')));
    }
    return element('section', { className: 'sheet' },
        element('h1', {}, say('title'),
            element('span', { className: 'pass', textContent: say('pass_of', number, total) })),
        element('p', { className: 'who' },
            element('span', { textContent: say('class_code', code) }),
            element('span', { textContent: say('name') })),
        element('p', { className: 'task', textContent: say('task') }),
        canvas,
        element('table', {}, element('tbody', {}, ...rows)));
  }

  function answerSheet(code, answers) {
    const blocks = answers.map((lines, i) => element('div', { className: 'pass-answers' },
        element('h2', { textContent: say('pass', i + 1) }),
        element('ol', {}, ...lines.map(line => element('li', { textContent: line })))));
    return element('section', { className: 'sheet answers' },
        element('h1', { textContent: say('answer_key') }),
        element('p', { className: 'who', textContent: say('class_code', code) }),
        ...blocks);
  }

  function build(module) {
    const text = params.get('clock') || '';
    const bytes = new TextEncoder().encode(text);
    const scratch = module._malloc(bytes.length + 1);
    module.HEAPU8.set(bytes, scratch);
    const code = module._souradnice_class_code(scratch, bytes.length);
    module._free(scratch);
    if (code < 0) {
      fail(`Kód třídy „${text}“ není čas ve tvaru HH:MM:SS.CC (např. 08:15:30.25); ` +
          'pracovní listy nevznikly.');
      return;
    }
    const passText = params.get('passes') || '1';
    const maxPasses = module._souradnice_max_passes();
    const passes = /^\d{1,2}$/.test(passText) ? Number(passText) : 0;
    if (passes < 1 || passes > maxPasses) {
      fail(`Počet listů „${passText}“ musí být číslo od 1 do ${maxPasses}; ` +
          'pracovní listy nevznikly.');
      return;
    }
    for (let c = 0; c < 16; c++) state.inks.push(module._souradnice_ink(c));
    const table = module._souradnice_sheet_texts();
    for (const line of new TextDecoder().decode(
        module.HEAPU8.subarray(table, module.HEAPU8.indexOf(0, table))).split('\n')) {
      const tab = line.indexOf('\t');
      if (tab > 0) texts.set(line.slice(0, tab), line.slice(tab + 1));
    }
    const points = module._souradnice_worksheet_points();
    const answerBytes = module._souradnice_worksheet_answer_bytes();
    const rows = module._souradnice_worksheet_rows();
    const block = module._souradnice_worksheet(code, passes);
    if (!block) {
      fail('Pracovní listy se nepodařilo připravit.');
      return;
    }
    const planeBytes = 640 * rows;
    const passBytes = planeBytes + points * answerBytes;
    const answers = [];
    const decoder = new TextDecoder('ascii');
    for (let p = 0; p < passes; p++) {
      const at = block + p * passBytes;
      const indices = module.HEAPU8.slice(at, at + planeBytes);
      const lines = [];
      for (let i = 0; i < points; i++) {
        const from = at + planeBytes + answerBytes * i;
        const line = module.HEAPU8.subarray(from, from + answerBytes);
        lines.push(decoder.decode(line.subarray(0, line.indexOf(0) < 0 ? answerBytes : line.indexOf(0))));
      }
      answers.push(lines);
      sheets.append(passSheet(text, p + 1, passes, points, planeCanvas(indices, rows)));
    }
    module._free(block);
    sheets.append(answerSheet(text, answers));
    document.title = `Souřadnice: pracovní listy, kód třídy ${text}`;
    status.textContent = `Kód třídy ${text}: ${passes} ${passes === 1 ? 'list' :
        passes < 5 ? 'listy' : 'listů'} s body a klíč ke kontrole.`;
    printButton.disabled = false;
    printButton.hidden = false;
    state.passes = passes;
    state.ready = true;
  }

  printButton.addEventListener('click', () => view.print());
  createModule({ host: idleHost }).then(build,
      error => fail('Modul cvičení se nepodařilo načíst: ' + error));
};

// print.html itself, on a served site.
if (document.getElementById('sheets') && window.createSouradnicePrint) {
  window.souradnicePrintView(window, new URLSearchParams(location.search), window.createSouradnicePrint);
}
