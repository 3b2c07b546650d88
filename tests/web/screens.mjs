// The page's canvas against the replay tool: both as colour indices, one a
// pixel, compared pixel by pixel.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

// The canvas as colour indices; 255 for a pixel in no palette colour.
export async function canvasIndices(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const index = new Map(window.souradnice.palette.map((rgb, i) => [rgb, i]));
    const out = new Uint8Array(canvas.width * canvas.height);
    for (let i = 0; i < out.length; i++) {
      const rgb = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
      out[i] = index.has(rgb) ? index.get(rgb) : 255;
    }
    let text = '';
    for (let i = 0; i < out.length; i += 0x8000) {
      text += String.fromCharCode(...out.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The replay tool's screen (its --raw) after the keys of script at the time of day.
export function replayScreen(replay, scratch, time, script) {
  const raw = join(scratch, 'screen.raw');
  execFileSync(replay, ['--time', time, '--raw', raw, '--', script], { stdio: 'pipe' });
  return readFileSync(raw);
}

export function assertSameScreen(actual, expected, what) {
  assert.equal(actual.length, 640 * 350, `${what}: canvas size`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < actual.length; i++) {
    if (actual[i] !== expected[i]) {
      differing++;
      if (first < 0) first = i;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ` +
      `(${first % 640}, ${Math.floor(first / 640)}): canvas ${actual[first]}, ` +
      `replay ${expected[first]}`);
}

// The whole outcome of the replay tool for the keys of script: its screen,
// what the program wrote, how many beeps, and how it ended ("exit N" or
// "waiting for a key").
export function replayRun(replay, scratch, time, script) {
  const raw = join(scratch, 'screen.raw');
  const run = spawnSync(replay, ['--time', time, '--raw', raw, '--', script]);
  const report = run.stderr.toString();
  assert.match(report, /^ended: /m, `replay of ${JSON.stringify(script)}: ${report}`);
  return {
    screen: readFileSync(raw),
    stdout: run.stdout.toString('latin1'),
    beeps: Number(/^beeps: (\d+)$/m.exec(report)[1]),
    ended: /^ended: (.*)$/m.exec(report)[1],
  };
}

// The drill's answers on the results screen the replay's keys end on
// (rows 2 to 11, «A[-3; 5]»), read back cell by cell against the replay
// tool's own glyph set: [{letter, x, y}] for A..J.
export function replayAnswers(replay, scratch, time, script) {
  const glyphFile = join(scratch, 'glyphs');
  execFileSync(replay, ['--glyphs', glyphFile]);
  const glyphs = readFileSync(glyphFile);
  const raw = replayScreen(replay, scratch, time, script);
  const charAt = (row, column) => {
    for (let code = 32; code < 128; code++) {
      let same = true;
      for (let y = 0; y < 14 && same; y++) {
        for (let x = 0; x < 8 && same; x++) {
          const set = raw[((row - 1) * 14 + y) * 640 + (column - 1) * 8 + x] !== 0;
          same = set === ((glyphs[code * 14 + y] >> (7 - x) & 1) === 1);
        }
      }
      if (same) return String.fromCharCode(code);
    }
    return '?';
  };
  const answers = [];
  for (let row = 2; row <= 11; row++) {
    let line = '';
    for (let column = 1; column <= 12 && !line.endsWith(']'); column++) line += charAt(row, column);
    const m = /^([A-J])\[ ?(-?\d+); ?(-?\d+)\]$/.exec(line);
    assert.ok(m, `result line ${row}: ${line}`);
    answers.push({ letter: m[1], x: Number(m[2]), y: Number(m[3]) });
  }
  return answers;
}
