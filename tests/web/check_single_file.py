#!/usr/bin/env python3
"""Checks without a browser that a file is the one-file page
(souradnice.html) with its scripts, its WebAssembly module and the
worksheets' print view inside: says nothing if so, else what is wrong, with
status 1. For the package tests.

    check_single_file.py PAGE.html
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
    return gzip.decompress(bytes(out[:int(found.group(1))]))


def main():
    html = open(sys.argv[1], encoding='utf-8').read()
    if '<html lang="cs" data-single-file>' not in html:
        sys.exit(f'{sys.argv[1]}: not the one-file page')
    if packed(html, 'packed-module')[:4] != b'\0asm':
        sys.exit(f'{sys.argv[1]}: the packed module is no WebAssembly')
    packed(html, 'packed-scripts').decode('utf-8')
    if '<script type="text/html" id="print-page">' not in html:
        sys.exit(f'{sys.argv[1]}: no print view inside')


main()
