// The pupil's checked passes to the teacher's classroom server. Only when
// the page came from a class server (it answers api/trida) and was opened
// with a class code: the pupil gives a name once (kept on this device, and
// asked about at the start of each lesson there: «Jsi …?»), and
// each marked pass waits in this device's storage until the server has said
// it keeps it, so a pass checked without a connection goes later, and none
// is lost on the way. A pass carries what the pupil wrote, not its marks: the
// server marks it against its own points of the code and pass. A server
// whose lesson has another code refuses it, and the pupil is told to open
// the teacher's link. Without a class server nothing is sent anywhere.
'use strict';

window.souradniceClassResults = (sheet, container) => {
  const keys = {
    name: 'souradnice-jmeno',
    confirmed: 'souradnice-jmeno-hodina',
    mark: 'souradnice-znacka',  // the device's mark on the teacher's table, as the server last said  // the lesson the name was last given or confirmed for
    device: 'souradnice-zarizeni',
    outbox: 'souradnice-k-odeslani',
    server: 'souradnice-trida',
  };
  const code = new URLSearchParams(location.search).get('clock');
  const storage = (() => {
    try { return window.localStorage; } catch { return null; }  // refused in some private windows
  })();
  const read = (key, fallback) => {
    try { return JSON.parse(storage?.getItem(key)) ?? fallback; } catch { return fallback; }
  };
  const write = (key, value) => { try { storage?.setItem(key, JSON.stringify(value)); } catch { /* full */ } };

  function randomId() {
    const bytes = crypto.getRandomValues(new Uint8Array(16));  // no secure context needed
    return [...bytes].map(b => b.toString(16).padStart(2, '0')).join('');
  }
  if (!read(keys.device, null)) write(keys.device, randomId());

  const block = document.createElement('div');
  block.className = 'class-results';
  block.hidden = true;
  block.innerHTML = `
    <form class="name">
      <label>Tvoje jméno pro učitele <input name="pupil-name" maxlength="40" autocomplete="off"></label>
      <button type="submit">Uložit</button>
    </form>
    <div class="confirm" role="group" aria-labelledby="pupil-confirm">
      <p id="pupil-confirm"></p>
      <button type="button" class="its-me">Ano</button>
      <button type="button" class="someone-else">Ne, jsem někdo jiný</button>
    </div>
    <p class="who"><span></span> <button type="button" class="rename">změnit</button></p>
    <p class="sending" aria-live="polite"></p>`;
  container.append(block);
  const form = block.querySelector('.name');
  const field = form.querySelector('input');
  const who = block.querySelector('.who');
  const confirm = block.querySelector('.confirm');
  const sendingLine = block.querySelector('.sending');
  for (const type of ['keydown', 'keyup', 'click']) block.addEventListener(type, e => e.stopPropagation());

  let active = false;  // a class server and a class code
  let busy = false;
  let retryIn = 2000;
  let retryTimer = null;
  let refused = 0;
  let otherCode = false;  // the server's lesson has another code than this page's
  let nameRefused = '';   // why the server did not take the name, in its words
  let refusedWhy = '';    // why it did not take the last pass it refused, if it said

  // Who shows what became of a report on the sheet, by its id, while the
  // page that checked it is open.
  const marks = new Map();
  const told = (id, text, done = false) => marks.get(id)?.(text, done);

  // A lesson on this device is its class code on one day: the name kept
  // from another (yesterday's pupil on a shared tablet) is asked about
  // before anything is sent under it.
  const lesson = (() => {
    const d = new Date();
    return `${code} ${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
  })();
  const kept = () => read(keys.name, '');
  const confirmed = () => read(keys.confirmed, null) === lesson;
  // The name the passes go under now: none until it is confirmed.
  const name = () => (confirmed() ? kept() : '');
  const give = given => {
    write(keys.name, given);
    write(keys.confirmed, lesson);
  };
  const outbox = () => read(keys.outbox, []);

  function show() {
    block.hidden = !active;
    const known = name() !== '';
    const asking = !known && kept() !== '';
    form.hidden = known || asking;
    confirm.hidden = !asking;
    confirm.querySelector('p').textContent = souradniceTexts.isItYou(kept());
    who.hidden = !known;
    who.querySelector('span').textContent = souradniceTexts.sendingAs(name(), read(keys.mark, ''));
    const waiting = outbox().length;
    sendingLine.textContent =
        waiting && !known ? nameRefused || souradniceTexts.nameFirst
        : waiting ? souradniceTexts.waitingToSend(waiting)
        : otherCode ? souradniceTexts.otherCode
        : refused ? refusedWhy || souradniceTexts.notTaken
        : '';
  }

  function later() {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(send, retryIn);
    retryIn = Math.min(retryIn * 2, 30000);
  }

  // Oldest first; a report leaves the device's storage only once the server
  // has answered that it keeps it (or refused it for good).
  async function send() {
    if (busy) return;
    busy = true;
    try {
      for (let report = outbox()[0]; report; report = outbox()[0]) {
        if (!name()) {
          told(report.id, souradniceTexts.waitingForName);
          break;
        }
        const body = JSON.stringify({ ...report, name: report.name || name() });
        let response = null;
        try {
          response = await fetch('api/vysledky', {
            method: 'POST', headers: { 'Content-Type': 'application/json' }, body, cache: 'no-store',
          });
        } catch {
          // No connection: it waits.
        }
        if (!response || (!response.ok && response.status !== 400 && response.status !== 409)) {
          told(report.id, souradniceTexts.waitingForConnection);
          later();
          break;
        }
        // A name the server refuses is typed again; the passes wait for it.
        const refusal = response.status === 400 ? await response.json().catch(() => ({})) : {};
        if (typeof refusal.name === 'string') {
          nameRefused = refusal.name;
          write(keys.name, '');
          write(keys.outbox, outbox().map(r => ({ ...r, name: '' })));
          break;
        }
        if (response.status === 400) {
          refused++;
          refusedWhy = typeof refusal.message === 'string' ? refusal.message : '';
        }
        if (response.ok) {
          const mark = (await response.json().catch(() => null))?.mark;
          if (typeof mark === 'string') write(keys.mark, mark);
        }
        // Another code than the lesson's: none of its passes can be kept.
        otherCode = response.status === 409;
        const gone = outbox().filter(r => r.id === report.id || (otherCode && r.code === report.code));
        for (const r of gone) {
          told(r.id, response.ok ? souradniceTexts.sentToTeacher
              : otherCode ? souradniceTexts.otherCode : souradniceTexts.notTaken, response.ok);
          marks.delete(r.id);
        }
        write(keys.outbox, outbox().filter(r => !gone.some(g => g.id === r.id)));
        retryIn = 2000;
      }
    } finally {
      busy = false;
      show();
    }
  }

  sheet.onMarked(({ pass, seconds, answers, sent }) => {
    if (!active) return;
    const id = randomId();
    marks.set(id, sent);
    sent(souradniceTexts.waitingForConnection);
    write(keys.outbox, [...outbox(), {
      id, device: read(keys.device, ''), name: name(), code, pass, seconds,
      answers: answers.map(({ letter, x, y }) => ({ letter, x, y })),
    }]);
    show();
    send();
  });

  form.addEventListener('submit', event => {
    event.preventDefault();
    const given = field.value.trim().replace(/\s+/g, ' ');
    if (!given) return;
    give(given);
    nameRefused = '';
    field.blur();
    show();
    send();
  });
  who.querySelector('.rename').addEventListener('click', () => {
    field.value = name();
    write(keys.name, '');
    show();
    field.focus();
  });
  confirm.querySelector('.its-me').addEventListener('click', () => {
    give(kept());
    show();
    send();
  });
  confirm.querySelector('.someone-else').addEventListener('click', () => {
    write(keys.name, '');
    field.value = '';
    show();
    field.focus();
  });
  window.addEventListener('online', () => { retryIn = 2000; send(); });

  // A server that once answered as a class server is one still when it
  // cannot be reached for a while.
  async function findServer() {
    try {
      const response = await fetch('api/trida', { cache: 'no-store' });
      const info = response.ok ? await response.json() : null;
      if (info?.server === 'souradnice') write(keys.server, true);
    } catch {
      // Opened from disk, or no connection now.
    }
    active = read(keys.server, false) === true;
    show();
    if (outbox().length) send();
  }
  // Asked once the first reading pass is on the sheet, and only with a class
  // code, as nothing is sent without one: a page that is only loaded (or
  // reloaded offline) asks nothing. What waits from before goes at once.
  let asked = code === null || !(location.protocol === 'http:' || location.protocol === 'https:');
  active = !asked && read(keys.server, false) === true;
  show();
  if (!asked && outbox().length) send();

  // The page's own keys type nothing into the name (it takes the device's
  // keyboard), and never reach the drill while it has the focus.
  return {
    atWait() {
      if (asked || container.hidden) return;
      asked = true;
      findServer();
    },
    holdsFocus: () => block.contains(document.activeElement) && document.activeElement.tagName === 'INPUT',
    takeKey() { return this.holdsFocus(); },
  };
};
