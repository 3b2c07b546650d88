// The teacher's block: a class code gives every pupil the same reading
// passes. It checks the code, copies the page's link with it for the pupils,
// and opens the printable worksheets of that code. It sits in a container the
// page gives it and keeps its keys and clicks from the drill.
'use strict';

window.souradniceClassCode = container => {
  // Hours to 23, minutes and seconds to 59, two digits each, as --clock.
  const shape = /^([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d\d$/;
  container.innerHTML = `
    <h3>Pro učitele: kód třídy</h3>
    <p>Všichni žáci, kteří cvičení otevřou se stejným kódem, dostanou ve čtení
      souřadnic stejné body ve stejném pořadí.</p>
    <label>Kód (čas HH:MM:SS.CC) <input name="code" placeholder="08:15:30.25"
      autocomplete="off" spellcheck="false" size="11"></label>
    <label>Průchodů k tisku <input name="passes" type="number" min="1" max="50" value="3"></label>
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

  function checked() {
    const code = field('code').value.trim();
    if (!shape.test(code)) {
      message.textContent = `„${code}“ není kód třídy: napište čas ve tvaru HH:MM:SS.CC, ` +
          'např. 08:15:30.25.';
      field('link').value = '';
      return null;
    }
    message.textContent = '';
    // This very page (the served site's or the one file), with the code.
    const page = new URL(location.href);
    page.hash = '';
    page.search = '?clock=' + code;
    field('link').value = page.href;
    return code;
  }

  // The one-file page has no worksheets beside it; the served site and the
  // souradnice-worksheet program print them.
  if (document.documentElement.hasAttribute('data-single-file')) {
    field('print').hidden = true;
    field('passes').closest('label').hidden = true;
  }

  field('code').addEventListener('change', checked);
  field('copy').addEventListener('click', async () => {
    if (!checked()) return;
    // Selected first: where the clipboard is refused (or never answers),
    // Ctrl+C still copies it.
    field('link').select();
    message.textContent = 'Odkaz je označený: zkopírujte ho klávesami Ctrl+C.';
    try {
      await navigator.clipboard.writeText(field('link').value);
      message.textContent = 'Odkaz je zkopírovaný.';
    } catch {
      // The selection stays.
    }
  });
  field('print').addEventListener('click', () => {
    const code = checked();
    if (!code) return;
    const passes = Math.min(50, Math.max(1, Math.round(Number(field('passes').value) || 1)));
    const sheet = new URL('print.html', location.href);
    sheet.search = `?clock=${code}&passes=${passes}`;
    window.open(sheet.href, '_blank');
  });
};
