#!/usr/bin/env python3
"""Records real ARM stops for the unwinder tests: builds the programs beside this script with clang
and lld, runs each under qemu-arm -g (the bare-metal one under qemu-system-arm -M mps2-an386 -S
-gdb), lets gdb-multiarch stop at a named breakpoint (gdb_stop.py) and writes one text snapshot
per stop to tests/arm/snapshots/: frame-0 registers, memory (allocated sections and the used
stack), procedures from the ELF symbols and llvm-dwarfdump --debug-frame, and gdb's own frames.

Usage: tools/arm-snapshots/capture.py [NAME-PREFIX...]   (all snapshots when none is given)
CI never runs this: it replays the committed snapshots."""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'tests', 'arm', 'snapshots'))
LINUX = ['--target=armv7a-linux-gnueabihf', '-g', '-ffreestanding', '-nostdlib', '-fno-builtin', '-static',
         '-fuse-ld=lld', '-Wl,-e,_start_T', '-Wl,--build-id=none']
BARE = ['--target=thumbv7em-none-eabihf', '-mcpu=cortex-m4', '-mfpu=fpv4-sp-d16', '-mfloat-abi=hard', '-g',
        '-ffreestanding', '-nostdlib', '-fno-builtin', '-fuse-ld=lld', '-Wl,-e,_start_T',
        '-Wl,--build-id=none', '-Wl,-T,' + os.path.join(HERE, 'baremetal.ld')]
CORE_REGS = ['r%d' % n for n in range(13)] + ['sp', 'lr', 'pc']
LINUX_REGS = CORE_REGS + ['cpsr']
BARE_REGS = CORE_REGS + ['xpsr', 'msp', 'psp', 'control']
# Debugger register numbers of the names above.
REG_NUMBERS = dict({'r%d' % n: n for n in range(13)}, sp=13, lr=14, pc=15, cpsr=40, xpsr=528, psp=527,
                   control=690, msp=13)
KINDS = {0: 'normal', 1: 'dummy', 2: 'inline', 3: 'tailcall', 4: 'sigtramp', 5: 'arch', 6: 'sentinel'}


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


class Program:
    """One build: its sources, flags and the stops recorded from it."""

    def __init__(self, name, sources, flags, stops, bare=False, strip=False):
        self.name, self.sources, self.flags, self.stops = name, sources, flags, stops
        self.bare, self.strip = bare, strip


def linux_programs():
    progs = []
    for isa in ('arm', 'thumb'):
        for opt in ('O0', 'O2'):
            for fp in ('fp', 'nofp'):
                fpflag = '-fno-omit-frame-pointer' if fp == 'fp' else '-fomit-frame-pointer'
                flags = LINUX + ['-m' + isa, '-' + opt, fpflag]
                stops = [('leaf-entry', '*leaf', ''), ('leaf-body', '*leaf_body', ''),
                         ('walk-entry', '*walk', '$r0 == 0'), ('walk-prologue', 'walk+1', '$r0 == 0'),
                         ('walk-epilogue', 'walk@ret', '$r0 == 2'),
                         ('walk-epilogue-before', 'walk@ret-1', '$r0 == 2')]
                progs.append(Program('recurse-%s-%s-%s' % (isa, opt, fp), ['recurse.c', 'syscall.S'], flags, stops))
            restorers = 'restorers_%s.S' % isa
            stops = [('handler-rt', '*in_info_handler', ''),
                     ('handler-plain', '*in_plain_handler', '', '*plain_handler'),
                     ('restorer-rt', '*__default_rt_sa_restorer', ''),
                     ('restorer-plain', '*__default_sa_restorer', '', '*plain_handler')]
            progs.append(Program('signals-%s-%s' % (isa, opt), ['signals.c', restorers, 'syscall.S'],
                                 LINUX + ['-m' + isa, '-' + opt], stops))
    apcs_stops = [('stop', '*apcs_stop', ''), ('inner-prologue', 'apcs_inner+2', ''),
                  ('inner-body', 'apcs_inner+5', '')]
    progs.append(Program('apcs', ['apcs_main.c', 'apcs.S', 'syscall.S'], LINUX + ['-marm', '-O0'], apcs_stops))
    # Without debug information only the frame pointer chain is left: stops in the body.
    progs.append(Program('apcs-nodebug', ['apcs_main.c', 'apcs.S', 'syscall.S'], LINUX + ['-marm', '-O0'],
                         [apcs_stops[0], apcs_stops[2]], strip=True))
    return progs


def bare_programs():
    stops = [('svc-msp', '*svc_stop', '$r0 == 1'), ('svc-psp', '*svc_stop', '$r0 == 2')]
    return [Program('baremetal-m4', ['baremetal.c'], BARE + ['-O1'], stops, bare=True)]


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def symbols(elf):
    """Procedures: {name: (start, end, thumb)} from the FUNC symbols."""
    procs = {}
    for line in run(['llvm-readelf', '-s', '--wide', elf]).splitlines():
        f = line.split()
        if len(f) >= 8 and f[3] == 'FUNC' and f[6] != 'UND':
            value, size = int(f[1], 16), int(f[2])
            start = value & ~1
            procs[f[7]] = (start, start + size, value & 1)
    return procs


