/*
 * Builds the teacher's two HTML pages and the second page's script from string literals, so no
 * file is read to serve them. Both pages splice in one shared style block, and only the login page
 * has a part that varies. The results page starts as an empty frame: its script polls the server,
 * redraws the table from the JSON it gets, and posts a new class code or the deletion. Markup,
 * style and script are tied together by ids and class names alone, so a rename has to be made in
 * all of them.
 */
#include "teacher/teacher_page.h"

namespace souradnice::teacher {
namespace {

// The classes score, time, wrong and low are given to cells by the script, not by the markup. The
// rule for .empty must not set display: that would override the hidden attribute with which the
// script hides the "no results" line. The min-height of .message keeps the page from jumping when
// a message comes or goes.
constexpr const char* style = R"(<style>
  body { font: 17px/1.45 system-ui, sans-serif; margin: 1.5em; color: #111; background: #fff; }
  h1 { font-size: 1.5em; margin: 0 0 0.5em; }
  .bar { display: flex; flex-wrap: wrap; gap: 0.6em 1.4em; align-items: center; margin: 0.6em 0 1em; }
  input, button { font: inherit; }
  button, a.button { padding: 0.25em 0.9em; border: 1px solid #666; border-radius: 6px;
    background: #f3f3f3; color: #111; text-decoration: none; cursor: pointer; }
  #clear { border-color: #b00; color: #b00; }
  .message { color: #b00; min-height: 1.4em; }
  table { border-collapse: collapse; }
  th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
  th { background: #eee; }
  td .score { font-weight: 700; }
  td .time { color: #555; }
  td .wrong { color: #b00; font-size: 0.85em; max-width: 18em; }
  td.low { background: #fdecec; }
  .empty { color: #555; }
</style>)";

}  // namespace

// The message goes into the HTML as it is, without escaping, so a caller must pass fixed text and
// nothing a visitor typed.
std::string login_page(std::string_view message) {
    return std::string(R"(<!DOCTYPE html>
<html lang="cs">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Souřadnice – pro učitele</title>)") + style + R"(</head>
<body>
<h1>Souřadnice – výsledky třídy</h1>
<p>Stránka je jen pro učitele. Zadejte PIN, který server vypsal při spuštění.</p>
<form method="post" action="/ucitel/prihlaseni">
  <label>PIN <input name="pin" type="password" inputmode="numeric" autocomplete="off" autofocus></label>
  <button type="submit">Přihlásit</button>
</form>
<p class="message" role="alert">)" + std::string(message) + R"(</p>
</body>
</html>
)";
}

// The ids here are what the script looks up, and the table needs its thead and first tbody because
// the script replaces their children. The script tag stands last in the body so that those
// elements exist when it runs; in the head, the lookups would give null and adding the click
// handlers would throw.
std::string teacher_page() {
    return std::string(R"(<!DOCTYPE html>
<html lang="cs">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Souřadnice – výsledky třídy</title>)") + style + R"(</head>
<body>
<h1>Souřadnice – výsledky třídy</h1>
<div class="bar">
  <span>Kód třídy: <b id="code">–</b></span>
  <label>Nový kód <input id="new-code" placeholder="08:15:30.25" size="11" autocomplete="off"></label>
  <button type="button" id="set-code">Použít</button>
</div>
<div class="bar">
  <span>Odkaz pro žáky: <b id="link">–</b></span>
</div>
<div class="bar">
  <a class="button" id="csv" href="/ucitel/vysledky.csv" download>Stáhnout CSV (Excel)</a>
  <button type="button" id="clear">Smazat třídu…</button>
  <span id="updated" class="empty"></span>
</div>
<p class="message" id="message" role="alert"></p>
<table id="results">
  <thead><tr><th>Žák</th></tr></thead>
  <tbody></tbody>
</table>
<p id="none" class="empty">Zatím žádné výsledky. Žáci je posílají, když si zkontrolují sadu bodů.</p>
<script src="/ucitel/ucitel.js"></script>
</body>
</html>
)";
}

// A message remembers who set it in dataset.from: a successful poll erases only a poll's own
// error, so a complaint about a bad class code outlives the next poll two seconds later. Both
// buttons refresh at once after their post rather than wait for the timer.
std::string teacher_script() {
    // The column count is the highest pass number of the class, so a pupil with only pass 3 gets
    // two blank cells first; the 0 given to Math.max covers a class without passes, which would
    // otherwise yield -Infinity. A cell is marked low strictly below half: 4 of 10 is, 5 of 10 is
    // not. Seconds are padded, so 125 shows as 2:05. Taking the last match as the latest report
    // relies on the server listing passes in order of arrival.
    return R"js('use strict';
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
    for (const title of ['Žák', ...Array.from({ length: count }, (_, i) => `${i + 1}. sada`)]) {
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
      return tr;
    });
    $('results').tBodies[0].replaceChildren(...rows);
    $('none').hidden = rows.length > 0;
    $('updated').textContent = `Aktualizováno ${new Date().toLocaleTimeString('cs-CZ')}`;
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
        : `„${code}“ není kód třídy (čas HH:MM:SS.CC, např. 08:15:30.25).`;
    refresh();
  });
  $('clear').addEventListener('click', async () => {
    if (!confirm('Smazat všechna jména a výsledky této třídy? Nelze to vrátit.')) return;
    message.dataset.from = 'clear';
    message.textContent = (await post('/ucitel/smazat')) ? 'Třída je smazaná.' : 'Smazání se nepovedlo.';
    refresh();
  });

  refresh();
  setInterval(refresh, 2000);
})();
)js";
}

}  // namespace souradnice::teacher
