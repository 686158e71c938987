# Runs inside gdb-multiarch -batch: connects to the stub, stops at one breakpoint and writes what the
# unwinder tests need to the JSON file named by $SNAP_OUT. Settings come from the environment:
# SNAP_PORT, SNAP_BREAK (a gdb location), SNAP_COND (optional condition), SNAP_FIX_UC ("1": write
# the uc_flags word Linux writes, at sp, when the breakpoint SNAP_FIX_AT is hit first), SNAP_REGS
# (names to record), SNAP_RANGES (start:end,... memory to record besides the stack),
# SNAP_REG_SYMBOLS (name=variable,... registers read from the program's variables).
import json
import os

import gdb

env = os.environ
gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("target remote :" + env["SNAP_PORT"])
# The signal programs raise these; the stops are inside their handlers, not at the raise.
gdb.execute("handle SIGUSR1 SIGUSR2 nostop noprint pass")


def stop_at(location, cond):
    bp = gdb.Breakpoint(location, internal=True)
    if cond:
        bp.condition = cond
    gdb.execute("continue")
    bp.delete()


if env.get("SNAP_FIX_AT"):
    stop_at(env["SNAP_FIX_AT"], "")
    sp = int(gdb.parse_and_eval("$sp")) & 0xffffffff
    gdb.selected_inferior().write_memory(sp, (0x5ac3c35a).to_bytes(4, "little"))
stop_at(env["SNAP_BREAK"], env.get("SNAP_COND", ""))

out = {"regs": {}, "mem": [], "frames": []}
frame = gdb.newest_frame()
for name in env["SNAP_REGS"].split(","):
    try:
        out["regs"][name] = int(frame.read_register(name)) & 0xffffffff
    except (gdb.error, ValueError):
        pass
inferior = gdb.selected_inferior()
# Registers the stub does not show, taken from a variable of the program (name=symbol,...).
for item in env.get("SNAP_REG_SYMBOLS", "").split(","):
    if item:
        name, symbol = item.split("=")
        out["regs"].setdefault(name, int(gdb.parse_and_eval(symbol)) & 0xffffffff)


def grab(start, end):
    """Reads [start, end) up to the first unreadable byte, in 256-byte steps, then word by word."""
    data = b""
    step = 256
    addr = start
    while addr < end:
        try:
            data += bytes(inferior.read_memory(addr, min(step, end - addr)))
            addr += min(step, end - addr)
        except gdb.MemoryError:
            if step == 4:
                break
            step = 4
    if data:
        out["mem"].append([start, data.hex()])


for item in env.get("SNAP_RANGES", "").split(","):
    if item:
        lo, hi = item.split(":")
        grab(int(lo, 16), int(hi, 16))
sp = out["regs"]["sp"]
stack_top = int(env.get("SNAP_STACK_TOP", "0"), 16) or sp + 0x10000
grab(sp & ~0xff, stack_top)

level = 0
while frame is not None and level < 200:
    try:
        frame.select()
        info = gdb.execute("info frame", to_string=True)
    except gdb.error:
        break  # gdb's own walk ends at a frame it cannot read
    cfa = 0
    for word in info.split("frame at ")[1:2]:
        cfa = int(word.split(":")[0].split()[0], 16)
    row = {"pc": int(frame.pc()) & 0xffffffff, "cfa": cfa, "kind": str(frame.type())}
    for reg in ("sp", "r11"):
        try:
            row[reg] = int(frame.read_register(reg)) & 0xffffffff
        except (gdb.error, ValueError):
            row[reg] = 0
    out["frames"].append(row)
    try:
        frame = frame.older()
    except gdb.error:
        break
    level += 1
with open(env["SNAP_OUT"], "w") as f:
    json.dump(out, f)
gdb.execute("kill")
