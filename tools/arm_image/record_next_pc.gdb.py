# Run by gdb-multiarch (-batch -x) against `qemu-arm -g PORT`: stops at every symbol named stop_*,
# writes the registers and the stack and frame words there, steps one instruction and writes the
# PC and registers after it. Arguments through the environment: NEXT_PC_PORT, NEXT_PC_OUT and
# NEXT_PC_STOPS (name=hexaddress,...).
import os

import gdb

REGS = ['r%d' % i for i in range(13)] + ['sp', 'lr', 'pc', 'cpsr']


def regs():
    return [int(gdb.parse_and_eval('$' + r)) & 0xffffffff for r in REGS]


def words(address, count):
    try:
        data = bytes(gdb.selected_inferior().read_memory(address, 4 * count))
    except gdb.MemoryError:
        return None
    return [int.from_bytes(data[4 * i:4 * i + 4], 'little') for i in range(count)]


gdb.execute('set pagination off')
gdb.execute('set confirm off')
gdb.execute('target remote :%s' % os.environ['NEXT_PC_PORT'])
stops = {}
for item in os.environ['NEXT_PC_STOPS'].split(','):
    name, address = item.split('=')
    stops[int(address, 16)] = name
# Inside an IT block gdb would move a breakpoint to the IT instruction: those stops are reached
# by the step from the stop before them.
for address, name in stops.items():
    if '_it_' not in name:
        gdb.execute('break *0x%x' % address)
out = []
stepped_onto_stop = False
while True:
    if not stepped_onto_stop:
        try:
            gdb.execute('continue')
        except gdb.error:
            break
    if not gdb.selected_inferior().pid:
        break
    before = regs()
    pc = before[15]
    if pc not in stops:
        break
    out.append('stop %s %08x' % (stops[pc], pc))
    out.append('regs ' + ' '.join('%08x' % v for v in before))
    for base in (before[13] - 32, before[11] - 32):
        base &= 0xfffffffc
        got = words(base, 16)
        if got is not None:
            out.append('mem %08x ' % base + ' '.join('%08x' % w for w in got))
    gdb.execute('stepi')
    after = regs()
    out.append('next ' + ' '.join('%08x' % v for v in after))
    stepped_onto_stop = after[15] in stops
with open(os.environ['NEXT_PC_OUT'], 'w') as f:
    f.write('\n'.join(out) + '\n')
