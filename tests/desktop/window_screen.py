#!/usr/bin/env python3
"""Reads a screenshot of the program's window (binary PPM) back as the
640x350 screen of colour indices and compares it with a raw screen.

The window shows the screen at 4:3, centred, scaled with sharp pixels, so
the middle of each screen pixel shows that pixel's colour exactly. With
--every-pixel each window pixel must show the screen pixel under its centre
(at a centre on the edge of two, the right or lower one) and the bars
around the picture black.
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


def every_pixel(path, expected):
    """Each window pixel against the screen pixel under its centre, and the
    bars black: the number of window pixels that differ and the first."""
    w, h, rgb = read_ppm(path)
    target_w, target_h = w, w * 3 // 4
    if target_h > h:
        target_w, target_h = h * 4 // 3, h
    x0, y0 = (w - target_w) // 2, (h - target_h) // 2
    colours = {i: bytes(ega_rgb(v)) for i, v in enumerate(EGA)}
    black = bytes(3 * w)
    columns = [(2 * x + 1) * WIDTH // (2 * target_w) for x in range(target_w)]
    wrong, first = 0, None
    for y in range(h):
        row = rgb[3 * w * y:3 * w * (y + 1)]
        if y < y0 or y >= y0 + target_h:
            want = black
        else:
            sy = (2 * (y - y0) + 1) * HEIGHT // (2 * target_h)
            src = expected[sy * WIDTH:(sy + 1) * WIDTH]
            want = black[:3 * x0] + b''.join(colours[src[c]] for c in columns) + \
                black[:3 * (w - x0 - target_w)]
        if row != want:
            for x in range(w):
                if row[3 * x:3 * x + 3] != want[3 * x:3 * x + 3]:
                    wrong += 1
                    if first is None:
                        first = (x, y)
    return wrong, first


def main():
    args = sys.argv[1:]
    whole = args[:1] == ['--every-pixel']
    if whole:
        args = args[1:]
    if len(args) != 2:
        sys.exit('usage: window_screen.py [--every-pixel] SCREENSHOT.ppm EXPECTED.raw')
    sys.argv[1:] = args
    screen, unknown = screen_of_window(sys.argv[1])
    expected = open(sys.argv[2], 'rb').read()
    if len(expected) != WIDTH * HEIGHT:
        sys.exit(f'{sys.argv[2]}: {len(expected)} bytes, not a raw screen')
    if whole:
        wrong, first = every_pixel(sys.argv[1], expected)
        if wrong:
            print(f'{wrong} window pixels differ from the nearest screen pixel; first at {first}')
            return 1
        return 0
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