def instructions(elf, start, end):
    """(address, text) of the instructions in [start, end), from llvm-objdump."""
    out = run(['llvm-objdump', '-d', '--start-address=%d' % start, '--stop-address=%d' % end, elf])
    return [(int(m.group(1), 16), m.group(2) + ' ' + m.group(3))
            for m in re.finditer(r'^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*([a-z]\S*)(.*)$', out, re.M)]


RETURN = re.compile(r'^(pop|ldm\S*)\s.*\bpc\}|^bx\s+lr')


REGNAME = re.compile(r'^(?:R(\d+)|(SP)|(LR)|(PC)|D(\d+))$')


def reg_slot(name):
    """('core', n) or ('vfp', d) for a register of llvm-dwarfdump."""
    m = REGNAME.match(name)
    if not m:
        return None
    if m.group(1):
        return ('core', int(m.group(1)))
    if m.group(2) or m.group(3) or m.group(4):
        return ('core', {'SP': 13, 'LR': 14, 'PC': 15}[m.group(2) or m.group(3) or m.group(4)])
    return ('vfp', int(m.group(5)))


ROW = re.compile(r'^\s+0x([0-9a-f]+): CFA=([A-Z0-9]+)(?:([+-]\d+))?(?:: (.*))?$')


def body_row(rows):
    """The row that describes the procedure's body: the last one based on a frame pointer, else the
    one with the largest stack-pointer offset (rows after it belong to the epilogue)."""
    framed = [r for r in rows if r[1] != 'SP']
    if framed:
        return framed[-1]
    return max(rows, key=lambda r: r[2])


def frame_info(elf):
    """Per FDE start: the row of its CFA table that describes the body of the procedure."""
    rows = {}
    start = None
    for line in run(['llvm-dwarfdump', '--debug-frame', elf]).splitlines():
        m = re.search(r'FDE cie=\S+ pc=([0-9a-f]+)\.\.\.', line)
        if m:
            start = int(m.group(1), 16)
            continue
        m = ROW.match(line)
        if m and start is not None:
            saved = {}
            for item in (m.group(4) or '').split(', '):
                mm = re.match(r'(\w+)=\[CFA([+-]\d+)\]', item)
                if mm:
                    saved[mm.group(1)] = int(mm.group(2))
            rows.setdefault(start, []).append((int(m.group(1), 16), m.group(2), int(m.group(3) or 0), saved))
    return {start: body_row(r) for start, r in rows.items()}


def proc_line(name, start, end, thumb, row):
    """The snapshot's proc line (and stack-offset line) of one procedure."""
    if row is None:
        return ['proc 0x%08x 0x%08x thumb %d debug 0 framesize -4 rsm 0x0 fsm 0x0 rso 4 %s' %
                (start, end, thumb, name)]
    at, cfa_reg, cfa_off, saved = row
    rsm = fsm = 0
    slots = []
    for reg, off in saved.items():
        slot = reg_slot(reg)
        if slot is None:
            continue
        if slot[0] == 'core':
            rsm |= 1 << slot[1]
            slots.append(((1, slot[1]), off, 4))
        else:
            fsm |= 1 << slot[1]
            slots.append(((0, slot[1]), off, 8))
    rso = 4
    if slots:
        slots.sort()
        low = min(s[1] for s in slots)
        rso = low + 4
        expect = low
        for _, off, size in slots:
            if off != expect:
                print('capture: %s: save slots not in ascending register order' % name, file=sys.stderr)
                break
            expect += size
    lines = ['proc 0x%08x 0x%08x thumb %d debug 1 framesize %d rsm 0x%x fsm 0x%x rso %d %s' %
             (start, end, thumb, cfa_off - 4, rsm, fsm, rso, name)]
    if cfa_reg in ('R7', 'R11'):
        lines.append('offset %d %d' % (at - start, int(cfa_reg[1:])))
    return lines


def alloc_sections(elf):
    out = []
    for line in run(['llvm-readelf', '-S', '--wide', elf]).splitlines():
        m = re.match(r'\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*A\S*)', line)
        if m and int(m.group(2), 16) != 0 or (m and m.group(1) == '.text'):
            start = int(m.group(2), 16)
            out.append((m.group(1), start, start + int(m.group(3), 16)))
    return out


def location(prog, elf, procs, spec):
    """A gdb location: '*sym'; 'sym+N' for the N-th instruction; 'sym@ret' for the last return
    instruction and 'sym@ret-N' for the N-th instruction before it."""
    m = re.match(r'^(\w+)(?:\+(\d+)|@ret(?:-(\d+))?)$', spec)
    if not m:
        return spec
    start, end, _ = procs[m.group(1)]
    insts = instructions(elf, start, end)
    if m.group(2) is not None:
        return '*0x%x' % insts[int(m.group(2))][0]
    rets = [i for i, (_, text) in enumerate(insts) if RETURN.match(text.strip())]
    return '*0x%x' % insts[rets[-1] - int(m.group(3) or 0)][0]


