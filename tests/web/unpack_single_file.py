#!/usr/bin/env python3
"""Writes the one-file page (souradnice.html) as a page with its scripts
unpacked into it, to stdout, or with --module the size of the module packed
inside it, so that the package tests can look inside it without a browser.

    unpack_single_file.py PAGE.html [--module]
"""
import gzip
import re
import sys

ALPHABET = [chr(0x23 + i) for i in range(92) if chr(0x23 + i) not in '<\\'][:85]
DIGIT = {c: i for i, c in enumerate(ALPHABET)}


def packed(html, name):
    found = re.search(r'<script type="application/x-gzip-85" id="%s" data-bytes="(\d+)">([^<]*)</script>\n?'
                      % name, html)
    if not found:
        sys.exit(f'{sys.argv[1]}: no {name} inside')
    text = found.group(2)
    out = bytearray()
    for at in range(0, len(text), 5):
        value = 0
        for c in text[at:at + 5]:
            value = value * 85 + DIGIT[c]
        out += value.to_bytes(4, 'big')
    return found, gzip.decompress(bytes(out[:int(found.group(1))]))


def main():
    html = open(sys.argv[1], encoding='utf-8').read()
    found, module = packed(html, 'packed-module')
    if sys.argv[2:] == ['--module']:
        if module[:4] != b'\0asm':
            sys.exit(f'{sys.argv[1]}: the packed module is no WebAssembly')
        print(len(module))
        return
    html = html[:found.start()] + html[found.end():]
    found, scripts = packed(html, 'packed-scripts')
    unpacked = ''.join(f'<script>\n{code}\n</script>\n' for code in scripts.decode('utf-8').split('\0'))
    sys.stdout.write(html[:found.start()] + unpacked + html[found.end():])


main()
