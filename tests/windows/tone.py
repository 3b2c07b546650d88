#!/usr/bin/env python3
"""Reads the speaker's output that ALSA's file plugin wrote (a WAV file) and
checks it holds the beep: a square wave of 800 Hz, at least a quarter of a
second of it. Exit status 0 when it does, 1 otherwise (saying why)."""
import struct
import sys
import wave


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: tone.py BEEP.wav')
    try:
        with wave.open(sys.argv[1], 'rb') as w:
            rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
            frames = w.readframes(w.getnframes())
    except (OSError, EOFError, wave.Error) as error:
        print(f'no sound written yet ({error})')
        return 1
    if width != 2:
        print(f'{8 * width}-bit samples, not 16')
        return 1
    samples = struct.unpack(f'<{len(frames) // 2}h', frames)[::channels]
    # Length and pitch over the sounding samples alone: a loaded machine's
    # mixer may write a period of silence before the tone, which is neither
    # a longer nor a lower one.
    loud = [s for s in samples if s != 0]
    seconds = len(loud) / rate
    if seconds < 0.24:
        print(f'{seconds:.3f} s of sound, not a beep of 0.25 s')
        return 1
    changes = sum(1 for a, b in zip(loud, loud[1:]) if (a < 0) != (b < 0))
    hertz = changes / 2 / seconds
    levels = {abs(s) for s in loud}
    if abs(hertz - 800) > 16 or len(levels) != 1:
        print(f'not an 800 Hz square wave: {hertz:.0f} Hz, levels {sorted(levels)[:5]}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
