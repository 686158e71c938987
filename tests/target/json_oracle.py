#!/usr/bin/env python3
"""Reads JSON texts, one per line in hexadecimal, and prints for each what json.loads makes of it.

Each text is decoded as Latin-1, so every byte is one character, and each string value is printed
as the bytes of its characters (a character above U+00FF is printed as \\u{...}). The printed form
matches the canonical form of the C++ tests: null, true, false, decimal integers, strings in double
quotes with bytes outside 0x20-0x7E and the quote and backslash as \\xHH, [a,b] and {"k":v}.
A text that json.loads refuses prints "error".
"""
import json
import sys

sys.setrecursionlimit(10000)


def canon_string(text):
    out = ['"']
    for ch in text:
        code = ord(ch)
        if code > 0xFF:
            out.append('\\u{%x}' % code)
        elif code < 0x20 or code > 0x7E or ch in '"\\':
            out.append('\\x%02X' % code)
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


def canon(value):
    if value is None:
        return 'null'
    if value is True:
        return 'true'
    if value is False:
        return 'false'
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return 'float:' + repr(value)
    if isinstance(value, str):
        return canon_string(value)
    if isinstance(value, list):
        return '[' + ','.join(canon(v) for v in value) + ']'
    if isinstance(value, dict):
        return '{' + ','.join(canon_string(k) + ':' + canon(v) for k, v in value.items()) + '}'
    return 'unknown'


def main():
    with open(sys.argv[1], encoding='ascii') as cases:
        for line in cases:
            text = bytes.fromhex(line.strip()).decode('latin-1')
            try:
                print(canon(json.loads(text)))
            except (ValueError, RecursionError):
                print('error')


main()
