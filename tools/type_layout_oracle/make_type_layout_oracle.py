#!/usr/bin/env python3
"""Remakes tests/cpuservice/type_layout_oracle.inc: which C aggregates the hard-float ARM procedure
call standard passes as homogeneous aggregates, in clang's own judgement, beside the layouts that a
debugger describes for them.

Each type of TYPES is written to C together with _Static_assert checks that its layout (sizes and
member offsets, from the "name" keys of the layout) is the compiler's, and a function that takes and
returns it. clang --target=armv7a-none-eabihf -mfloat-abi=hard -S -emit-llvm shows the verdict: a
homogeneous aggregate is passed as its own struct type and returned without sret; any other becomes
[n x i32] / [n x i64]. The count is the number of scalar elements of the flattened IR type (a
vector counted by its elements) and their size in bytes, 0 and 0 when the type is not homogeneous.

Usage: make_type_layout_oracle.py [OUTPUT]   (default: the .inc beside the tests)
"""
import json
import os
import re
import subprocess
import sys
import tempfile

PRELUDE = """\
#include <stddef.h>
typedef float v2f __attribute__((vector_size(8)));
typedef float v4f __attribute__((vector_size(16)));
typedef int v2i __attribute__((vector_size(8)));
"""

# Debugger base types: 6 int, 10 float, 11 double, 12 struct, 13 union, 20 vector.
def leaf(name, bt, size, offset, array=False):
    node = {"name": name, "bt": bt, "size": size, "offset": offset}
    if array:
        node["tq"] = [3]
    return node


def agg(name, bt, size, offset, members, array=False):
    node = leaf(name, bt, size, offset, array)
    node["members"] = members
    return node


F, D, I, S, U, V = 10, 11, 6, 12, 13, 20

TYPES = [
    ("four_floats", "struct four_floats { float a, b, c, d; };",
     agg("", S, 16, 0, [leaf("a", F, 4, 0), leaf("b", F, 4, 4), leaf("c", F, 4, 8), leaf("d", F, 4, 12)])),
    ("float_double", "struct float_double { float a; double b; };",
     agg("", S, 16, 0, [leaf("a", F, 4, 0), leaf("b", D, 8, 8)])),
    ("float_array", "struct float_array { float a[3]; };",
     agg("", S, 12, 0, [leaf("a", F, 12, 0, True)])),
    ("gap", "struct gap { float a; int pad; float c; };",
     agg("", S, 12, 0, [leaf("a", F, 4, 0), leaf("pad", I, 4, 4), leaf("c", F, 4, 8)])),
    ("nine_floats", "struct nine_floats { float a[9]; };",
     agg("", S, 36, 0, [leaf("a", F, 36, 0, True)])),
    ("five_floats", "struct five_floats { float a, b, c, d, e; };",
     agg("", S, 20, 0, [leaf(n, F, 4, 4 * i) for i, n in enumerate("abcde")])),
    ("five_doubles", "struct five_doubles { double a, b, c, d, e; };",
     agg("", S, 40, 0, [leaf(n, D, 8, 8 * i) for i, n in enumerate("abcde")])),
    ("two_doubles", "struct two_doubles { double a[2]; };",
     agg("", S, 16, 0, [leaf("a", D, 16, 0, True)])),
    ("vector_128", "struct vector_128 { v4f a; };",
     agg("", S, 16, 0, [leaf("a", V, 16, 0)])),
    ("two_vectors_64", "struct two_vectors_64 { v2f a; v2f b; };",
     agg("", S, 16, 0, [leaf("a", V, 8, 0), leaf("b", V, 8, 8)])),
    ("int_and_float_vectors", "struct int_and_float_vectors { v2i a; v2f b; };",
     agg("", S, 16, 0, [leaf("a", V, 8, 0), leaf("b", V, 8, 8)])),
    ("vector_and_floats", "struct vector_and_floats { v2f v; float f[2]; };",
     agg("", S, 16, 0, [leaf("v", V, 8, 0), leaf("f", F, 8, 8, True)])),
    ("vector_and_double", "struct vector_and_double { v4f v; double d; };",
     agg("", S, 24, 0, [leaf("v", V, 16, 0), leaf("d", D, 8, 16)])),
    ("union_floats", "union union_floats { float a; float b; };",
     agg("", U, 4, 0, [leaf("a", F, 4, 0), leaf("b", F, 4, 0)])),
    ("union_float_double", "union union_float_double { float f; double d; };",
     agg("", U, 8, 0, [leaf("f", F, 4, 0), leaf("d", D, 8, 0)])),
    ("union_vector_floats", "union union_vector_floats { v2f v; float f[2]; };",
     agg("", U, 8, 0, [leaf("v", V, 8, 0), leaf("f", F, 8, 0, True)])),
    ("float_then_array", "struct float_then_array { float a; float b[2]; };",
     agg("", S, 12, 0, [leaf("a", F, 4, 0), leaf("b", F, 8, 4, True)])),
    ("nested", "struct nested { float a; struct { float b; float c[2]; } s; };",
     agg("", S, 16, 0, [leaf("a", F, 4, 0),
                        agg("s", S, 12, 4, [leaf("b", F, 4, 0), leaf("c", F, 8, 4, True)])])),
    ("array_of_points", "struct array_of_points { struct { float x, y; } p[2]; };",
     agg("", S, 16, 0, [agg("p", S, 16, 0, [leaf("x", F, 4, 0), leaf("y", F, 4, 4)], True)])),
    ("array_of_double_pairs", "struct array_of_double_pairs { struct { double x, y; } p[2]; };",
     agg("", S, 32, 0, [agg("p", S, 32, 0, [leaf("x", D, 8, 0), leaf("y", D, 8, 8)], True)])),
    ("too_many_points", "struct too_many_points { struct { float x, y; } p[5]; };",
     agg("", S, 40, 0, [agg("p", S, 40, 0, [leaf("x", F, 4, 0), leaf("y", F, 4, 4)], True)])),
    ("array_of_mixed", "struct array_of_mixed { struct { float x; int n; } p[2]; };",
     agg("", S, 16, 0, [agg("p", S, 16, 0, [leaf("x", F, 4, 0), leaf("n", I, 4, 4)], True)])),
    ("int_float", "struct int_float { int a; float b; };",
     agg("", S, 8, 0, [leaf("a", I, 4, 0), leaf("b", F, 4, 4)])),
    ("ints", "struct ints { int a, b; };",
     agg("", S, 8, 0, [leaf("a", I, 4, 0), leaf("b", I, 4, 4)])),
]


