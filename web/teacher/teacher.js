'use strict';
// The live table: pupils down, passes across; every value set as text.
(() => {
  const $ = id => document.getElementById(id);
  const message = $('message');
  const minutes = s => `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;

  function cell(pass) {
    const td = document.createElement('td');
    if (!pass) return td;
    const score = document.createElement('div');
    score.className = 'score';
    score.textContent = `${pass.score} z ${pass.of}`;
    const time = document.createElement('div');
    time.className = 'time';
    time.textContent = minutes(pass.seconds);
    td.append(score, time);
    if (pass.wrong) {
      const wrong = document.createElement('div');
      wrong.className = 'wrong';
      wrong.textContent = pass.wrong;
      td.append(wrong);
    }
    if (pass.score < pass.of / 2) td.classList.add('low');
    td.title = `kód ${pass.code}, přijato ${pass.received}`;
    return td;
  }

  function show(data) {
    $('code').textContent = data.code || '–';
    // An address the pupils' computers reach, not this browser's loopback one.
    const page = data.addresses[0] || `${location.origin}/`;
    $('link').textContent = data.code ? `${page}?clock=${data.code}` : '–';
    const count = Math.max(0, ...data.pupils.flatMap(p => p.passes.map(q => q.pass)));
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
      tr.append(name);
      for (let n = 1; n <= count; n++) {
        // The latest report of a pass, should a pupil have sent one twice.
        tr.append(cell(pupil.passes.filter(p => p.pass === n).at(-1)));
      }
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

  async function refresh() {
    try {
      const response = await fetch('/ucitel/data', { cache: 'no-store' });
      if (response.status === 403) { location.reload(); return; }
      if (!response.ok) throw new Error(response.status);
      show(await response.json());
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
    message.textContent = (await post('/ucitel/kod', { code })) ? ''
        // In the pupils' page's words (web/page/page-texts.js).
        : `„${code}“ není kód třídy: napište čas ve tvaru HH:MM:SS.CC, např. 08:15:30.25.`;
    refresh();
  });
  $('clear').addEventListener('click', async () => {
    if (!confirm('Smazat všechna jména a výsledky této třídy? Nelze to vrátit.')) return;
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

  refresh();
  setInterval(refresh, 2000);
})();
