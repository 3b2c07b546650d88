// The one door to the drill's WebAssembly module: every call of its exports,
// every read of what they leave in its memory (each layout is written down
// once, beside its export in app/web/), and the host object the module calls
// back through. The page, its print view and what stands beside the drill
// ask this; none of them touches the module itself.
'use strict';

window.souradniceModule = {
  // The module that create (createSouradnice, createSouradnicePrint) makes,
  // over the page's side of the host: present(), keyArrived() (a promise of
  // the next key), beep({ hertz, milliseconds }), writeStdout(text) and
  // restoreDisplay(). Without it the module gets a host that never runs the
  // drill (the print view's).
  async open(create, page = null) {
    let module = null;
    const bytes = () => module.HEAPU8;
    const ints = (at, count) => new Int32Array(bytes().buffer, at, count);
    const cString = at => bytes().subarray(at, bytes().indexOf(0, at));
    const encoder = new TextEncoder();

    // The host the module's C++ calls (src/hosts/web_host.cpp).
    const host = page ? {
      present: () => page.present(),
      keyArrived: () => page.keyArrived(),
      beep: () => page.beep(tone),
      // The report is plain ASCII; code page 852 bytes above it never occur there.
      writeStdout: written => page.writeStdout(String.fromCharCode(...written)),
      restoreDisplay: () => page.restoreDisplay(),
    } : {
      present() {}, keyArrived: () => new Promise(() => {}),
      beep() {}, writeStdout() {}, restoreDisplay() {},
    };
    module = await create({ host });

    // fn(at, length) over the whole text as UTF-8 in the module's memory.
    function withText(text, fn) {
      const utf8 = encoder.encode(text);
      const at = module._malloc(utf8.length + 1);
      bytes().set(utf8, at);
      try {
        return fn(at, utf8.length);
      } finally {
        module._free(at);
      }
    }

    // What the page's module alone has (the print view's has no drill to run).
    const facts = module._souradnice_host_facts ? ints(module._souradnice_host_facts(), 6).slice() : null;
    const tone = facts && { hertz: facts[0], milliseconds: facts[1] };
    let scratch = 0;  // one key's two strings
    function writeString(text, at, room) {
      const { written } = encoder.encodeInto(text, bytes().subarray(at, at + room - 1));
      bytes()[at + written] = 0;
    }

    return {
      // 0xRRGGBB of each colour index: as the canvas shows them, as paper prints them.
      palette: () => Array.from({ length: 16 }, (_, c) => module._souradnice_palette(c)),
      inks: () => Array.from({ length: 16 }, (_, c) => module._souradnice_ink(c)),

      // Class codes as the desktop's --clock reads them: a code's number (for
      // worksheet()) and its text as the module writes it, or null.
      classCode(text) {
        const number = withText(text, module._souradnice_class_code);
        if (number < 0) return null;
        return { number, text: String.fromCharCode(...cString(module._souradnice_format_class_code(number))) };
      },
      // Every run from the next on takes the code as its clock: false for no code.
      useClassCode: text => withText(text, module._souradnice_use_class_code) !== 0,
      maxPasses: () => module._souradnice_max_passes(),

      // The modifier bits key() takes.
      modifiers: facts && { shift: facts[2], ctrl: facts[3], alt: facts[4], numLock: facts[5] },
      // One press as the keymap takes it: the key's place (a KeyboardEvent
      // code), the character it types ("" for none) and modifier bits; whether
      // the key was the program's (the module keeps its events for the run).
      key(code, typed, mods) {
        if (!scratch) scratch = module._malloc(96);
        writeString(code, scratch, 64);
        writeString(typed, scratch + 64, 32);
        return module._souradnice_key(scratch, scratch + 64, mods) !== 0;
      },
      // A whole run of the drill, the self-test's failing one with fault where
      // the build has it: resolves with the exit status once it has ended; its
      // first part runs before this returns.
      run(fault) {
        const entry = fault && module._souradnice_run_fault ? 'souradnice_run_fault' : 'souradnice_run';
        return module.ccall(entry, 'number', [], [], { async: true });
      },

      // The picture at width x height device pixels: the module's memory
      // (a grown memory leaves an older view of it detached), where its pixels
      // start, and x, y, width, height of each part the canvas lacks.
      paint(width, height) {
        const at = module._souradnice_paint(width, height);
        const [pixels, count] = ints(at, 2);
        return { buffer: bytes().buffer, pixels, parts: ints(at + 8, 4 * count) };
      },
      // The 640x350 screen shown, R, G, B, A bytes, or null while none is.
      frame() {
        const at = module._souradnice_frame();
        return at ? bytes().slice(at, at + 640 * 350 * 4) : null;
      },
      // {where: 0 outside a reading pass, 1 while the points are written
      // down, 2 once the drill has listed them; points: [{letter, x, y}]}
      reading() {
        const at = module._souradnice_reading();
        const [where, count] = ints(at, 2);
        if (where === 0) return { where: 0, points: [] };
        const rows = ints(at + 8, 3 * count);
        const points = [];
        for (let i = 0; i < count; i++) {
          points.push({ letter: String.fromCharCode(rows[3 * i]), x: rows[3 * i + 1], y: rows[3 * i + 2] });
        }
        return { where, points };
      },

      // Whether each answer ({x, y, rightX, rightY}, x and y as the pupil
      // wrote them) is right, by the rule the class's results keep.
      mark(answers) {
        const texts = encoder.encode(answers.map(a => `${a.x}\0${a.y}\0`).join(''));
        const pointsAt = (texts.length + 3) & ~3;
        const at = module._malloc(pointsAt + 8 * answers.length);
        try {
          bytes().set(texts, at);
          const points = ints(at + pointsAt, 2 * answers.length);
          answers.forEach((a, i) => { points[2 * i] = a.rightX; points[2 * i + 1] = a.rightY; });
          const marks = module._souradnice_mark(at, at + pointsAt, answers.length);
          return [...ints(marks + 4, answers.length)].map(m => m === 1);
        } finally {
          module._free(at);
        }
      },

      // The worksheets' texts (the PDF's): name -> text with %s for values.
      sheetTexts() {
        const texts = new Map();
        for (const line of new TextDecoder().decode(cString(module._souradnice_sheet_texts())).split('\n')) {
          const tab = line.indexOf('\t');
          if (tab > 0) texts.set(line.slice(0, tab), line.slice(tab + 1));
        }
        return texts;
      },
      // The passes of a code's number: { rows, points, passes: [{ plane
      // (640 x rows colour indices), answers (a text per point) }] }, or null.
      worksheet(number, count) {
        const points = module._souradnice_worksheet_points();
        const answerBytes = module._souradnice_worksheet_answer_bytes();
        const rows = module._souradnice_worksheet_rows();
        const block = module._souradnice_worksheet(number, count);
        if (!block) return null;
        const planeBytes = 640 * rows;
        const decoder = new TextDecoder('ascii');
        const passes = [];
        for (let p = 0; p < count; p++) {
          const at = block + p * (planeBytes + points * answerBytes);
          const answers = [];
          for (let i = 0; i < points; i++) {
            const line = bytes().subarray(at + planeBytes + answerBytes * i, at + planeBytes + answerBytes * (i + 1));
            answers.push(decoder.decode(line.subarray(0, line.indexOf(0) < 0 ? answerBytes : line.indexOf(0))));
          }
          passes.push({ plane: bytes().slice(at, at + planeBytes), answers });
        }
        module._free(block);
        return { rows, points, passes };
      },
    };
  },
};