def static_asserts(tag, node):
    """_Static_asserts of every member's size and offset (relative to its parent)."""
    out = ["_Static_assert(sizeof(%s) == %d, \"size of %s\");" % (tag, node["size"], tag)]

    def visit(parent_path, members):
        for m in members:
            path = (parent_path + "." if parent_path else "") + m["name"]
            parent = "offsetof(%s, %s)" % (tag, parent_path) if parent_path else "0"
            out.append("_Static_assert(offsetof(%s, %s) - %s == %d, \"offset of %s\");"
                       % (tag, path, parent, m["offset"], path))
            out.append("_Static_assert(sizeof(((%s *)0)->%s) == %d, \"size of %s\");"
                       % (tag, path, m["size"], path))
            if "members" in m:
                visit(path + ("[0]" if m.get("tq") else ""), m["members"])

    visit("", node["members"])
    return out


def c_source():
    lines = [PRELUDE]
    for name, decl, node in TYPES:
        tag = decl.split("{")[0].strip()
        lines.append(decl)
        lines.extend(static_asserts(tag, node))
        lines.append("%s pass_%s(%s x) { return x; }" % (tag, name, tag))
    return "\n".join(lines) + "\n"


SCALAR_BYTES = {"float": 4, "double": 8, "i32": 4, "i64": 8}


def flatten(type_text, structs):
    """The scalar element names of an IR type, vectors and arrays expanded."""
    type_text = type_text.strip()
    m = re.fullmatch(r"<(\d+) x (\w+)>", type_text)
    if m:
        return [m.group(2)] * int(m.group(1))
    m = re.fullmatch(r"\[(\d+) x (.+)\]", type_text)
    if m:
        return flatten(m.group(2), structs) * int(m.group(1))
    if type_text.startswith("%"):
        return flatten(structs[type_text], structs)
    if type_text.startswith("{"):
        inner, depth, part, parts = type_text[1:-1], 0, "", []
        for c in inner:
            if c in "<[{":
                depth += 1
            elif c in ">]}":
                depth -= 1
            if c == "," and depth == 0:
                parts.append(part)
                part = ""
            else:
                part += c
        parts.append(part)
        return [s for p in parts for s in flatten(p, structs)]
    return [type_text]


def verdicts(ir):
    structs = dict(re.findall(r"^(%[\w.]+) = type (\{.*\})$", ir, re.M))
    out = {}
    for ret, name, params in re.findall(r"^define [^@]*?(\S+) @pass_(\w+)\((.*)\)", ir, re.M):
        homogeneous = ret.startswith("%") and "sret" not in params and params.startswith(ret)
        scalars = flatten(ret, structs) if homogeneous else []
        out[name] = (len(scalars), SCALAR_BYTES[scalars[0]] if scalars else 0)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "tests", "cpuservice", "type_layout_oracle.inc")
    output = sys.argv[1] if len(sys.argv) > 1 else default
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "layouts.c")
        with open(src, "w") as f:
            f.write(c_source())
        ir = subprocess.run(["clang", "--target=armv7a-none-eabihf", "-mfloat-abi=hard", "-O0", "-S",
                             "-emit-llvm", "-o", "-", src], check=True, capture_output=True,
                            text=True).stdout
    answers = verdicts(ir)
    with open(output, "w") as f:
        f.write("// Made by tools/type_layout_oracle/make_type_layout_oracle.py from clang's hard-float\n"
                "// ARM code: {C type, its layout as a debugger sends it, scalar elements of a homogeneous\n"
                "// aggregate and their bytes (0, 0: not homogeneous)}.\n")
        for name, decl, node in TYPES:
            f.write("{%s, R\"(%s)\", %d, %d},\n" % ((json.dumps(decl), json.dumps(node, separators=(",", ":")))
                                                    + answers[name]))


if __name__ == "__main__":
    main()
