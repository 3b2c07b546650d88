// What in a linked module can be on the stack while the run waits (for a key,
// or a pause), and whether ASYNCIFY instruments all of it: a function left out
// would carry on as if the wait had returned, and run again from its start
// when the wait ends.
//
//   node check-waits.mjs --list OUT MODULE.wasm SYMBOLS MODULE.js
//       writes their names, for ASYNCIFY_ONLY, from a module that has its
//       functions as written (linked with ASYNCIFY_ONLY=dynCall_*)
//   node check-waits.mjs MODULE.wasm SYMBOLS MODULE.js
//       fails, naming each function left out and the way it reaches a wait
//
// SYMBOLS is the module's symbol map (emcc --emit-symbol-map), which names the
// functions; the module's script tells which of its imports wait (EM_ASYNC_JS
// gives them as __asyncjs__NAME), beside Emscripten's own that may
// (emscripten_sleep and the like). What can reach a wait is worked out from
// the module alone, and errs only towards more:
// - a direct call reaches its callee;
// - a call through the table whose slot is a constant (Emscripten's invoke_*,
//   a call inside a try or with destructors to run, names its callee so)
//   reaches that slot's function; so does one whose slot is a parameter that
//   every caller passes as a constant (Binaryen's merged functions); an
//   invoke_* goes there through the module's dynCall_ of its signature, which
//   is on the way too;
// - any other (a virtual call, a std::function) may reach every function of
//   the table with the callee's signature whose slot a pointer may hold: any
//   word of the data, any constant that goes anywhere but into such a slot, a
//   comparison or a memory address.
// A function counts as instrumented when it reads ASYNCIFY's state, which an
// instrumented function does on entry and after each call that may wait.
import { readFileSync, writeFileSync } from 'node:fs';

const args = process.argv.slice(2);
const listFile = args[0] === '--list' ? args.splice(0, 2)[1] : null;
const [wasmFile, symbolsFile, scriptFile] = args;
if (!scriptFile) {
  console.error('usage: node check-waits.mjs [--list OUT] MODULE.wasm SYMBOLS MODULE.js');
  process.exit(2);
}
function fail(message) {
  console.error(`check-waits: ${wasmFile}: ${message}`);
  process.exit(1);
}
const bytes = readFileSync(wasmFile);
// Binaryen writes "(" as \28 and so on.
const decodeName = name => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
const names = new Map(readFileSync(symbolsFile, 'utf8').split('\n').filter(Boolean).map(line => {
  const colon = line.indexOf(':');
  return [Number(line.slice(0, colon)), decodeName(line.slice(colon + 1))];
}));
const script = readFileSync(scriptFile, 'utf8');

let at = 0;
const byte = () => bytes[at++];
function uleb() {
  let result = 0, shift = 0, b;
  do { b = byte(); result += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80);
  return result;
}
function sleb() {  // exact for 32 bits, which is all that is read
  let result = 0, shift = 0, b;
  do { b = byte(); result |= (b & 0x7f) << shift; shift += 7; } while (b & 0x80);
  return shift < 32 && (b & 0x40) ? result | (-1 << shift) : result;
}
const valueType = t => ({ 0x7f: 'i32', 0x7e: 'i64', 0x7d: 'f32', 0x7c: 'f64' })[t] ?? `t${t}`;
const signature = (params, results) => `${params.join(',')}->${results.join(',')}`;

const types = [];      // {params, results, sig} of each type index
const functions = [];  // in index order, imports first
const table = [];      // table slot -> function index
const escaped = new Set();  // constants that may be a table slot kept for a call through a pointer
const escape = values => { for (const v of values) if (typeof v === 'number') escaped.add(v); };
const exported = new Set();
let imports = 0;
const newFunction = (index, type, imported) => ({
  name: names.get(index) ?? `#${index}`, type, imported,
  calls: [],        // direct callees
  invokes: [],      // {callee: invoke_* import, slot: constant first argument or null}
  indirect: [],     // {sig, slot} of each call_indirect, the slot when it is a constant
  callArgs: [],     // {callee, args} of each direct call, to follow a slot passed as an argument
  paramsWritten: new Set(),
  globalsRead: new Set(), globalsWritten: new Set(),
});

