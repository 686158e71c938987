#!/usr/bin/env python3
"""Regenerates tests/arm/thumb_corpus.inc: real Thumb and Thumb-2 code compiled from the C files
beside this script with clang for several targets, and the hand-written instructions of
corpus_thumb_asm.s and corpus_thumb_m_asm.s assembled by llvm-mc, disassembled by llvm-objdump,
one row per distinct instruction with what the reference says about it (condition, S flag,
writeback, branch target, registers, first immediate). The word holds the first halfword in bits
15-0 and the second (32-bit encodings) in bits 31-16. Instructions inside IT blocks carry cond 14:
the decoder keeps no IT state. Run from anywhere: tools/arm_corpus/gen_thumb_corpus.py"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_a32_corpus import ALIASES, CONDS, REG, registers_and_immediate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'tests', 'arm', 'thumb_corpus.inc')

CONFIGS = [
    ('v7a', ['--target=armv7a-none-eabi', '-mthumb', '-mfloat-abi=hard', '-mfpu=neon'],
     ['corpus_int.c', 'corpus_fp.c', 'corpus_atomic.c', 'corpus_neon.c']),
    ('v7m', ['--target=thumbv7m-none-eabi'], ['corpus_int.c', 'corpus_fp.c', 'corpus_atomic.c']),
    ('v7em', ['--target=thumbv7em-none-eabi', '-mfloat-abi=hard', '-mfpu=fpv4-sp-d16'],
     ['corpus_int.c', 'corpus_fp.c', 'corpus_atomic.c']),
    ('v8m', ['--target=thumbv8m.main-none-eabi', '-mcmse'], ['corpus_int.c', 'corpus_atomic.c', 'corpus_cmse.c']),
    ('v6m', ['--target=thumbv6m-none-eabi'], ['corpus_int.c', 'corpus_fp.c']),
]
ASMS = [
    ('asm', 'corpus_thumb_asm.s', 'thumbv8a-none-eabi', '+crc,+fp-armv8,+neon,+virtualization,+trustzone'),
    ('asm_m', 'corpus_thumb_m_asm.s', 'thumbv8m.main-none-eabi', '+8msecext'),
]
LINE = re.compile(r'^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} ){2}(?:[0-9a-f]{2} [0-9a-f]{2} )?)\s*(\S+)\s*(.*)$')
IT = re.compile(r'^it[te]{0,3}$')
NOT_S = ('mls', 'cps', 'smmls', 'smlsd', 'vmls', 'vnmls', 'vabs', 'smlsld', 'bls', 'vcvts', 'mrs', 'msr',
         'cmps', 'vmrs', 'vmsr', 'sevs')


def disassemble(obj, extra=()):
    text = subprocess.run(['llvm-objdump', '-d', '--no-print-imm-hex', obj] + list(extra), check=True,
                          capture_output=True, text=True).stdout
    governed = 0
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        b = m.group(2).split()
        word = int(b[1] + b[0], 16)
        if len(b) == 4:
            word |= int(b[3] + b[2], 16) << 16
        mnemonic, ops = m.group(3), m.group(4).split('@')[0].strip()
        in_it = governed > 0
        governed = len(mnemonic) - 1 if IT.match(mnemonic) else max(governed - 1, 0)
        if not mnemonic[0].isalpha() or '.word' in line or '.short' in line or '<unknown>' in mnemonic:
            continue
        yield int(m.group(1), 16), word, mnemonic, ops, in_it


def facts(mnemonic, ops, in_it):
    parts = mnemonic.split('.')
    base = parts[0]
    suffix = ''.join('.' + p for p in parts[1:] if p not in ('w', 'n'))
    cond = 14
    for c, name in enumerate(CONDS + ['hs', 'lo']):
        code = c if c < 14 else (2 if name == 'hs' else 3)
        if base.endswith(name) and len(base) > 2 and (in_it or base[:-2] == 'b'):
            # Only conditional branches keep their condition in the record.
            cond = code if base[:-2] == 'b' and not in_it else 14
            base = base[:-2]
            break
    sflag = 1 if base.endswith('s') and base not in NOT_S else 0
    if in_it:
        sflag = -1  # 16-bit forms inside IT blocks do not set flags; the decoder cannot know
    writeback = 1 if '!' in ops or base in ('push', 'pop', 'vpush', 'vpop') else 0
    target = -1
    tm = re.search(r'(0x[0-9a-f]+|\b[0-9]+)\s*<', ops)
    if base in ('b', 'bl', 'blx', 'cbz', 'cbnz') and tm:
        target = int(tm.group(1), 0)
    regs, imm = registers_and_immediate(base, ops)
    return base + suffix, cond, sflag, writeback, target, regs, imm


def main():
    rows = {}
    with tempfile.TemporaryDirectory() as tmp:
        objects = []
        for name, flags, sources in CONFIGS:
            for src in sources:
                obj = os.path.join(tmp, '%s_%s.o' % (name, src))
                subprocess.run(['clang', '-O2', '-ffreestanding', '-fno-builtin', '-Wno-atomic-alignment', '-c',
                                '-o', obj, os.path.join(HERE, src)] + flags, check=True)
                objects.append((name, obj, []))
        for name, src, triple, attrs in ASMS:
            obj = os.path.join(tmp, name + '.o')
            subprocess.run(['llvm-mc', '-filetype=obj', '-triple=' + triple, '-mattr=' + attrs, '-o', obj,
                            os.path.join(HERE, src)], check=True)
            objects.append((name, obj, ['--triple=' + triple, '--mattr=' + attrs]))
        for name, obj, extra in objects:
            for address, word, mnemonic, ops, in_it in disassemble(obj, extra):
                key = (word if word >> 11 & 0x1f >= 0x1d else word & 0xffff, address & 2 if 'pc' in ops else 0)
                if key not in rows:
                    rows[key] = (name, address, word, mnemonic, ops) + facts(mnemonic, ops, in_it)
    with open(OUT, 'w') as f:
        f.write('// Generated by tools/arm_corpus/gen_thumb_corpus.py from clang output disassembled by\n')
        f.write('// llvm-objdump: {config, address, word (first halfword low), text, mnemonic without condition,\n')
        f.write('// cond, S (-1 inside IT blocks), writeback, target, regs, has imm, imm}.\n')
        for key in sorted(rows):
            name, address, word, mnemonic, ops, base, cond, s, wb, target, regs, imm = rows[key]
            text = (mnemonic + ' ' + ops).strip().replace('\\', '\\\\').replace('"', '\\"')
            f.write('{"%s", 0x%x, 0x%08x, "%s", "%s", %d, %d, %d, %d, "%s", %d, 0x%x},\n' % (
                name, address, word, text, base, cond, s, wb, target, ','.join(regs),
                0 if imm is None else 1, 0 if imm is None else imm))
    print('%d rows -> %s' % (len(rows), os.path.relpath(OUT)), file=sys.stderr)


if __name__ == '__main__':
    main()
