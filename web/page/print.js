// Printable worksheets in the browser: print.html?clock=HH:MM:SS.CC&passes=N
// on a served site, or a window the one-file page opens and fills with the
// same page. The passes come from the drill itself in a WebAssembly module
// (the same C++ as souradnice-worksheet), through its wrapper
// (souradnice-module.js); this script only lays them out for the browser's
// print dialog. It never runs the drill interactively.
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
  let texts = new Map();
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
    const code = module.classCode(text);
    if (code === null) {
      fail(souradniceTexts.noSheets(souradniceTexts.notAClassCode(text)));
      return;
    }
    const passText = params.get('passes') || '1';
    const maxPasses = module.maxPasses();
    const passes = /^\d{1,2}$/.test(passText) ? Number(passText) : 0;
    if (passes < 1 || passes > maxPasses) {
      fail(souradniceTexts.noSheets(souradniceTexts.notAPassCount(passText, maxPasses)));
      return;
    }
    state.inks.push(...module.inks());
    texts = module.sheetTexts();
    const sheet = module.worksheet(code.number, passes);
    if (!sheet) {
      fail(souradniceTexts.sheetsFailed);
      return;
    }
    const answers = sheet.passes.map(pass => pass.answers);
    sheet.passes.forEach((pass, p) =>
      sheets.append(passSheet(text, p + 1, passes, sheet.points, planeCanvas(pass.plane, sheet.rows))));
    sheets.append(answerSheet(text, answers));
    document.title = souradniceTexts.sheetsTitle(text);
    status.textContent = souradniceTexts.sheetsReady(text, passes);
    printButton.disabled = false;
    printButton.hidden = false;
    state.passes = passes;
    state.ready = true;
  }

  printButton.addEventListener('click', () => view.print());
  souradniceModule.open(createModule).then(build,
      error => fail(souradniceTexts.moduleFailed(error)));
};

// print.html itself, on a served site.
if (document.getElementById('sheets') && window.createSouradnicePrint) {
  window.souradnicePrintView(window, new URLSearchParams(location.search), window.createSouradnicePrint);
}