function initValue() {
  let value = null;
  for (let op = byte(); op !== 0x0b; op = byte()) {
    if (op === 0x41) value = sleb();
    else if (op === 0x42) sleb();
    else if (op === 0x23) uleb();
    else fail(`unexpected instruction 0x${op.toString(16)} in an initialiser`);
  }
  return value;
}

// Walks one function body with an abstract stack (a constant i32, {param} for
// a parameter as it came, or null for anything else), to see the slot of each
// call through the table, and which constants go anywhere but into such a
// slot, a comparison or a memory address: those may be kept as a pointer to
// a function.
const comparison = op => op >= 0x45 && op <= 0x66;
const unary = op => op === 0x45 || op === 0x50 || (op >= 0x67 && op <= 0x69) || (op >= 0x79 && op <= 0x7b)
  || (op >= 0x8b && op <= 0x91) || (op >= 0x99 && op <= 0x9f) || (op >= 0xa7 && op <= 0xc4);
const binary = op => (op >= 0x46 && op <= 0x4f) || (op >= 0x51 && op <= 0x66) || (op >= 0x6a && op <= 0x78)
  || (op >= 0x7c && op <= 0x8a) || (op >= 0x92 && op <= 0x98) || (op >= 0xa0 && op <= 0xa6);
function readBody(func, end) {
  for (let groups = uleb(), i = 0; i < groups; ++i) { uleb(); byte(); }
  const stack = [];
  const frames = [];   // {height, results}
  let dead = 0;        // > 0: after a branch, inside that many blocks of unreachable code
  const pop = n => {
    if (n > stack.length - (frames.at(-1)?.height ?? 0)) fail(`cannot follow the stack of ${func.name}`);
    const values = stack.slice(stack.length - n);
    stack.length -= n;
    return values;
  };
  const push = (n, value = null) => { for (let i = 0; i < n; ++i) stack.push(value); };
  const blockType = () => {
    const t = bytes[at];
    if (t === 0x40) { ++at; return { params: 0, results: 0 }; }
    if (t >= 0x7b && t <= 0x7f) { ++at; return { params: 0, results: 1 }; }
    const type = types[sleb()];
    return { params: type.params.length, results: type.results.length };
  };
  while (at < end) {
    const op = byte();
    if (op === 0x02 || op === 0x03 || op === 0x04) {
      const { params, results } = blockType();
      if (dead) { ++dead; continue; }
      if (op === 0x04) pop(1);
      frames.push({ height: stack.length - params, params, results });
      continue;
    }
    if (op === 0x05 || op === 0x0b) {
      if (dead > 1) { if (op === 0x0b) --dead; continue; }
      dead = 0;
      const frame = frames.at(-1);
      escape(stack.slice(frame?.height ?? 0));  // a block's results, or the function's
      if (!frame) break;  // the function's end
      stack.length = frame.height;
      if (op === 0x0b) { frames.pop(); push(frame.results); } else push(frame.params);
      continue;
    }
    // Immediates, which dead code has too.
    let callee = null, indirectType = null, constant = null, local = null;
    if (op === 0x10) callee = uleb();
    else if (op === 0x11) { indirectType = types[uleb()]; uleb(); }
    else if (op === 0x23) func.globalsRead.add(uleb());
    else if (op === 0x24) func.globalsWritten.add(uleb());
    else if (op >= 0x20 && op <= 0x22) {
      local = uleb();
      if (op !== 0x20 && local < func.type.params.length) func.paramsWritten.add(local);
    } else if (op === 0x0c || op === 0x0d || op === 0x25 || op === 0x26 || op === 0xd2) uleb();
    else if (op === 0x0e) { for (let n = uleb(), i = 0; i <= n; ++i) uleb(); }
    else if (op === 0x1c) { const n = uleb(); at += n; }
    else if (op >= 0x28 && op <= 0x3e) { uleb(); uleb(); }
    else if (op === 0x3f || op === 0x40 || op === 0xd0) ++at;
    else if (op === 0x41) constant = sleb();
    else if (op === 0x42) sleb();
    else if (op === 0x43) at += 4;
    else if (op === 0x44) at += 8;
    let sub = null;
    if (op === 0xfc) {
      sub = uleb();
      if (sub === 8) { uleb(); ++at; }
      else if (sub === 9 || sub === 13 || (sub >= 15 && sub <= 17)) uleb();
      else if (sub === 10) at += 2;
      else if (sub === 11) ++at;
      else if (sub === 12 || sub === 14) { uleb(); uleb(); }
      else if (sub > 17) fail(`unknown instruction 0xfc ${sub} in ${func.name}`);
    }
    if (callee !== null) {
      const target = functions[callee];
      const n = target.type.params.length;
      const args = dead ? [] : pop(n);
      if (target.imported && invokeTarget(target.name)) {
        func.invokes.push({ callee, slot: dead ? null : args[0] });
        escape(args.slice(1));
      } else {
        func.calls.push(callee);
        func.callArgs.push({ callee, args });
        escape(args);
      }
      if (!dead) push(target.type.results.length);
      continue;
    }
    if (indirectType) {
      const operands = dead ? [] : pop(indirectType.params.length + 1);
      func.indirect.push({ sig: indirectType.sig, slot: operands.at(-1) ?? null });
      escape(operands.slice(0, -1));
      if (!dead) push(indirectType.results.length);
      continue;
    }
    if (dead) continue;
    // What a branch carries leaves with it.
    if (op >= 0x0c && op <= 0x0f) escape(stack);
    if (op === 0x00 || op === 0x0c || op === 0x0e || op === 0x0f) { dead = 1; }
    else if (op === 0x01) {}
    else if (op === 0x0d || op === 0x1a) pop(1);
    else if (op === 0x21 || op === 0x24) escape(pop(1));
    else if (op === 0x1b || op === 0x1c) { escape(pop(3).slice(0, 2)); push(1); }
    else if (op === 0x20) push(1, local < func.type.params.length ? { param: local } : null);
    else if (op === 0x23 || op === 0x3f || (op >= 0x42 && op <= 0x44) || op === 0xd0
        || op === 0xd2) push(1);
    else if (op === 0x41) push(1, constant);
    else if ((op >= 0x28 && op <= 0x35) || comparison(op)) { pop(binary(op) ? 2 : 1); push(1); }
    else if (op === 0x22 || op === 0x25 || op === 0x40 || op === 0xd1 || unary(op)) { escape(pop(1)); push(1); }
    else if (op >= 0x36 && op <= 0x3e) escape(pop(2).slice(1));
    else if (op === 0x26) escape(pop(2));
    else if (binary(op)) { escape(pop(2)); push(1); }
    else if (op === 0xfc) {
      if (sub <= 7) { escape(pop(1)); push(1); }
      else if (sub === 15) { escape(pop(2)); push(1); }
      else if (sub === 16) push(1);
      else if (sub !== 9 && sub !== 13) escape(pop(3));
    } else fail(`unknown instruction 0x${op.toString(16)} in ${func.name}`);
  }
}

