// The pupil's answer sheet beside the reading exercise: ten rows, x and y,
// typed with the keyboard or the page's own keys while a field has focus (the
// drill gets no key then). When the pupil asks for the answers, each row is
// marked against the drill's own points, read from the module; the next pass
// starts a fresh sheet. Filling it in is optional: an empty sheet is not
// marked, and any key to the drill shows the answers as it always has. Once
// something is written, only the sheet's button checks it (asking first
// while rows are empty): a key meant for the sheet that lands on the drill
// goes to the sheet instead. It shows only while the drill is in a reading
// pass, and hands each marked pass to whoever listens (the class's results).
'use strict';

window.souradniceAnswerSheet = (container, drill) => {
  container.innerHTML = `
    <h2>Zápis souřadnic</h2>
    <div class="rows" role="group" aria-label="Body"></div>
    <div class="end">
      <p class="score" aria-live="polite"></p>
      <p class="sent" aria-live="polite"></p>
      <button type="button" class="check">Zkontrolovat</button>
    </div>
    <div class="ask" role="alertdialog" aria-labelledby="sheet-ask" hidden>
      <p id="sheet-ask"></p>
      <div><button type="button" class="yes">Ano</button><button type="button" class="no">Ne</button></div>
    </div>`;
  const rowsBox = container.querySelector('.rows');
  const score = container.querySelector('.score');
  const sentLine = container.querySelector('.sent');
  const check = container.querySelector('.check');
  const end = container.querySelector('.end');
  const ask = container.querySelector('.ask');
  const question = ask.querySelector('p');
  const yes = ask.querySelector('.yes');
  const no = ask.querySelector('.no');
  const listeners = [];
  let pass = null;   // the pass on the sheet: its points, rows, start, whether marked
  // Passes begun in this run of the drill: its number within the class code,
  // as every run starts from the code's first pass.
  let passes = 0;
  let run = null;
  let lastField = null;  // where the pupil last wrote on this sheet

  // Typing here is not typing into the drill, and a click here keeps the focus.
  for (const type of ['keydown', 'keyup', 'click']) {
    container.addEventListener(type, event => event.stopPropagation());
  }

  const fields = () => [...rowsBox.querySelectorAll('input')];
  const focused = () => (rowsBox.contains(document.activeElement) &&
      document.activeElement.tagName === 'INPUT' ? document.activeElement : null);

  // A whole number as the sheet takes it: an optional minus, one or two digits.
  function tidy(input) {
    let text = input.value.replace(/[−–]/g, '-').replace(/[^0-9-]/g, '');
    text = text.slice(0, 1) + text.slice(1).replace(/-/g, '');
    input.value = text.slice(0, text.startsWith('-') ? 3 : 2);
  }

  const filled = () => fields().some(input => input.value !== '');
  // Rows with a coordinate missing.
  const missing = () => [...rowsBox.querySelectorAll('.row')]
      .filter(row => [...row.querySelectorAll('input')].some(input => input.value === '')).length;
  // Being filled in: the drill's keys would end the pass the pupil is still on.
  const filling = () => pass !== null && !pass.marked && !container.hidden && filled();
  const asking = () => !ask.hidden;
  const firstEmpty = () => fields().find(input => input.value === '') ?? null;

  function next(input) {
    const all = fields();
    const after = all[all.indexOf(input) + 1];
    if (after) after.focus();
    else check.focus();
  }

  function fresh(points, key) {
    passes++;
    pass = { key, points, number: passes, startedAt: performance.now(), marked: false };
    rowsBox.textContent = '';
    score.textContent = '';
    sentLine.textContent = '';
    lastField = null;
    endAsking();
    container.classList.remove('marked');
    for (const p of points) {
      const row = document.createElement('div');
      row.className = 'row';
      const letter = document.createElement('span');
      letter.className = 'letter';
      letter.textContent = p.letter;
      row.append(letter);
      for (const axis of ['x', 'y']) {
        const input = document.createElement('input');
        input.name = p.letter + axis;
        input.setAttribute('aria-label', `${p.letter}, ${axis}`);
        input.autocomplete = 'off';
        input.spellcheck = false;
        input.maxLength = 3;
        input.size = 3;
        // The page's own keys type here, when shown; the device's keyboard would cover them.
        const chooseKeyboard = () => { input.inputMode = drill.ownKeysShown() ? 'none' : 'text'; };
        chooseKeyboard();
        // Back in a field, the pupil has answered the question by going on writing.
        input.addEventListener('focus', () => { chooseKeyboard(); lastField = input; endAsking(); });
        input.addEventListener('input', () => tidy(input));
        input.addEventListener('keydown', event => {
          if (event.key === 'Enter') { event.preventDefault(); next(input); }
          if (event.key === 'Escape') { event.preventDefault(); input.blur(); drill.giveKeysBack(); }
        });
        row.append(input);
      }
      const mark = document.createElement('span');
      mark.className = 'mark';
      row.append(mark);
      rowsBox.append(row);
    }
    check.disabled = false;
  }

  function mark(points) {
    pass.marked = true;
    endAsking();
    check.disabled = true;
    const rows = [...rowsBox.querySelectorAll('.row')];
    const answers = points.map((p, i) => {
      const [x, y] = rows[i].querySelectorAll('input');
      return { letter: p.letter, x: x.value, y: y.value, rightX: p.x, rightY: p.y };
    });
    for (const input of fields()) input.readOnly = true;
    // Paper was used instead: nothing to mark.
    if (answers.every(a => a.x === '' && a.y === '')) return;
    const marks = drill.mark(answers);
    let right = 0;
    answers.forEach((a, i) => {
      const ok = marks[i];
      right += ok ? 1 : 0;
      rows[i].classList.add(ok ? 'right' : 'wrong');
      rows[i].querySelector('.mark').textContent = ok ? '✓' : '✗';
      rows[i].querySelector('.mark').setAttribute('aria-label', ok ? souradniceTexts.right : souradniceTexts.wrong);
    });
    container.classList.add('marked');
    score.textContent = souradniceTexts.score(right, answers.length);
    const seconds = Math.round((performance.now() - pass.startedAt) / 1000);
    // What became of the pass (sent, waiting), beside its score while it is
    // on the sheet.
    const marked = pass;
    const sent = (text, done = false) => {
      if (pass !== marked) return;
      sentLine.textContent = text;
      sentLine.classList.toggle('done', done);
    };
    for (const listener of listeners) listener({ pass: pass.number, seconds, right, answers, sent });
  }

  function startAsking(count) {
    question.textContent = souradniceTexts.checkAnyway(count);
    end.hidden = true;
    ask.hidden = false;
    no.focus();
  }
  function endAsking() {
    if (ask.hidden) return;
    const focusWasHere = ask.contains(document.activeElement);
    ask.hidden = true;
    end.hidden = false;
    if (focusWasHere) check.focus();
  }
  function answers() {
    endAsking();
    drill.giveKeysBack();
    drill.press('Enter', '');
  }
  function goOnFilling() {
    endAsking();
    (firstEmpty() ?? check).focus();
  }

  const sheet = {
    // At every wait of the drill: shown during a reading pass only, fresh for
    // each new pass, marked once the drill has listed its answers.
    atWait() {
      const { where, points, run: now } = drill.reading();
      if (now !== run) {
        run = now;
        passes = 0;
      }
      container.hidden = where === 0;
      if (where === 0) {
        pass = null;
        return;
      }
      const key = points.map(p => `${p.letter}${p.x},${p.y}`).join(' ');
      if (!pass || (where === 1 && (pass.marked || pass.key !== key))) fresh(points, key);
      if (where === 2 && !pass.marked) mark(points);
    },
    // A key of the page's own, while a field of the sheet has focus: typed
    // into the field, never given to the drill.
    takeKey(code, text) {
      // The question's own answers, as the drill's: A yes, N (or Esc) no.
      if (asking()) {
        if (code === 'KeyA') answers();
        else if (code === 'KeyN' || code === 'Escape') goOnFilling();
        else if (code === 'Enter' && ask.contains(document.activeElement)) document.activeElement.click();
        return true;
      }
      const input = focused();
      if (!input) return false;
      if (input.readOnly) return true;
      const at = input.selectionStart ?? input.value.length;
      if (/^[0-9-]$/.test(text)) {
        input.setRangeText(text, at, input.selectionEnd ?? at, 'end');
        tidy(input);
      } else if (code === 'Backspace' && at > 0) {
        input.setRangeText('', at - 1, at, 'end');
      } else if (code === 'ArrowLeft' || code === 'ArrowRight') {
        const to = Math.max(0, Math.min(input.value.length, at + (code === 'ArrowLeft' ? -1 : 1)));
        input.setSelectionRange(to, to);
      } else if (code === 'Escape') {
        input.value = '';
      } else if (code === 'Enter') {
        next(input);
      }
      return true;
    },
    holdsFocus: () => focused() !== null,
    // A key on its way to the drill while the sheet is being filled in: it
    // goes where the pupil was writing (typed there if it types a digit or a
    // minus), or to the button once every row is written; never to the drill.
    catchKey(code, text) {
      if (!filling() && !asking()) return false;
      if (asking()) return this.takeKey(code, text);
      const empty = firstEmpty();
      const target = empty && lastField && rowsBox.contains(lastField) ? lastField : empty;
      if (!target) {
        check.focus();
        return true;
      }
      target.focus();
      if (/^[0-9-]$/.test(text)) {
        target.setRangeText(text, target.value.length, target.value.length, 'end');
        tidy(target);
      }
      return true;
    },
    // While it is being filled in, a tap elsewhere (the drill's picture)
    // leaves the focus in the sheet.
    keepsFocus: () => filling() && container.contains(document.activeElement),
    onMarked(listener) { listeners.push(listener); },
  };

  // The drill's own key for the answers: any key will do, Enter is one. A
  // sheet half filled in asks first.
  check.addEventListener('click', () => {
    const count = missing();
    if (filled() && count > 0) startAsking(count);
    else answers();
  });
  yes.addEventListener('click', answers);
  no.addEventListener('click', goOnFilling);
  ask.addEventListener('keydown', event => {
    if (event.key === 'a' || event.key === 'A') { event.preventDefault(); answers(); }
    if (event.key === 'n' || event.key === 'N' || event.key === 'Escape') { event.preventDefault(); goOnFilling(); }
  });
  return sheet;
};
