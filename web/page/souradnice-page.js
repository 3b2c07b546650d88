// The page around the drill: canvas, keys (the keyboard's and its own on-screen
// ones), help, full screen, sound, clock and the end of a run. The drill itself
// runs in the WebAssembly module (souradnice.js), which this file reaches
// through its wrapper (souradnice-module.js); it is the host's browser half
// and keeps no program state of its own.
'use strict';

(() => {
  document.documentElement.classList.add('scripted');  // the page shows from here on
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const ended = document.getElementById('ended');
  const endedTitle = document.getElementById('ended-title');
  const endedReport = document.getElementById('ended-report');
  const endedHint = document.getElementById('ended-hint');
  const restart = document.getElementById('restart');
  const side = document.getElementById('side');
  const keysToggle = document.getElementById('keys-toggle');
  const helpBox = document.getElementById('help');
  const helpOpen = document.getElementById('help-open');
  const fullscreen = document.getElementById('fullscreen');
  const tools = document.getElementById('tools');
  const helpPanel = document.getElementById('help-panel');

  // ?clock=HH:MM:SS.CC, a class code, fixes the time of day, so that a
  // reading pass can be repeated exactly (the points are seeded from the
  // clock). The module reads it.
  const params = new URLSearchParams(location.search);

  let module = null;

  // What tests and measurements read; the program never looks at it.
  const state = {
    running: false, runs: 0, frames: 0, beeps: 0,
    firstFrameAt: null,  // when the program's first frame went on the canvas
    waiting: false,  // the program sleeps until the next key
    status: null, stdout: '', error: null,
    palette: [],     // 0xRRGGBB of each colour index, as the canvas shows them
    // The screen's 640x350 pixels as the program left them (black while it
    // shows none), a copy of the module's.
    get frame() {
      const frame = new ImageData(640, 350);
      const shown = module && module.frame();
      if (shown) frame.data.set(shown);
      else new Uint32Array(frame.data.buffer).fill(0xff000000);  // opaque black
      return frame;
    },
  };
  window.souradnice = state;

  let keyWaiter = null;  // wakes a run that sleeps until the next key
  const besides = [];    // what stands beside the drill (the answer sheet)
  let audio = null;

  function beep({ hertz, milliseconds }) {
    state.beeps++;
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = hertz;
      gain.gain.value = 0.08;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + milliseconds / 1000);
    } catch (e) {
      // No sound on this page; the refusal still shows as nothing typed.
    }
  }

  // The 640x350 screen drawn at the display's own pixels: the canvas holds
  // exactly the device pixels of its box, each the screen pixel under its
  // centre, so every engine shows the same picture at every size and scale
  // (each browser's own scaling of a small canvas picks pixels its own way).
  // The module paints them (the desktop windows' painter) into its memory and
  // says which parts changed: a key changes a few rows, and a large display
  // has millions of pixels. The box keeps the 4:3 of the monitor the screen
  // was made for.
  const screen = (() => {
    let size = null;    // the canvas's device pixels, once the room is known
    let shown = null;   // an ImageData over the module's pixels
    let shownAt = 0;

    // Puts on the canvas what the module has not given it yet: true when a
    // frame of the program went on it.
    function draw() {
      if (!module || !size) return false;
      const { width, height } = size;
      const { buffer, pixels, parts: part } = module.paint(width, height);
      if (part.length === 0) return false;
      // A view of the module's memory: a grown memory leaves it detached.
      if (!shown || shown.data.buffer !== buffer || shownAt !== pixels ||
          shown.width !== width || shown.height !== height) {
        shown = new ImageData(new Uint8ClampedArray(buffer, pixels, width * height * 4), width, height);
        shownAt = pixels;
      }
      for (let i = 0; i < part.length; i += 4) {
        context.putImageData(shown, 0, 0, part[i], part[i + 1], part[i + 2], part[i + 3]);
      }
      return true;
    }

    // The smallest number of CSS pixels that is a whole number of device
    // pixels (1 at 1× and 2×, 2 at 1.5×, 4 at 1.25×): the box's place and
    // size are whole multiples of it, so that no engine's layout rounding
    // puts the canvas between device pixels (where it would be resampled).
    function cssStep(ratio) {
      for (let step = 1; step <= 64; step++) {
        if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-6) return step;
      }
      return 1;
    }

    // The device pixels of the largest 4:3 box on whole steps inside room
    // (a DOMRect), as fit() sizes the canvas.
    function sizeIn(room) {
      const ratio = window.devicePixelRatio || 1;
      const step = cssStep(ratio);
      const unit = Math.round(step * ratio);  // the same step in device pixels
      const roomWidth = Math.floor(room.width / step) * unit;
      const roomHeight = Math.floor(room.height / step) * unit;
      const width = Math.max(4 * unit,
          Math.min(roomWidth, Math.floor(roomHeight * 4 / 3 / unit) * unit));
      const height = Math.max(3 * unit, Math.min(roomHeight, Math.round(width * 3 / 4 / unit) * unit));
      return { width, height, step, unit, roomWidth, roomHeight };
    }

    // From the resize observer's callbacks (its first comes before the page
    // is first painted) and at a new device scale, where the layout is up to
    // date: reading the room forces none. And once, for the program's first
    // frame, where that frame came before the observer's first callback (see
    // start()).
    function fit() {
      // The stage starts on whole steps; the room is what it holds in whole steps.
      const { width, height, step, unit, roomWidth, roomHeight } = sizeIn(stage.getBoundingClientRect());
      const x = Math.max(0, Math.floor((roomWidth - width) / 2 / unit)) * unit;
      const y = Math.max(0, Math.floor((roomHeight - height) / 2 / unit)) * unit;
      Object.assign(canvas.style, {
        left: `${x / unit * step}px`, top: `${y / unit * step}px`,
        width: `${width / unit * step}px`, height: `${height / unit * step}px`,
      });
      if (size && size.width === width && size.height === height) return;
      // A canvas given a size is black (alpha: false): the module paints the
      // rows that are not.
      canvas.width = width;
      canvas.height = height;
      size = { width, height };
      if (draw()) shownFirst();
    }

    // A new size of the room, or another device scale (zoom, another monitor).
    new ResizeObserver(fit).observe(stage);
    const watchScale = () => matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
        .addEventListener('change', () => { fit(); watchScale(); }, { once: true });
    watchScale();
    return {
      draw,
      sizeIn,
      // The canvas sized and painted now, where no callback has sized it yet.
      fitFirst() { if (!size) fit(); },
      clear() {
        if (!size) return;
        context.fillStyle = '#000';
        context.fillRect(0, 0, size.width, size.height);
      },
    };
  })();

  // Where the answer sheet and the side (tools and keys) go, and in which
  // form: of the page's plans, the one that leaves the drill's screen the
  // most room with everything in view. It must leave the screen at least
  // 0.6 of the largest 4:3 box in the viewport, and at least 640 device
  // pixels wherever that box has them (below that the picture is averaged,
  // and smaller is harder to read); where no plan does, the screen gets
  // that size and the page scrolls to what does not fit beside or below it.
  const layout = (() => {
    const body = document.body;
    const sheetBox = document.getElementById('sheet');
    const parts = [sheetBox, side];
    let seen = '';  // the viewport and the parts' sizes the plan was made for

    function candidates(compact) {
      const withSheet = !sheetBox.hidden;
      const withKeys = side.classList.contains('with-keys');
      const list = [];
      const add = (plan, sheets, keys) => {
        for (const sheet of withSheet ? sheets : [sheets[0]]) {
          for (const key of withKeys ? keys : [keys[0]]) {
            list.push(`plan-${plan} sheet-${sheet} keys-${key}${compact ? ' compact' : ''}`);
          }
        }
      };
      add('beside', ['column', 'pairs'], ['tall', 'square']);
      if (withSheet) add('mixed', ['wide', 'pairs'], ['tall', 'square']);
      add('below', ['pairs', 'wide'], ['wide']);
      if (withSheet) add('stacked', ['wide', 'pairs'], ['wide']);
      return list;
    }

    // The screen's device width under a plan, whether everything is within
    // the viewport's width and how far it goes below it (width, height: the
    // viewport's CSS pixels). Tried on a page clipped to the viewport (the
    // root's "measuring"): a plan too wide for it would otherwise make a
    // phone's browser zoom the page out.
    function tryPlan(plan, width, height) {
      body.className = plan;
      let right = 0;
      let bottom = 0;
      for (const part of [stage, ...parts]) {
        if (part.hidden) continue;
        const box = part.getBoundingClientRect();
        right = Math.max(right, box.right);
        bottom = Math.max(bottom, box.bottom);
      }
      return {
        plan,
        screen: screen.sizeIn(stage.getBoundingClientRect()).width,
        across: right <= width + 0.5,
        down: bottom - height,
      };
    }

    function sizes() {
      const root = document.documentElement;
      return [root.clientWidth, root.clientHeight, window.devicePixelRatio || 1,
              ...parts.map(p => `${p.offsetWidth}x${p.offsetHeight}`)].join(' ');
    }

    function arrange() {
      if (sizes() === seen) return;
      const root = document.documentElement;
      const width = root.clientWidth;
      const height = root.clientHeight;
      const ratio = window.devicePixelRatio || 1;
      const box = Math.min(width, height * 4 / 3) * ratio;
      const need = Math.ceil(box >= 640 ? Math.max(640, 0.6 * box) : 0.6 * box);
      const { scrollX, scrollY } = window;
      document.documentElement.classList.add('measuring');
      stage.style.minWidth = stage.style.minHeight = '';
      let best = null;
      for (const compact of [false, true]) {
        for (const plan of candidates(compact)) {
          const tried = tryPlan(plan, width, height);
          if (tried.across && tried.down <= 0.5 && tried.screen >= need &&
              (!best || tried.screen > best.screen)) best = tried;
        }
        if (best) break;
      }
      if (!best) {
        // The screen at the least it may be, and the page as short as it can be.
        const { step, unit } = screen.sizeIn(new DOMRect());
        const steps = px => `${(Math.ceil(px / unit) + 1) * step}px`;
        stage.style.minWidth = steps(need);
        stage.style.minHeight = steps(need * 3 / 4);
        // Beside the screen, the parts scroll while the screen stays in view.
        const rank = tried => [tried.across, tried.plan.startsWith('plan-beside'), -tried.down];
        const better = (a, b) => {
          const [x, y] = [rank(a), rank(b)];
          for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return x[i] > y[i];
          return false;
        };
        for (const plan of candidates(true)) {
          const tried = tryPlan(plan, width, height);
          if (tried.screen >= need && (!best || better(tried, best))) best = tried;
        }
      }
      body.className = best ? best.plan : '';
      document.documentElement.classList.remove('measuring');
      window.scrollTo(scrollX, scrollY);
      seen = sizes();
    }

    window.addEventListener('resize', arrange);
    // What changes the parts between waits (the name form, a message).
    const later = new ResizeObserver(() => requestAnimationFrame(arrange));
    for (const part of parts) later.observe(part);
    return { arrange };
  })();

  // A frame of the program is on the canvas (one that came before the
  // canvas had its size goes on with the size). What waits for it goes on
  // once the browser has shown it: a task after the browser's next frame,
  // not before it (where the scripts beside the drill would hold the frame
  // back from the screen). A hidden
  // page draws no frames: there it goes on at once.
  let firstShown;
  const shown = new Promise(resolve => { firstShown = resolve; });
  function shownFirst() {
    if (state.firstFrameAt !== null) return;
    state.firstFrameAt = performance.now();
    if (document.hidden) setTimeout(firstShown);
    else requestAnimationFrame(() => setTimeout(firstShown));
  }

  // The page's side of the host.
  const host = {
    present() {
      state.frames++;
      if (screen.draw()) shownFirst();
    },
    keyArrived() {
      state.waiting = true;
      for (const part of besides) part.atWait();
      layout.arrange();
      return new Promise(resolve => { keyWaiter = resolve; });
    },
    beep,
    writeStdout(text) {
      state.stdout += text;
      console.log(text);
    },
    restoreDisplay() {
      screen.clear();
    },
  };

  // Class codes are the module's (the parser the desktop's --clock uses).
  let moduleReady;
  const classCodes = {
    ready: new Promise(resolve => { moduleReady = resolve; }),
    // The code as the module writes it, or null when the text is none.
    check: text => module.classCode(text)?.text ?? null,
    maxPasses: () => module.maxPasses(),
  };

  // One key press: the key's place (a KeyboardEvent code), the character it
  // types ("" for none) and the module's modifier bits. Returns whether the
  // key was the program's (otherwise the browser keeps it).
  function pressKey(code, typed, mods) {
    if (!module.key(code, typed, mods)) return false;
    if (keyWaiter) {
      const wake = keyWaiter;
      keyWaiter = null;
      state.waiting = false;
      wake();
    }
    return true;
  }

  function onKeyDown(event) {
    if (event.isComposing) return;
    if (help.shown()) {
      // The help is in front of the drill: no key reaches it.
      if (event.code === 'Escape') {
        event.preventDefault();
        help.close();
      }
      return;
    }
    // F10, the key desktop programs give to their menus, takes the keyboard
    // to the page's buttons and back: there Tab moves between them, Enter or
    // Space presses one, Esc goes back to the drill. Tab and Enter stay the
    // drill's while it has the keys.
    const onTools = tools.contains(document.activeElement);
    if (event.code === 'F10' && !(event.shiftKey || event.ctrlKey || event.altKey || event.metaKey)) {
      event.preventDefault();
      if (onTools) canvas.focus();
      else [...tools.querySelectorAll('button')].find(button => !button.hidden)?.focus();
      return;
    }
    if (onTools) {
      if (event.code === 'Escape') {
        event.preventDefault();
        canvas.focus();
      }
      return;
    }
    if (!state.running) return;
    // A key on its way to the drill that the sheet beside it wants (Ctrl and
    // Alt chords, such as Ctrl+C, stay the drill's).
    if (!(event.ctrlKey || event.altKey || event.metaKey) && caught(event.code, event.key)) {
      event.preventDefault();
      return;
    }
    // AltGr shifts the layout (Windows reports it as Ctrl+Alt): it types text.
    const altGraph = event.getModifierState('AltGraph');
    const bit = module.modifiers;
    const mods = (event.shiftKey ? bit.shift : 0) |
        (event.ctrlKey && !altGraph ? bit.ctrl : 0) |
        (event.altKey && !altGraph ? bit.alt : 0) |
        (event.getModifierState('NumLock') ? bit.numLock : 0);
    // One character, or a named key ("Enter", "Dead", ...) that types nothing.
    const typed = [...event.key].length === 1 ? event.key : '';
    if (pressKey(event.code, typed, mods)) event.preventDefault();
  }

  const modifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'Dead']);
  function caught(code, key) {
    if (modifiers.has(key) || /^F\d+$/.test(key)) return false;
    const typed = [...key].length === 1 ? key : '';
    return besides.some(part => part.catchKey?.(code, typed));
  }

  function finish(status, error) {
    state.running = false;
    state.waiting = false;
    keyWaiter = null;
    state.status = status;
    state.error = error ? String(error) : null;
    endedTitle.textContent = error ? souradniceTexts.endedWithError : souradniceTexts.ended;
    endedReport.textContent = (state.stdout + (error ? '\n' + error : '')).trim();
    // Opened from disk, the served page cannot fetch its module: say which file can.
    endedHint.hidden = !(error && location.protocol === 'file:');
    ended.classList.add('shown');
    for (const part of besides) part.atWait();
    restart.focus();
  }

  function start() {
    ended.classList.remove('shown');
    state.running = true;
    state.runs++;
    state.stdout = '';
    state.status = null;
    state.error = null;
    // A test build may carry a run that ends in a run-time error (?fault).
    module.run(params.has('fault')).then(status => finish(status, null), error => finish(null, error));
    // The run has reached its first wait by now, after its first frame, which
    // goes on the canvas now rather than at the resize observer's first
    // callback (the next frame of the browser's, up to 16 ms on): the room
    // is read then, bringing the layout up to date as the focus after it
    // would have.
    screen.fitFirst();
    canvas.focus();
  }

  window.addEventListener('keydown', onKeyDown);
  // A tap on the picture while the sheet is being filled in leaves the
  // focus in the sheet (a press on a focusable canvas would take it).
  stage.addEventListener('mousedown', event => {
    if (besides.some(part => part.keepsFocus?.())) event.preventDefault();
  });
  // A click anywhere gives the keys back to the drill while it runs, except a
  // tap on the page's keys that types into a field beside the drill.
  document.addEventListener('click', event => {
    if (!state.running || help.shown()) return;
    if (event.target.closest('#keys') && besides.some(part => part.holdsFocus())) return;
    if (besides.some(part => part.keepsFocus?.())) return;
    canvas.focus();
  });
  // A module that failed (rather than ended) cannot run again: load it anew.
  restart.addEventListener('click', () => (state.error ? location.reload() : start()));

  // The on-screen keys, for a pupil without a keyboard. A tap is the press of
  // the PC key with the same place and text, so the drill cannot tell them
  // apart; keys that repeat when held on a keyboard repeat here too.
  const repeatDelay = 500;
  const repeatEvery = 50;
  for (const button of document.querySelectorAll('#keys button')) {
    const code = button.dataset.code;
    const text = button.dataset.text || '';
    let timer = null;
    const tap = () => {
      if (!state.running || help.shown()) return;
      // A field beside the drill with the focus takes the key instead.
      if (besides.some(part => part.takeKey(code, text))) return;
      if (besides.some(part => part.catchKey?.(code, text))) return;
      pressKey(code, text, 0);
    };
    const release = () => {
      button.classList.remove('down');
      clearTimeout(timer);
      clearInterval(timer);
      timer = null;
    };
    button.addEventListener('pointerdown', event => {
      if (event.button !== 0) return;
      // Keeps the focus (and with it the keys) on the canvas, and no
      // emulated mouse events follow.
      event.preventDefault();
      release();
      button.setPointerCapture(event.pointerId);
      button.classList.add('down');
      tap();
      if (button.hasAttribute('data-repeat')) {
        timer = setTimeout(() => { timer = setInterval(tap, repeatEvery); }, repeatDelay);
      }
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(end, release);
    }
  }
  // A long press is a held key, not a request for a menu.
  side.addEventListener('contextmenu', event => event.preventDefault());

  // Shown by themselves where the pointer is a finger; the toggle decides
  // from the moment it is used.
  let keysChosen = false;
  function showKeys(shown) {
    side.classList.toggle('with-keys', shown);
    keysToggle.setAttribute('aria-pressed', String(shown));
    layout.arrange();
  }
  showKeys(matchMedia('(pointer: coarse)').matches);
  window.addEventListener('pointerdown', event => {
    if (event.pointerType === 'touch' && !keysChosen) showKeys(true);
  }, { capture: true });
  keysToggle.addEventListener('click', () => {
    keysChosen = true;
    showKeys(!side.classList.contains('with-keys'));
  });

  // The help, in front of the drill while it is open.
  const help = {
    shown: () => helpBox.classList.contains('shown'),
    open() {
      helpBox.classList.add('shown');
      helpOpen.setAttribute('aria-expanded', 'true');
      // Tab goes on into the panel (the teacher's fields), not behind it.
      helpPanel.focus({ preventScroll: true });
    },
    close() {
      helpBox.classList.remove('shown');
      helpOpen.setAttribute('aria-expanded', 'false');
      if (state.running) canvas.focus();
    },
  };
  helpOpen.addEventListener('click', () => help.open());
  // Esc closes it from anywhere in it, a teacher's field included (whose own
  // keys never reach the page).
  helpBox.addEventListener('keydown', event => {
    if (event.code !== 'Escape' || event.isComposing) return;
    event.preventDefault();
    event.stopPropagation();
    help.close();
  }, true);
  // A tap closes it, except on what the panel may hold to be filled in.
  helpBox.addEventListener('click', event => {
    if (!event.target.closest('input, select, textarea, a, label')) help.close();
  });

  if (document.fullscreenEnabled) {
    fullscreen.addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else document.documentElement.requestFullscreen().catch(() => {});
    });
    document.addEventListener('fullscreenchange', () => {
      fullscreen.setAttribute('aria-pressed', String(document.fullscreenElement !== null));
    });
  } else {
    fullscreen.hidden = true;  // phones that only play videos full screen
  }

  // Keeps the page's files for the next load without a network. Only a secure
  // context (https, localhost) has service workers; elsewhere (file://, plain
  // http to another host) the page simply loads from the server every time.
  function keepForOffline() {
    if (!window.isSecureContext || !('serviceWorker' in navigator)) return;
    // The single-file page carries everything already, and file:// has no workers.
    if (document.documentElement.hasAttribute('data-single-file')) return;
    // Refused registrations (private windows, file://) change nothing for the pupil.
    Promise.resolve()
        .then(() => navigator.serviceWorker.register('service-worker.js'))
        .catch(() => {});
  }

  // What stands beside the drill sees it through this: the reading pass as
  // the module holds it, and the drill's own keys. It looks in at every wait
  // and may take the page's own keys while one of its fields has focus.
  window.souradnicePage = {
    // A part added while the drill waits (a key may come before the parts
    // are made) looks in at once, not only at the next wait.
    add(part) {
      besides.push(part);
      if (state.waiting) {
        part.atWait();
        layout.arrange();
      }
    },
    // Resolves once the program's first frame is on the screen: what the
    // first frame does not need waits for it.
    shown,
    classCodes,
    drill: {
      // {where: 0 outside a reading pass, 1 while the points are written
      // down, 2 once the drill has listed them; points: [{letter, x, y}];
      // run: which run of the drill, as each starts its passes afresh}
      reading() {
        const run = state.runs;
        if (!module || !state.running) return { where: 0, points: [], run };
        return { ...module.reading(), run };
      },
      // Whether each answer ({x, y, rightX, rightY}) is right, as the module marks it.
      mark: answers => module.mark(answers),
      press(code, text) { if (state.running && !help.shown()) pressKey(code, text, 0); },
      giveKeysBack() { if (state.running) canvas.focus(); },
      ownKeysShown: () => side.classList.contains('with-keys'),
    },
  };

  // The module itself comes compiled from the page's loader (page-loader.js).
  souradniceModule.open(createSouradnice, host).then(opened => {
    module = opened;
    state.palette.push(...module.palette());
    moduleReady();
    // A bad class code starts nothing: the pupil would get other points than the class.
    if (params.has('clock') && !module.useClassCode(params.get('clock'))) {
      finish(null, souradniceTexts.notAClassCode(params.get('clock')));
      return;
    }
    start();
    // After the first frame, so that filling the cache never delays it.
    keepForOffline();
  }, error => finish(null, error));
})();
