#!/usr/bin/env python3
"""Regenerates the stepping image and its reference table in tests/arm/step_image/:

image.txt  real A32 and Thumb code compiled from the C files beside this script by clang
           (armv7a -marm and -mthumb, thumbv7m, -O0 and -O2, an A32/Thumb interworking pair),
           linked by ld.lld at a base address of its own per build: the code bytes, the function
           symbols as procedures (Thumb ones with sub-CPU 1) and the code ranges of the mapping
           symbols ($a, $t; $d ranges are data).
table.txt  per instruction of the code ranges, from llvm-objdump -d: the address, the length, the
           kind (bl/blx: call; bx lr, pop or ldm with pc, ldr pc, [sp], #4: return; a b to
           another procedure: tail-call) and the branch target that a safe step would go to (b,
           bl, blx with an immediate, cbz, cbnz). The lines are those `armsvc classify` prints.
           Cases that the service decides otherwise than the disassembly suggests are listed in
           OVERRIDES by hand.

next_pc_image.txt, next_pc.txt
           the hand-written sequences of next_pc.s (bl, blx immediate and register, bx lr,
           pop {r4, pc}, ldmdb fp, {fp, sp, pc}, a tail-call b, cbz both ways, tbb, a failing
           conditional bl, two ITE blocks) as an image, and what they did under qemu-arm, recorded
           by gdb-multiarch (record_next_pc.gdb.py): at each stop_* label the registers and the
           stack and frame words, and the registers after one stepi.

Run from anywhere: tools/arm_image/gen_step_image.py (needs clang, ld.lld, llvm-objdump,
llvm-readelf, llvm-objcopy, qemu-arm and gdb-multiarch; the tests only read what it wrote)."""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'tests', 'arm', 'step_image')

V7A_ARM = ['--target=armv7a-none-eabi', '-marm']
V7A_THUMB = ['--target=armv7a-none-eabi', '-mthumb']
V7M = ['--target=thumbv7m-none-eabi']
# name, base address, [(clang flags, source)]
BUILDS = [
    ('a32_O0', 0x10000, [(V7A_ARM + ['-O0'], 'step_calls.c')]),
    ('a32_O2', 0x20000, [(V7A_ARM + ['-O2'], 'step_calls.c')]),
    ('t32_O0', 0x30000, [(V7A_THUMB + ['-O0'], 'step_calls.c')]),
    ('t32_O2', 0x40000, [(V7A_THUMB + ['-O2'], 'step_calls.c')]),
    ('v7m_O0', 0x50000, [(V7M + ['-O0'], 'step_calls.c')]),
    ('v7m_O2', 0x60000, [(V7M + ['-O2'], 'step_calls.c')]),
    ('inter_O0', 0x70000, [(V7A_ARM + ['-O0'], 'step_interwork_a32.c'), (V7A_THUMB + ['-O0'], 'step_interwork_thumb.c')]),
    ('inter_O2', 0x78000, [(V7A_ARM + ['-O2'], 'step_interwork_a32.c'), (V7A_THUMB + ['-O2'], 'step_interwork_thumb.c')]),
]
COMMON = ['-ffreestanding', '-fno-builtin', '-fno-inline-functions', '-c']

# (mnemonic, operands) regexes of instructions whose classification the service decides from more
# than the instruction: kind and destination to expect instead of the disassembly's.
OVERRIDES = [
    # bx r3 ends a Thumb epilogue only when the debugger names the epilogue's start; classify
    # gives no epilogue starts, so the service answers neither call nor return.
    (r'^bx$', r'^r3$', ''),
    # A move into the PC from a register other than LR (the jump of an A32 switch table at -O0)
    # counts as a call, and as a tail call.
    (r'^mov$', r'^pc, r([0-9]|1[0-2])$', 'tail-call'),
]


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