def record(prog, elf, procs, stop, tmp):
    name, spec, cond = stop[:3]
    fix_at = stop[3] if len(stop) > 3 else ''
    port = free_port()
    sections = alloc_sections(elf)
    env = dict(os.environ, SNAP_PORT=str(port), SNAP_BREAK=location(prog, elf, procs, spec), SNAP_COND=cond,
               SNAP_FIX_AT=fix_at, SNAP_OUT=os.path.join(tmp, 'stop.json'),
               SNAP_REGS=','.join(BARE_REGS if prog.bare else LINUX_REGS),
               SNAP_RANGES=','.join('%x:%x' % (s, e) for _, s, e in sections))
    if prog.bare:
        env['SNAP_STACK_TOP'] = '%x' % 0x20010000
        env['SNAP_REG_SYMBOLS'] = 'psp=psp_at_svc'
        emu = ['qemu-system-arm', '-M', 'mps2-an386', '-nographic', '-monitor', 'none', '-serial', 'none',
               '-S', '-gdb', 'tcp:127.0.0.1:%d' % port, '-kernel', elf]
    else:
        emu = ['qemu-arm', '-g', str(port), elf]
    q = subprocess.Popen(emu, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.2)
        subprocess.run(['gdb-multiarch', '-batch', '-nx', '-x', os.path.join(HERE, 'gdb_stop.py'), elf], env=env,
                       capture_output=True, text=True, timeout=60)
    finally:
        q.kill()
        q.wait()
    try:
        with open(env['SNAP_OUT']) as f:
            data = json.load(f)
        os.unlink(env['SNAP_OUT'])
    except (OSError, ValueError):
        print('capture: %s %s: no stop recorded' % (prog.name, name), file=sys.stderr)
        return None
    return data, sections


def snapshot_text(prog, stop_name, data, sections, procs, rows, entry):
    lines = ['# Recorded by tools/arm-snapshots/capture.py %s-%s (gdb-multiarch on qemu); replayed by the tests.'
             % (prog.name, stop_name),
             'snapshot %s-%s' % (prog.name, stop_name),
             'os %s' % ('bare' if prog.bare else 'linux'),
             'archclass %d' % (9 if prog.bare else 0)]
    for reg, value in data['regs'].items():
        if reg == 'msp':
            continue
        lines.append('reg %d 0x%08x' % (REG_NUMBERS[reg], value))
    lines.append('special adrStartHigh 0x%08x' % entry)
    for name, start, end in sections:
        lines.append('section 0x%08x 0x%08x %s' % (start, end, name))
    for name, (start, end, thumb) in sorted(procs.items(), key=lambda kv: kv[1][0]):
        lines += proc_line(name, start, end, thumb, None if prog.strip else rows.get(start))
    for start, hexdata in data['mem']:
        for i in range(0, len(hexdata), 64):
            lines.append('mem 0x%08x %s' % (start + i // 2, hexdata[i:i + 64]))
    for i, f in enumerate(data['frames']):
        lines.append('frame %d pc 0x%08x sp 0x%08x r11 0x%08x cfa 0x%08x kind %s' %
                     (i, f['pc'], f['sp'], f['r11'], f['cfa'], KINDS.get(int(f['kind']), f['kind'])))
    lines.append('end')
    return '\n'.join(lines) + '\n'


def build(prog, tmp):
    elf = os.path.join(tmp, prog.name)
    run(['clang'] + prog.flags + ['-I', HERE] + [os.path.join(HERE, s) for s in prog.sources] + ['-o', elf])
    if prog.strip:
        run(['llvm-objcopy', '--strip-debug', elf])
    return elf


def main(argv):
    os.makedirs(OUT, exist_ok=True)
    wanted = argv[1:]
    written = 0
    with tempfile.TemporaryDirectory() as tmp:
        for prog in linux_programs() + bare_programs():
            stops = [s for s in prog.stops
                     if not wanted or any(('%s-%s' % (prog.name, s[0])).startswith(w) for w in wanted)]
            if not stops:
                continue
            elf = build(prog, tmp)
            procs = symbols(elf)
            rows = frame_info(elf)
            entry = int(run(['llvm-readelf', '-h', elf]).split('Entry point address:')[1].split()[0], 16) & ~1
            for stop in stops:
                got = record(prog, elf, procs, stop, tmp)
                if got is None:
                    continue
                path = os.path.join(OUT, '%s-%s.snap' % (prog.name, stop[0]))
                with open(path, 'w') as f:
                    f.write(snapshot_text(prog, stop[0], got[0], got[1], procs, rows, entry))
                written += 1
    print('capture: %d snapshots written to %s' % (written, OUT))


if __name__ == '__main__':
    main(sys.argv)
