// The page's canvas against the replay tool: both as colour indices, one a
// pixel, compared pixel by pixel.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

// What device pixel (x, y) of a width×height picture of a screen of colour
// indices shows, as [r, g, b], palette colours packed as 0xRRGGBB: along an
// axis of at least the screen's pixels, the screen pixel under its centre;
// along one of fewer, the mean of those it covers, weighted by the part of
// each it covers (fractions), as the window painter paints it.
export function shownPixel(screen, palette, width, height) {
  const along = (n, s) => p => {
    if (n >= s) return [[Math.floor((2 * p + 1) * s / (2 * n)), 1]];
    const taps = [];  // in 1/n of a screen pixel: p covers [p * s, (p + 1) * s)
    for (let j = Math.floor(p * s / n); j * n < (p + 1) * s; j++) {
      const part = Math.min((j + 1) * n, (p + 1) * s) - Math.max(j * n, p * s);
      if (part > 0) taps.push([j, part / s]);
    }
    return taps;
  };
  const columns = along(width, 640);
  const rows = along(height, 350);
  return (x, y) => {
    const rgb = [0, 0, 0];
    for (const [row, wr] of rows(y)) {
      for (const [column, wc] of columns(x)) {
        const v = palette[screen[row * 640 + column]];
        for (let i = 0; i < 3; i++) rgb[i] += wr * wc * (v >> (16 - 8 * i) & 255);
      }
    }
    return rgb;
  };
}

// Whether a shown 0xRRGGBB is the wanted [r, g, b], to rounding.
export const nearPixel = (got, want) => want.every((v, i) => Math.abs((got >> (16 - 8 * i) & 255) - v) <= 2);

// The screen's 640x350 pixels as colour indices (255 for a pixel in no
// palette colour), as the page last drew them; and that the canvas shows
// them: it holds the device pixels of its box, each a copy of the screen
// pixel under its centre (column floor((x + 1/2) * 640 / width), row
// floor((y + 1/2) * 350 / height)), as the desktop windows show it, or
// where the box is narrower than 640 or shorter than 350, shownPixel's mean.
export async function canvasIndices(page) {
  return (await canvasPicture(page)).indices;
}

// canvasIndices' screen, and where the canvas is averaged (narrower than
// 640 or shorter than 350) its picture: { indices, small: { width, height,
// palette, rgba } or null }.
export async function canvasPicture(page) {
  const { base64, misdrawn, small } = await page.evaluate(() => {
    const { frame, palette } = window.souradnice;
    const index = new Map(palette.map((rgb, i) => [rgb, i]));
    const colour = (data, i) => {
      const rgb = data[4 * i] << 16 | data[4 * i + 1] << 8 | data[4 * i + 2];
      return index.has(rgb) ? index.get(rgb) : 255;
    };
    const out = new Uint8Array(frame.width * frame.height);
    for (let i = 0; i < out.length; i++) out[i] = colour(frame.data, i);
    const canvas = document.getElementById('screen');
    const { width, height } = canvas;
    const shown = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const encode = bytes => {
      let out = '';
      for (let i = 0; i < bytes.length; i += 0x8000) out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(out);
    };
    // Averaged: checked outside, against the mean.
    const small = width < frame.width || height < frame.height ?
      { width, height, palette, rgba: encode(new Uint8Array(shown.buffer)) } : null;
    let misdrawn = 0;
    for (let y = 0; y < height && !small; y++) {
      const row = Math.floor((2 * y + 1) * frame.height / (2 * height)) * frame.width;
      for (let x = 0; x < width; x++) {
        const column = Math.floor((2 * x + 1) * frame.width / (2 * width));
        if (colour(shown, y * width + x) !== out[row + column]) misdrawn++;
      }
    }
    return { base64: encode(out), misdrawn, small };
  });
  const indices = Buffer.from(base64, 'base64');
  if (small) {
    const rgba = small.rgba = Buffer.from(small.rgba, 'base64');
    const want = shownPixel(indices, small.palette, small.width, small.height);
    for (let y = 0; y < small.height; y++) {
      for (let x = 0; x < small.width; x++) {
        const at = 4 * (y * small.width + x);
        if (!nearPixel(rgba[at] << 16 | rgba[at + 1] << 8 | rgba[at + 2], want(x, y))) misdrawn++;
      }
    }
  }
  assert.equal(misdrawn, 0, 'canvas pixels that are not what the screen pixels under them give');
  return { indices, small };
}

// The screen pixels of an averaged picture (canvasPicture's small) that
// show nowhere: each pixel that differs from a neighbour must move some
// device pixel it covers by at least `levels` in a channel against the same
// picture with that pixel in the neighbour's colour, so that no stroke of a
// glyph or a line is lost. Returns their count and the first of them.
export function unseenPixels(indices, { width, height, palette, rgba }, levels = 8) {
  const taps = (n, s) => {
    const out = Array.from({ length: s }, () => []);  // screen pixel -> [device pixel, weight]
    for (let p = 0; p < n; p++) {
      if (n >= s) {
        out[Math.floor((2 * p + 1) * s / (2 * n))].push([p, 1]);
        continue;
      }
      for (let j = Math.floor(p * s / n); j * n < (p + 1) * s; j++) {
        const part = Math.min((j + 1) * n, (p + 1) * s) - Math.max(j * n, p * s);
        if (part > 0) out[j].push([p, part / s]);
      }
    }
    return out;
  };
  const columns = taps(width, 640);
  const rows = taps(height, 350);
  const channel = (rgb, i) => rgb >> (16 - 8 * i) & 255;
  let unseen = 0;
  let first = null;
  for (let y = 0; y < 350; y++) {
    for (let x = 0; x < 640; x++) {
      const c = palette[indices[y * 640 + x]];
      const other = [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]]
          .filter(([u, v]) => u >= 0 && u < 640 && v >= 0 && v < 350)
          .map(([u, v]) => palette[indices[v * 640 + u]]).find(n => n !== c);
      if (other === undefined) continue;
      // The device pixel as shown, less what this pixel gives it, plus what the neighbour's colour would.
      let seen = false;
      for (const [py, wy] of rows[y]) {
        for (const [px, wx] of columns[x]) {
          const at = 4 * (py * width + px);
          for (let i = 0; i < 3 && !seen; i++) {
            const without = rgba[at + i] + wy * wx * (channel(other, i) - channel(c, i));
            seen = Math.abs(rgba[at + i] - without) >= levels;
          }
        }
      }
      if (!seen) {
        unseen++;
        first ??= { x, y };
      }
    }
  }
  return { unseen, first };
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

// A PNG as the browsers' screenshots write it (8 bits per channel, RGB or
// RGBA, not interlaced) read into 0xRRGGBB values, row by row.
export function decodePng(png) {
  assert.equal(png.subarray(1, 4).toString(), 'PNG', 'a PNG');
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.subarray(at + 4, at + 8).toString();
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[12]], [8, 0], '8 bits a channel, not interlaced');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
          : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      assert.ok(predicted !== undefined, `PNG filter ${filter}`);
      rows[y * stride + i] = (line[i] + predicted) & 255;
    }
  }
  const rgb = new Uint32Array(width * height);
  for (let i = 0; i < rgb.length; i++) {
    rgb[i] = rows[i * channels] << 16 | rows[i * channels + 1] << 8 | rows[i * channels + 2];
  }
  return { width, height, rgb };
}
