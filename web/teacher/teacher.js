'use strict';
// The live table: pupils down, passes across; every value set as text.
(() => {
  const $ = id => document.getElementById(id);
  const message = $('message');
  const minutes = s => `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;

  // "2027-01-05 08:15:30" (the server's local time) as Czech write it: 5. 1. 2027 8:15.
  function when(text) {
    const [date, time] = text.split(' ');
    const [y, m, d] = date.split('-').map(Number);
    const [h, min] = time.split(':');
    return `${d}. ${m}. ${y} ${Number(h)}:${min}`;
  }

  // One set's attempts by one pupil, oldest first: the latest shown, with
  // how many there were; the others listed under it.
  function cell(attempts) {
    const td = document.createElement('td');
    const pass = attempts.at(-1);
    if (!pass) return td;
    const score = document.createElement('div');
    score.className = 'score';
    score.textContent = `${pass.score} z ${pass.of}` + (attempts.length > 1 ? ` (${attempts.length}×)` : '');
    const time = document.createElement('div');
    time.className = 'time';
    time.textContent = `${minutes(pass.seconds)} min`;
    td.append(score, time);
    if (pass.wrong) {
      const wrong = document.createElement('div');
      wrong.className = 'wrong';
      wrong.textContent = pass.wrong;
      td.append(wrong);
    }
    const tried = a => `${a.score} z ${a.of}, ${minutes(a.seconds)} min, přijato ${a.received}`;
    if (attempts.length > 1) {
      const before = document.createElement('details');
      const summary = document.createElement('summary');
      summary.textContent = 'dřívější pokusy';
      const list = document.createElement('ul');
      list.append(...attempts.slice(0, -1).map(a => {
        const li = document.createElement('li');
        li.textContent = tried(a);
        return li;
      }));
      before.append(summary, list);
      td.append(before);
    }
    if (pass.score < pass.of / 2) td.classList.add('low');
    td.title = `kód ${pass.code}\n` + attempts.map((a, i) => `${i + 1}. pokus: ${tried(a)}`).join('\n');
    return td;
  }

  // The lesson shown: the current one (null) or an earlier one's id.
  let viewing = null;
  let current = null;  // the current lesson's id
  let listed = '';
  // The earlier day's lesson the teacher chose to go on with.
  let kept = null;

  function showLessons(data) {
    const lesson = data.lesson;
    current = lesson?.id ?? null;
    $('code').textContent = data.code || '–';
    $('started').textContent = lesson ? when(lesson.started) : '–';
    // A code from an earlier day gives the sets of that day again: a new
    // lesson is offered before anything else.
    const stale = lesson?.earlierDay && kept !== lesson.id;
    $('offer').hidden = !stale;
    if (stale) {
      $('offer-code').textContent = lesson.code;
      $('offer-started').textContent = when(lesson.started);
    }
    // Rebuilt only when the list changes, so that an open list stays open.
    const text = JSON.stringify(data.lessons.map(l => [l.id, l.passes, l.current]));
    if (text !== listed) {
      listed = text;
      $('lessons').replaceChildren(...data.lessons.slice().reverse().map(l => {
        const option = document.createElement('option');
        option.value = l.current ? '' : String(l.id);
        option.textContent = `${when(l.started)}, kód ${l.code}, výsledků: ${l.passes}` +
            (l.current ? ' (nynější)' : '');
        return option;
      }));
    }
    if (viewing !== null && data.viewing !== viewing) viewing = null;  // cleared meanwhile
    $('lessons').value = viewing === null ? '' : String(viewing);
    $('earlier').hidden = viewing === null;
    $('csv').href = '/ucitel/vysledky.csv' + (viewing === null ? '' : `?hodina=${viewing}`);
  }

  function show(data) {
    showLessons(data);
    $('passes').max = data.max_passes;
    // An address the pupils' computers reach, not this browser's loopback one.
    const page = data.addresses[0] || `${location.origin}/`;
    $('link').textContent = data.code ? `${page}?clock=${data.code}` : '–';
    // Folded, not spread into one call: a file of any size makes a table. A
    // pass beyond the server's bound (kept by an older server) has no column.
    const count = Math.min(data.max_passes,
        data.pupils.reduce((most, p) => p.passes.reduce((m, q) => Math.max(m, q.pass), most), 0));
    const head = document.createElement('tr');
    for (const title of ['Žák', ...Array.from({ length: count }, (_, i) => `${i + 1}. sada`), 'Časté chyby']) {
      const th = document.createElement('th');
      th.textContent = title;
      head.append(th);
    }
    $('results').tHead.replaceChildren(head);
    const rows = data.pupils.map(pupil => {
      const tr = document.createElement('tr');
      const name = document.createElement('th');
      name.textContent = pupil.name;
      name.title = `zařízení ${pupil.mark}`;
      // Two pupils of one name (the server compares them without case): each
      // with the mark of the device it sends from, set apart.
      if (pupil.sameName) {
        name.classList.add('same-name');
        const mark = document.createElement('span');
        mark.className = 'mark';
        mark.textContent = pupil.mark;
        name.append(mark);
      }
      tr.append(name);
      for (let n = 1; n <= count; n++) tr.append(cell(pupil.passes.filter(p => p.pass === n)));
      // What the server named in all the pupil's passes, the most frequent first.
      const mistakes = document.createElement('td');
      mistakes.className = 'mistakes';
      mistakes.textContent = pupil.mistakes;
      tr.append(mistakes);
      return tr;
    });
    $('results').tBodies[0].replaceChildren(...rows);
    // The class's mistakes, each with how many pupils make it.
    $('mistakes').replaceChildren(...data.mistakes.map(line => {
      const li = document.createElement('li');
      li.textContent = line;
      return li;
    }));
    $('none').hidden = rows.length > 0;
    $('updated').textContent = `Aktualizováno ${new Date().toLocaleTimeString('cs-CZ')}`;
    if (data.fault) {
      message.textContent = 'Soubor s výsledky je poškozený: server další výsledky neukládá. ' +
          'Soubor zůstal, jak byl; zálohujte ho a spusťte server s novou složkou (--data).';
      message.dataset.from = 'fault';
    }
  }

  let shownTag = null;  // the ETag of the table shown
  async function refresh() {
    try {
      // The table again only when it changed: otherwise the server says 304.
      const asked = viewing === null ? '' : `?hodina=${viewing}`;
      const response = await fetch('/ucitel/data' + asked, {
        cache: 'no-store', headers: shownTag ? { 'If-None-Match': shownTag } : {},
      });
      if (response.status === 403) { location.reload(); return; }
      if (response.status === 304) {
        $('updated').textContent = `Aktualizováno ${new Date().toLocaleTimeString('cs-CZ')}`;
      } else {
        if (!response.ok) throw new Error(response.status);
        show(await response.json());
        shownTag = response.headers.get('ETag');
      }
      if (message.dataset.from === 'refresh') message.textContent = '';
    } catch {
      message.textContent = 'Server neodpovídá; zkusím to znovu.';
      message.dataset.from = 'refresh';
    }
  }

  async function post(path, body) {
    const response = await fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Ucitel': '1' },
      body: JSON.stringify(body || {}),
    });
    return response.ok;
  }

  $('set-code').addEventListener('click', async () => {
    const code = $('new-code').value.trim();
    message.dataset.from = 'code';
    viewing = null;
    message.textContent = (await post('/ucitel/kod', { code })) ? ''
        // In the pupils' page's words (web/page/page-texts.js).
        : `„${code}“ není kód třídy: napište čas ve tvaru HH:MM:SS.CC, např. 08:15:30.25.`;
    refresh();
  });
  async function newLesson() {
    message.dataset.from = 'lesson';
    message.textContent = (await post('/ucitel/hodina')) ? '' : 'Novou hodinu se nepodařilo začít.';
    viewing = null;
    refresh();
  }
  $('new-lesson').addEventListener('click', newLesson);
  $('offer-new').addEventListener('click', newLesson);
  $('offer-keep').addEventListener('click', () => {
    kept = current;
    $('offer').hidden = true;
  });
  $('lessons').addEventListener('change', () => {
    viewing = $('lessons').value === '' ? null : Number($('lessons').value);
    refresh();
  });
  $('clear').addEventListener('click', async () => {
    if (!confirm('Smazat jména a výsledky všech hodin, i těch dřívějších? Nelze to vrátit; ' +
                 'co chcete mít, si předem stáhněte.')) return;
    message.dataset.from = 'clear';
    message.textContent = (await post('/ucitel/smazat')) ? 'Třída je smazaná.' : 'Smazání se nepovedlo.';
    refresh();
  });

  // The PIN only when asked for: the screen may be the one the class sees.
  $('show-pin').addEventListener('click', async () => {
    const shown = $('pin');
    if (!shown.hidden) { shown.hidden = true; shown.textContent = ''; return; }
    const response = await fetch('/ucitel/pin', { cache: 'no-store' });
    if (!response.ok) return;
    shown.textContent = (await response.json()).pin;
    shown.hidden = false;
  });
  $('logout').addEventListener('click', async () => {
    await post('/ucitel/odhlaseni');
    location.reload();
  });
  // The worksheets of the class's code with their answer key: the site's
  // print view, given behind the PIN only.
  $('print').addEventListener('click', () => {
    const code = $('code').textContent;
    if (!/^\d\d:\d\d:\d\d\.\d\d$/.test(code)) return;
    const passes = Math.min(Number($('passes').max), Math.max(1, Math.round(Number($('passes').value) || 1)));
    if (!window.open(`/ucitel/listy?clock=${code}&passes=${passes}`, '_blank')) {
      message.dataset.from = 'print';
      message.textContent = 'Prohlížeč nové okno nepustil: povolte pro tuto stránku vyskakovací okna.';
    }
  });

  refresh();
  setInterval(refresh, 2000);
})();
