#!/usr/bin/env python3
"""Reads a screenshot of the program's window (binary PPM) back as the
640x350 screen of colour indices and compares it with a raw screen.

The window shows the screen at 4:3, centred, scaled with sharp pixels, so
the middle of each screen pixel shows that pixel's colour exactly.
Exit status 0 when every pixel matches, 1 otherwise (with a summary)."""
import sys

WIDTH, HEIGHT = 640, 350
EGA = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F]


def ega_rgb(v):
    # Bits r g b R G B from bit 5 down: 55h for a low bit, AAh for a high one.
    return tuple(0x55 * ((v >> low) & 1) + 0xAA * ((v >> high) & 1)
                 for low, high in ((5, 2), (4, 1), (3, 0)))


PALETTE = {ega_rgb(v): i for i, v in enumerate(EGA)}


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit(f'{path}: not an 8-bit binary PPM')
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def screen_of_window(path):
    w, h, rgb = read_ppm(path)
    target_w, target_h = w, w * 3 // 4
    if target_h > h:
        target_w, target_h = h * 4 // 3, h
    x0, y0 = (w - target_w) // 2, (h - target_h) // 2
    screen = bytearray(WIDTH * HEIGHT)
    unknown = 0
    for y in range(HEIGHT):
        wy = y0 + (2 * y + 1) * target_h // (2 * HEIGHT)
        for x in range(WIDTH):
            wx = x0 + (2 * x + 1) * target_w // (2 * WIDTH)
            p = 3 * (wy * w + wx)
            colour = PALETTE.get(tuple(rgb[p:p + 3]))
            if colour is None:
                unknown += 1
                colour = 255
            screen[y * WIDTH + x] = colour
    return screen, unknown


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: window_screen.py SCREENSHOT.ppm EXPECTED.raw')
    screen, unknown = screen_of_window(sys.argv[1])
    expected = open(sys.argv[2], 'rb').read()
    if len(expected) != WIDTH * HEIGHT:
        sys.exit(f'{sys.argv[2]}: {len(expected)} bytes, not a raw screen')
    diffs = [i for i in range(len(expected)) if screen[i] != expected[i]]
    if not diffs:
        return 0
    first = diffs[0]
    rows = sorted({i // WIDTH for i in diffs})
    print(f'{len(diffs)} pixels differ ({unknown} not a palette colour); first at '
          f'x={first % WIDTH} y={first // WIDTH}: window {screen[first]}, expected '
          f'{expected[first]}; pixel rows {rows[0]}..{rows[-1]}')
    return 1


if __name__ == '__main__':
    sys.exit(main())
