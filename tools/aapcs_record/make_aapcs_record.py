#!/usr/bin/env python3
"""Records where the ARM procedure-call standard puts arguments and results, from real code.

Each signature of the table becomes a freestanding C function that a caller calls with sentinel
values; the program is built with clang for the VFP variant (armv7a-none-eabihf, -mfloat-abi=hard)
and the base standard (armv7a-none-eabi), linked with ld.lld, run under `qemu-arm -g` and stopped by
gdb-multiarch at each function's first instruction and after its return. Each sentinel is looked
up in r0-r3, s0-s15 and the stack: "r<n>", "s<n>" or "sp+<offset>" (from the stack pointer at
entry); a result is "r0", its VFP registers ("s0 s1 ..."), or "mem" when it comes back through
memory. The record is C++ initializers, one line per signature and variant:

  {"hard", "int double int", "void", "r0 s0 r1", "-"},

A "..." in the argument list marks where the unnamed arguments of a variadic call start.

Usage: make_aapcs_record.py OUTPUT.inc   (the committed record is tests/arm/aapcs_record.inc)
"""
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile

# (arguments, result)
SIGNATURES = [
    ("int int int int int", "int"),
    ("int double int", "void"),
    ("float double float", "void"),
    ("int ll", "void"),
    ("int int int ll", "void"),
    ("double float float double float", "float"),
    ("float " * 16 + "float", "void"),
    ("double " * 8 + "float", "void"),
    ("float " + "double " * 8 + "float", "void"),
    ("int int int int int " + "double " * 9, "void"),
    ("s4 s8 int", "s4"),
    ("int int s12 int", "void"),
    ("int s12 int int", "void"),
    ("int int", "s8"),
    ("int", "s12"),
    ("int", "hfa2d"),
    ("int float", "hfa4f"),
    ("int", "hfa2f"),
    ("int ... double int", "void"),
    ("int ... double double", "double"),
    ("int", "double"),
]

CTYPES = {
    "int": "int", "ll": "long long", "float": "float", "double": "double", "s4": "struct s4",
    "s8": "struct s8", "s12": "struct s12", "hfa2f": "struct hfa2f", "hfa2d": "struct hfa2d",
    "hfa4f": "struct hfa4f", "void": "void",
}
PRELUDE = """
struct s4 { int a; };
struct s8 { int a, b; };
struct s12 { int a, b, c; };
struct hfa2f { float x, y; };
struct hfa2d { double x, y; };
struct hfa4f { float x, y, z, w; };
#include <stdarg.h>
static volatile int sink;
"""


