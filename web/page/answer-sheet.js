// The pupil's answer sheet beside the reading exercise: ten rows, x and y,
// typed with the keyboard or the page's own keys while a field has focus (the
// drill gets no key then). When the pupil asks for the answers, each row is
// marked against the drill's own points, read from the module; the next pass
// starts a fresh sheet. Filling it in is optional: an empty sheet is not
// marked. It shows only while the drill is in a reading pass, and hands each
// marked pass to whoever listens (the class's results).
'use strict';

window.souradniceAnswerSheet = (container, drill) => {
  container.innerHTML = `
    <h2>Zápis souřadnic</h2>
    <div class="rows" role="group" aria-label="Body"></div>
    <div class="end">
      <p class="score" aria-live="polite"></p>
      <button type="button" class="check">Zkontrolovat</button>
    </div>`;
  const rowsBox = container.querySelector('.rows');
  const score = container.querySelector('.score');
  const check = container.querySelector('.check');
  const listeners = [];
  let pass = null;   // the pass on the sheet: its points, rows, start, whether marked
  let passes = 0;    // passes begun since the page was opened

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
        input.addEventListener('focus', chooseKeyboard);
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
    for (const listener of listeners) listener({ pass: pass.number, seconds, right, answers });
  }

  const sheet = {
    // At every wait of the drill: shown during a reading pass only, fresh for
    // each new pass, marked once the drill has listed its answers.
    atWait() {
      const { where, points } = drill.reading();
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
    onMarked(listener) { listeners.push(listener); },
  };

  // The drill's own key for the answers: any key will do, Enter is one.
  check.addEventListener('click', () => {
    drill.giveKeysBack();
    drill.press('Enter', '');
  });
  return sheet;
};