def build(name, base, parts, tmp):
    objects = []
    for i, (flags, source) in enumerate(parts):
        obj = os.path.join(tmp, '%s_%d.o' % (name, i))
        run(['clang'] + flags + COMMON + ['-o', obj, os.path.join(HERE, source)])
        objects.append(obj)
    elf = os.path.join(tmp, name + '.elf')
    run(['ld.lld', '-static', '-e', '0', '--Ttext=0x%x' % base, '-o', elf] + objects)
    return elf


def text_section(elf, tmp):
    for line in run(['llvm-readelf', '-S', '-W', elf]).splitlines():
        m = re.search(r'\]\s+\.text\s+PROGBITS\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)', line)
        if m:
            address, size = int(m.group(1), 16), int(m.group(3), 16)
            raw = os.path.join(tmp, os.path.basename(elf) + '.bin')
            run(['llvm-objcopy', '-O', 'binary', '--only-section=.text', elf, raw])
            with open(raw, 'rb') as f:
                return address, f.read()[:size]
    sys.exit('%s: no .text' % elf)


def symbols(elf):
    """Function symbols (address, end, thumb, name) and mapping symbols (address, kind)."""
    funcs, maps = [], []
    for line in run(['llvm-readelf', '-s', '-W', elf]).splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].endswith(':') or f[1] == 'Value':
            continue
        value, size, kind, name = int(f[1], 16), int(f[2]), f[3], f[7]
        if kind == 'FUNC' and size > 0:
            funcs.append((value & ~1, (value & ~1) + size, value & 1, name))
        elif kind == 'NOTYPE' and re.match(r'^\$[atd](\.|$)', name):
            maps.append((value, name[1]))
    return sorted(funcs), sorted(set(maps))


def code_ranges(maps, start, end):
    ranges = []
    for i, (address, kind) in enumerate(maps):
        if not start <= address < end:
            continue
        stop = next((a for a, _ in maps[i + 1:] if a > address), end)
        if kind in 'at' and stop > address:
            ranges.append((address, min(stop, end), kind))
    return ranges


def proc_at(funcs, address):
    for start, stop, _, name in funcs:
        if start <= address < stop:
            return name
    return None


TARGET = re.compile(r'0x([0-9a-f]+)(?:\s+<[^>]*>)?$')


def classify(mnemonic, operands, address, funcs):
    """The kind and the safe-step destination the disassembly gives for one instruction."""
    for m_re, o_re, kind in OVERRIDES:
        if re.match(m_re, mnemonic) and re.match(o_re, operands):
            return kind, None
    base = mnemonic.split('.')[0]
    target = TARGET.search(operands)
    dest = int(target.group(1), 16) if target else None
    regs = operands.replace(' ', '')
    if re.match(r'^blx?(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?$', base):
        return 'call', dest
    if re.match(r'^cbn?z$', base):
        return '', dest
    if re.match(r'^b(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?$', base) and dest is not None:
        return ('tail-call' if proc_at(funcs, dest) != proc_at(funcs, address) else ''), dest
    if base.startswith('bx') and regs == 'lr':
        return 'return', None
    if (base.startswith('pop') or base.startswith('ldm')) and re.search(r'\bpc\b', regs):
        return 'return', None
    if base.startswith('ldr') and regs.startswith('pc,[sp],#4'):
        return 'return', None
    return '', None


LINE = re.compile(r'^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(\S+)\s*(.*?)\s*(?:@.*)?$')


def disassemble(elf, ranges, funcs):
    rows = {}
    for start, stop, kind in ranges:
        triple = 'thumbv7' if kind == 't' else 'armv7'
        out = run(['llvm-objdump', '-d', '--triple=%s' % triple, '--start-address=0x%x' % start,
                   '--stop-address=0x%x' % stop, elf])
        for line in out.splitlines():
            m = LINE.match(line)
            if not m:
                continue
            address = int(m.group(1), 16)
            size = len(m.group(2).split())
            kind_, dest = classify(m.group(3), m.group(4), address, funcs)
            rows[address] = (size, kind_, dest)
    return rows