// Emscripten's invoke_<result><params> calls the table's function at its first
// argument: v void, i i32, j i64, f f32, d f64.
const letters = { v: [], i: ['i32'], j: ['i64'], f: ['f32'], d: ['f64'] };
function invokeTarget(name) {
  const m = /(?:^|\$)invoke_([vijfd])([ijfd]*)$/.exec(name);
  return m && signature([...m[2]].flatMap(c => letters[c]), letters[m[1]]);
}

if (bytes.readUInt32LE(0) !== 0x6d736100) fail('not a WebAssembly module');
at = 8;
while (at < bytes.length) {
  const id = byte();
  const size = uleb();
  const end = at + size;
  if (id === 1) {
    for (let n = uleb(), i = 0; i < n; ++i) {
      if (byte() !== 0x60) fail('a type that is no function type');
      const params = Array.from({ length: uleb() }, () => valueType(byte()));
      const results = Array.from({ length: uleb() }, () => valueType(byte()));
      types.push({ params, results, sig: signature(params, results) });
    }
  } else if (id === 2) {
    for (let n = uleb(), i = 0; i < n; ++i) {
      for (let part = 0; part < 2; ++part) {  // module, field
        const length = uleb();
        at += length;
      }
      const kind = byte();
      if (kind === 0) { functions.push(newFunction(functions.length, types[uleb()], true)); ++imports; }
      else if (kind === 1) { byte(); const flags = uleb(); uleb(); if (flags & 1) uleb(); }
      else if (kind === 2) { const flags = uleb(); uleb(); if (flags & 1) uleb(); }
      else if (kind === 3) at += 2;
    }
  } else if (id === 3) {
    for (let n = uleb(), i = 0; i < n; ++i) functions.push(newFunction(functions.length, types[uleb()], false));
  } else if (id === 7) {
    for (let n = uleb(), i = 0; i < n; ++i) {
      const length = uleb();
      at += length;
      const kind = byte();
      const index = uleb();
      if (kind === 0) exported.add(index);
    }
  } else if (id === 6) {
    for (let n = uleb(), i = 0; i < n; ++i) { at += 2; escape([initValue()]); }
  } else if (id === 11) {
    // Every aligned word of the data may be a pointer to a function (a vtable's, say).
    for (let n = uleb(), i = 0; i < n; ++i) {
      const flags = uleb();
      if (flags === 2) uleb();
      const address = flags === 1 ? null : initValue();
      const length = uleb();
      for (let j = 0; j + 4 <= length; ++j) {
        if (address === null || (address + j) % 4 === 0) escaped.add(bytes.readInt32LE(at + j));
      }
      at += length;
    }
  } else if (id === 9) {
    for (let n = uleb(), i = 0; i < n; ++i) {
      if (uleb() !== 0) fail('an element segment of a kind this check does not read');
      const offset = initValue();
      if (offset === null) fail('an element segment at a place that is no constant');
      for (let m = uleb(), j = 0; j < m; ++j) table[offset + j] = uleb();
    }
  } else if (id === 10) {
    for (let n = uleb(), i = 0; i < n; ++i) {
      const bodyEnd = uleb() + at;
      readBody(functions[imports + i], bodyEnd);
      at = bodyEnd;
    }
  }
  at = end;
}
const byName = new Map(functions.map((f, i) => [f.name, i]));