def float_bits(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def double_words(lo, hi):
    return struct.unpack("<d", struct.pack("<II", lo, hi))[0]


def sentinel(kind, n):
    """The C literal of argument or result n and the 32-bit words it is made of (first word first).
    Every word of every sentinel is different, so that each is found in one place only."""
    if kind == "int":
        v = 0x11110000 + n
        return "%d" % v, [v]
    if kind == "ll":
        lo, hi = 0x22220000 + n, 0x33330000 + n
        return "%dLL" % (hi << 32 | lo), [lo, hi]
    if kind == "float":
        bits = 0x3fc00005 + (n << 10)
        return "%rf" % float_bits(bits), [bits]
    if kind == "double":
        lo, hi = 0xd0d00000 + n, 0x40100000 + (n << 8)
        return "%r" % double_words(lo, hi), [lo, hi]
    if kind in ("s4", "s8", "s12"):
        words = [0x44440000 + 0x1000 * k + n for k in range(int(kind[1:]) // 4)]
        return "(%s){%s}" % (CTYPES[kind], ", ".join("%d" % w for w in words)), words
    if kind.startswith("hfa"):
        count, base = int(kind[3]), kind[4]
        if base == "f":
            words = [0x40400007 + (n << 10) + (k << 4) for k in range(count)]
            values = ", ".join("%rf" % float_bits(w) for w in words)
        else:
            pairs = [(0xe0e00000 + (n << 4) + k, 0x40200000 + (n << 8) + k) for k in range(count)]
            words = [w for pair in pairs for w in pair]
            values = ", ".join("%r" % double_words(lo, hi) for lo, hi in pairs)
        return "(%s){%s}" % (CTYPES[kind], values), words
    raise ValueError(kind)


def program(signatures):
    """The callees and their caller, as two translation units so that the caller passes every
    argument."""
    callees, calls = [PRELUDE], []
    for i, (args, result) in enumerate(signatures):
        kinds = args.split()
        named = kinds.index("...") if "..." in kinds else len(kinds)
        kinds = [k for k in kinds if k != "..."]
        params = ", ".join("%s a%d" % (CTYPES[k], j) for j, k in enumerate(kinds[:named]))
        if named < len(kinds):
            params += ", ..."
        body = "sink = 1;"
        if result != "void":
            body += " return %s;" % sentinel(result, 90 + i)[0]
        callees.append("%s f%d(%s) { %s }" % (CTYPES[result], i, params, body))
        # One small caller per call, so that no other value lingers in its frame.
        calls.append("__attribute__((noinline)) void call%d(void) { f%d(%s); }" % (
            i, i, ", ".join(sentinel(k, j)[0] for j, k in enumerate(kinds))))
    declarations = [c[:c.index(" {")] + ";" for c in callees[1:]]
    caller = [PRELUDE] + declarations + calls + [
        "void _start(void) {\n%s\n  __asm__ volatile(\"mov r0, #0\\n mov r7, #1\\n svc #0\");\n}" %
        "\n".join("  call%d();" % i for i in range(len(signatures)))]
    return "\n".join(callees) + "\n", "\n".join(caller) + "\n"


GDB_SCRIPT = r"""
import gdb, json
out = []
gdb.execute("set pagination off")
gdb.execute("target remote :%(port)d")
for i in range(%(count)d):
    gdb.execute("break *f%%d" %% i)
gdb.execute("continue")
inf = gdb.selected_inferior()
def regs():
    r = {"r%%d" %% n: int(gdb.parse_and_eval("$r%%d" %% n)) & 0xffffffff for n in range(4)}
    for n in range(16):
        text = gdb.execute("info registers s%%d" %% n, to_string=True)
        r["s%%d" %% n] = int(text.split("raw ")[1].split(")")[0], 16)
    return r
for i in range(%(count)d):
    entry = regs()
    sp = int(gdb.parse_and_eval("$sp")) & 0xffffffff
    stack = list(int.from_bytes(inf.read_memory(sp + 4 * k, 4).tobytes(), "little") for k in range(48))
    gdb.execute("tbreak *%%d" %% (int(gdb.parse_and_eval("$lr")) & 0xfffffffe))
    gdb.execute("continue")
    out.append({"entry": entry, "sp": sp, "stack": stack, "exit": regs()})
    if i + 1 < %(count)d:
        gdb.execute("continue")
json.dump(out, open("%(output)s", "w"))
gdb.execute("kill")
"""


def record(variant, target, flags, work, port):
    objects = []
    for name, text in zip(("callees", "caller"), program(SIGNATURES)):
        src, obj = os.path.join(work, name + ".c"), os.path.join(work, "%s_%s.o" % (variant, name))
        open(src, "w").write(text)
        subprocess.run(["clang", "--target=" + target] + flags +
                       ["-O1", "-ffreestanding", "-fno-builtin", "-c", src, "-o", obj], check=True)
        objects.append(obj)
    exe = os.path.join(work, variant + ".elf")
    subprocess.run(["ld.lld", "-e", "_start"] + objects + ["-o", exe], check=True)
    dump = os.path.join(work, variant + ".json")
    script = os.path.join(work, variant + ".py")
    open(script, "w").write(GDB_SCRIPT % {"port": port, "count": len(SIGNATURES), "output": dump})
    qemu = subprocess.Popen(["qemu-arm", "-g", str(port), exe])
    try:
        subprocess.run(["gdb-multiarch", "-batch", "-nx", "-ex", "file " + exe, "-x", script],
                       check=True, stdout=subprocess.DEVNULL)
    finally:
        qemu.kill()
        qemu.wait()
    return json.load(open(dump))


def locate(word, state):
    """The stack first, then the core registers, then the VFP registers: a caller may leave a copy of
    a value it passes in memory or in core registers in a register it built the value in (its own
    frame holds nothing else, each call having a caller of its own)."""
    entry = state["entry"]
    for k, w in enumerate(state["stack"]):
        if w == word:
            return "sp+%d" % (4 * k)
    for name in ["r%d" % n for n in range(4)] + ["s%d" % n for n in range(16)]:
        if entry[name] == word:
            return name
    return "?"


def result_place(kind, i, state):
    if kind == "void":
        return "-"
    words = sentinel(kind, 90 + i)[1]
    exit_regs = state["exit"]
    vfp = [n for n in range(16) if exit_regs["s%d" % n] == words[0]]
    if vfp and all(exit_regs.get("s%d" % (vfp[0] + k)) == w for k, w in enumerate(words)):
        return " ".join("s%d" % (vfp[0] + k) for k in range(len(words)))
    if exit_regs["r0"] == words[0]:
        return "r0"
    return "mem"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    output = sys.argv[1]
    lines = []
    with tempfile.TemporaryDirectory(prefix="aapcs_record_") as work:
        variants = [("hard", "armv7a-none-eabihf", ["-mfloat-abi=hard"]), ("soft", "armv7a-none-eabi", [])]
        for variant, target, flags in variants:
            states = record(variant, target, flags, work, free_port())
            for i, ((args, result), state) in enumerate(zip(SIGNATURES, states)):
                kinds = [k for k in args.split() if k != "..."]
                places = " ".join(locate(sentinel(k, j)[1][0], state) for j, k in enumerate(kinds))
                lines.append('    {"%s", "%s", "%s", "%s", "%s"},' % (
                    variant, " ".join(args.split()), result, places, result_place(result, i, state)))
    with open(output, "w") as f:
        f.write("// Made by tools/aapcs_record/make_aapcs_record.py from clang code run under qemu-arm; do not edit.\n")
        f.write("\n".join(lines) + "\n")


main()
