// The teacher's block: a class code gives every pupil the same reading
// passes. It checks the code, copies the page's link with it for the pupils,
// and opens the printable worksheets of that code. It sits in a container the
// page gives it and keeps its keys and clicks from the drill.
'use strict';

// codes (souradnicePage.classCodes) check and write a code as the module,
// and so the desktop's --clock, reads it.
window.souradniceClassCode = (container, codes) => {
  container.innerHTML = `
    <h3>Pro učitele: kód třídy</h3>
    <p>Všichni žáci, kteří cvičení otevřou se stejným kódem, dostanou
      v určování souřadnic stejné body ve stejném pořadí.</p>
    <label>Kód (čas HH:MM:SS.CC) <input name="code" placeholder="08:15:30.25"
      autocomplete="off" spellcheck="false" size="11"></label>
    <label>Počet listů <input name="passes" type="number" min="1" value="3"></label>
    <label>Odkaz pro žáky <input name="link" readonly></label>
    <button type="button" name="copy">Kopírovat odkaz</button>
    <button type="button" name="print">Pracovní listy k tisku</button>
    <p class="message" role="alert"></p>`;
  // The message comes last: as it grows or shrinks, nothing above it moves
  // under the pointer.
  const field = name => container.querySelector(`[name="${name}"]`);
  const message = container.querySelector('.message');
  // Typing here is not typing into the drill, and a click here keeps the focus.
  for (const type of ['keydown', 'keyup', 'click']) {
    container.addEventListener(type, event => event.stopPropagation());
  }

  // A page opened from a file has no address a pupil's computer could open.
  const fromFile = location.protocol === 'file:';

  async function checked() {
    const text = field('code').value.trim();
    await codes.ready;
    const code = codes.check(text);
    if (code === null) {
      message.textContent = souradniceTexts.notAClassCode(text);
      field('link').value = '';
      return null;
    }
    message.textContent = '';
    // This very page with the code; from a file only what the pupils add to
    // the address of their own copy.
    const page = new URL(location.href);
    page.hash = '';
    page.search = '?clock=' + code;
    field('link').value = fromFile ? page.search : page.href;
    return code;
  }

  field('code').addEventListener('change', checked);
  // The page's own code, when it was opened with one: the teacher sees it
  // and its link at once.
  const given = new URLSearchParams(location.search).get('clock');
  if (given !== null) {
    codes.ready.then(() => {
      const code = codes.check(given);
      if (code === null) return;
      field('code').value = code;
      checked();
    });
  }
  field('copy').addEventListener('click', async () => {
    const code = await checked();
    if (!code) return;
    if (fromFile) {
      message.textContent = souradniceTexts.linkFromFile(code);
      return;
    }
    // Selected first: where the clipboard is refused (or never answers),
    // Ctrl+C still copies it.
    field('link').select();
    message.textContent = souradniceTexts.linkSelected;
    try {
      await navigator.clipboard.writeText(field('link').value);
      message.textContent = souradniceTexts.linkCopied;
    } catch {
      // The selection stays.
    }
  });
  codes.ready.then(() => { field('passes').max = codes.maxPasses(); });
  field('print').addEventListener('click', async () => {
    const code = await checked();
    if (!code) return;
    const passes = Math.min(codes.maxPasses(), Math.max(1, Math.round(Number(field('passes').value) || 1)));
    const query = `?clock=${code}&passes=${passes}`;
    const blocked = () => {
      message.textContent = souradniceTexts.windowBlocked;
    };
    const printPage = document.getElementById('print-page');
    if (!printPage) {
      const sheet = new URL('print.html', location.href);
      sheet.search = query;
      if (!window.open(sheet.href, '_blank')) blocked();
      return;
    }
    // The one-file page carries the print view's page as text and its
    // module's entries in its own module: a new window gets the page, and
    // the worksheets come from here.
    const view = window.open('', '_blank');
    if (!view) {
      blocked();
      return;
    }
    view.document.open();
    view.document.write(printPage.textContent);
    view.document.close();
    window.souradnicePrintView(view, new URLSearchParams(query), window.createSouradnice);
  });
};