// The imports that wait: ours (EM_ASYNC_JS), and Emscripten's own that may.
const emscriptenWaits = /^(emscripten_(sleep|wget|wget_data|idb_\w+|scan_registers|lazy_load_code|fiber_swap)|SDL_Delay|fd_sync|__wasi_fd_sync|_emval_await|_dlopen_js)$/;
const waits = functions.filter(f => f.imported
  && (script.includes(`__asyncjs__${f.name}`) || emscriptenWaits.test(f.name)));
if (waits.length === 0) fail('no import waits (no EM_ASYNC_JS in the script?)');

// A slot a function takes as a parameter (as Binaryen's merged functions do)
// is one of the constants its callers pass, when the function is called
// from nowhere else and never changes the parameter.
const inTable = new Set(table);
const passed = functions.map(() => []);
for (const f of functions) for (const { callee, args } of f.callArgs) passed[callee].push(args);
function slotsOf(index, slot) {
  if (slot === null || typeof slot === 'number') return [slot];
  const f = functions[index];
  const args = passed[index].map(a => a[slot.param]);
  if (exported.has(index) || inTable.has(index) || f.paramsWritten.has(slot.param)
      || !args.every(a => typeof a === 'number')) return [null];
  return args;
}

// Who may call whom.
const callers = functions.map(() => new Set());
const tableBySignature = new Map();
// A call through a pointer reaches only functions whose slot a pointer may hold.
for (const index of new Set(table.filter((i, slot) => i !== undefined && escaped.has(slot)))) {
  const sig = functions[index].type.sig;
  if (!tableBySignature.has(sig)) tableBySignature.set(sig, []);
  tableBySignature.get(sig).push(index);
}
// A call through the table at a slot (null: any slot a pointer may hold).
function byTable(from, sig, slot) {
  const callees = slot === null ? tableBySignature.get(sig) ?? [] : table[slot] === undefined ? [] : [table[slot]];
  for (const callee of callees) for (const caller of from) callers[callee].add(caller);
}
// Emscripten's invoke_X is JavaScript that calls the module's dynCall_X
// (legalstub$dynCall_X where X has an i64), which is then on the stack too.
const dynCalls = name => {
  const x = name.slice(name.indexOf('invoke_') + 'invoke_'.length);
  return [`dynCall_${x}`, `legalstub$dynCall_${x}`].map(n => byName.get(n)).filter(i => i !== undefined);
};
functions.forEach((f, index) => {
  for (const callee of f.calls) callers[callee].add(index);
  for (const { sig, slot } of f.indirect) for (const s of slotsOf(index, slot)) byTable([index], sig, s);
  for (const { callee, slot } of f.invokes) {
    callers[callee].add(index);
    const name = functions[callee].name;
    for (const s of slotsOf(index, slot)) byTable([index, ...dynCalls(name)], invokeTarget(name), s);
  }
});

