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
    <label class="sheets">Počet listů <input name="passes" type="number" min="1" value="3"></label>
    <label>Odkaz pro žáky <input name="link" readonly></label>
    <button type="button" name="copy">Kopírovat odkaz</button>
    <button type="button" name="print" class="sheets">Pracovní listy k tisku</button>
    <p class="server-note" hidden></p>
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

  // From a class server the worksheets with their answer key are the
  // teacher's (printed from the teacher's page, behind the PIN), and the
  // pupils' link names the address the server says they reach it at (the
  // teacher's own browser may stand at this computer's loopback address).
  // The server is asked once the block is in view; until it has answered,
  // a served page offers no worksheets.
  const served = location.protocol === 'http:' || location.protocol === 'https:';
  const sheetControls = container.querySelectorAll('.sheets');
  const serverNote = container.querySelector('.server-note');
  for (const control of sheetControls) control.hidden = served;
  let pupilsPage = null;  // where the server says the pupils reach the page
  async function askServer() {
    let info = null;
    let answered = false;
    try {
      const response = await fetch('api/trida', { cache: 'no-store' });
      answered = true;
      info = response.ok ? await response.json() : null;
    } catch {
      // No answer: no worksheets offered, as it may be a class server.
    }
    if (info?.server === 'souradnice') {
      serverNote.textContent = souradniceTexts.keyOnTeachersPage(new URL('/ucitel', location.href).href);
      serverNote.hidden = false;
      if (Array.isArray(info.addresses)) pupilsPage = info.addresses[0] ?? null;
      if (field('code').value.trim()) await checked();
      if (Array.isArray(info.addresses) && !pupilsPage) message.textContent = souradniceTexts.onlyThisComputer;
    } else if (answered) {
      for (const control of sheetControls) control.hidden = false;
    }
  }
  if (served) {
    const inView = new IntersectionObserver(entries => {
      if (!entries.some(entry => entry.isIntersecting)) return;
      inView.disconnect();
      askServer();
    });
    inView.observe(container);
  }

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
    // This very page with the code (at the address the pupils reach, where
    // the server names one); from a file only what the pupils add to the
    // address of their own copy.
    const page = new URL(pupilsPage ?? location.href);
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