def image_lines(elf, tmp, prefix=''):
    """The image lines of one linked program, and its code ranges and function symbols."""
    text_start, data = text_section(elf, tmp)
    funcs, maps = symbols(elf)
    ranges = code_ranges(maps, text_start, text_start + len(data))
    lines = []
    for start, stop, thumb, fname in funcs:
        lines.append('proc %08x %08x %d %s%s' % (start, stop, thumb, prefix, fname))
    for start, stop, kind in ranges:
        lines.append('code %08x %08x %s' % (start, stop, 'thumb' if kind == 't' else 'a32'))
    for off in range(0, len(data), 32):
        lines.append('bytes %08x %s' % (text_start + off, data[off:off + 32].hex()))
    return lines, ranges, funcs


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def record_next_pc(tmp):
    obj, elf = os.path.join(tmp, 'next_pc.o'), os.path.join(tmp, 'next_pc.elf')
    run(['clang', '--target=armv7a-linux-gnueabi', '-c', '-o', obj, os.path.join(HERE, 'next_pc.s')])
    run(['ld.lld', '-static', '-e', '_start', '-o', elf, obj])
    stops = []
    for line in run(['llvm-readelf', '-s', '-W', elf]).splitlines():
        f = line.split()
        if len(f) >= 8 and f[7].startswith('stop_'):
            stops.append('%s=%s' % (f[7], f[1]))
    port = free_port()
    out = os.path.join(tmp, 'next_pc.txt')
    qemu = subprocess.Popen(['qemu-arm', '-g', str(port), elf])
    try:
        time.sleep(0.5)
        env = dict(os.environ, NEXT_PC_PORT=str(port), NEXT_PC_OUT=out, NEXT_PC_STOPS=','.join(stops))
        subprocess.run(['gdb-multiarch', '-batch', '-nx', '-ex', 'file ' + elf, '-x',
                        os.path.join(HERE, 'record_next_pc.gdb.py')], env=env, check=True, capture_output=True,
                       timeout=120)
    finally:
        qemu.kill()
        qemu.wait()
    lines, _, _ = image_lines(elf, tmp)
    with open(out) as f:
        recorded = f.read()
    return lines, recorded


def write(name, lines):
    with open(os.path.join(OUT, name), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    image = ['# The stepping image: code, procedures and code ranges of the builds of',
             '# tools/arm_image/gen_step_image.py (regenerate with it, do not edit).', 'image 1']
    table = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, base, parts in BUILDS:
            elf = build(name, base, parts, tmp)
            lines, ranges, funcs = image_lines(elf, tmp, name + '.')
            image += lines
            for address, (size, kind, dest) in sorted(disassemble(elf, ranges, funcs).items()):
                line = '%08x %d' % (address, size)
                if kind:
                    line += ' ' + kind
                if dest is not None:
                    line += ' -> 0x%08x' % dest
                table.append(line)
        next_lines, recorded = record_next_pc(tmp)
    os.makedirs(OUT, exist_ok=True)
    write('image.txt', image)
    write('table.txt', table)
    write('next_pc_image.txt', ['# The sequences of tools/arm_image/next_pc.s (regenerate with',
                                '# tools/arm_image/gen_step_image.py, do not edit).', 'image 1'] + next_lines)
    with open(os.path.join(OUT, 'next_pc.txt'), 'w') as f:
        f.write('# What next_pc.s did under qemu-arm, recorded by gdb-multiarch at each stop_* label:\n'
                '# stop NAME PC; regs r0-r12 sp lr pc cpsr; mem ADDRESS 16 words (the stack, the frame);\n'
                '# next: the registers after one stepi. Regenerate with tools/arm_image/gen_step_image.py.\n')
        f.write(recorded)
    print('%d instructions, %d recorded stops' % (len(table), recorded.count('stop ')))


if __name__ == '__main__':
    main()