// Everything that can reach a wait, each with the callee it reaches it through.
const reaches = new Map(waits.map(f => [byName.get(f.name), null]));
const queue = [...reaches.keys()];
while (queue.length) {
  const callee = queue.shift();
  for (const caller of callers[callee]) {
    if (reaches.has(caller)) continue;
    reaches.set(caller, callee);
    queue.push(caller);
  }
}
const reaching = [...reaches.keys()].map(i => functions[i]).filter(f => !f.imported)
  .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
// For ASYNCIFY_ONLY, where emcc reads "." as a space (a "*" matches it too)
// and a name with a "*" in it is a pattern. A name that another pattern of
// the list already matches is left out, as Binaryen warns of a pattern it
// finds no function for (it takes each function's first match).
if (listFile) {
  const patterns = reaching.map(f => f.name.replaceAll('.', '*'));
  const matcher = pattern => new RegExp(`^${pattern.split('*').map(part =>
    part.replace(/[\\^$+?.()|[\]{}]/g, '\\$&')).join('.*')}$`);
  const matches = (pattern, name) => pattern.includes('*') ? matcher(pattern).test(name) : pattern === name;
  let kept = patterns.filter((pattern, i) => !patterns.some((other, j) => j !== i && other.includes('*')
    && matches(other, reaching[i].name) && !(matches(pattern, reaching[j].name) && j > i)));
  if (!reaching.every(f => kept.some(pattern => matches(pattern, f.name)))) kept = patterns;
  writeFileSync(listFile, kept.map(pattern => `${pattern}\n`).join(''));
  console.log(`check-waits: ${reaching.length} functions can reach a wait (${waits.map(f => f.name).join(', ')})`);
  process.exit(0);
}

// ASYNCIFY's state: the one global that both asyncify_start_unwind and
// asyncify_stop_unwind set.
const runtime = name => {
  const index = byName.get(name);
  if (index === undefined) fail(`no ${name}: not linked with ASYNCIFY, or no symbol map`);
  return functions[index];
};
const stateGlobals = [...runtime('asyncify_start_unwind').globalsWritten]
  .filter(g => runtime('asyncify_stop_unwind').globalsWritten.has(g));
if (stateGlobals.length !== 1) fail('cannot tell which global is ASYNCIFY\'s state');
const [state] = stateGlobals;
const instrumented = f => !f.imported && f.globalsRead.has(state);

const missing = reaching.filter(f => !instrumented(f));
if (missing.length) {
  console.error(`check-waits: ${wasmFile}: ${missing.length} function(s) can reach a wait but are not ` +
    'instrumented for ASYNCIFY; each with the way it reaches one:');
  for (const f of missing) {
    const path = [];
    for (let i = byName.get(f.name); i !== null; i = reaches.get(i)) path.push(functions[i].name);
    console.error(`  ${path.join('\n    -> ')}`);
  }
  process.exit(1);
}
console.log(`check-waits: ${reaching.length} functions can reach a wait (${waits.map(f => f.name).join(', ')}), ` +
  `all instrumented; ${functions.filter(instrumented).length} instrumented in all`);
