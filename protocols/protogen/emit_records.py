"""The record structures: members in memory order with zero starting values, the constructors
and destructors the catalogue asks for, and the hand-written member functions it declares."""

from .ctypes import member_decl, owns_storage
from .emit_tables import BANNER


def emit_header(cat, prefix, source):
    out = [BANNER % source]
    out.append("// Records of the %s group. Every member starts at zero (addresses at address 0);\n"
               "// a record with a constructor sets the other starting values there. A record owns its\n"
               "// texts and heap arrays; a record with a destructor frees them, the others are freed\n"
               "// with proto_free.\n" % cat.group)
    out.append("#pragma once\n#include <stdint.h>\n\n#include \"target/gadr.h\"\n\n")
    for name in cat.record_order:
        out.append("struct %s;\n" % name)
    out.append("\n")
    for name in cat.record_order:
        if owns_storage(cat, cat.records[name]):
            out.append("void proto_free(%s &record);\n" % name)
    out.append("\n")
    for name in cat.record_order:
        out.append(emit_record(cat, cat.records[name]))
    return "".join(out)


def emit_record(cat, r):
    out = ["struct %s {\n" % r.name]
    fields = {f.name: f for f in r.fields}
    for name in (r.layout or [f.name for f in r.fields]):
        out.append("  %s\n" % member_decl(cat, fields[name]))
    owning = owns_storage(cat, r)
    if r.has("ctor"):
        out.append("\n  %s();\n" % r.name)
    if r.has("dtor"):
        body = "{ proto_free(*this); }" if owning else "{}"
        out.append("  %s~%s() %s\n" % ("virtual " if r.has("virtual") else "", r.name, body))
        if owning:
            # Copies would free the same texts and arrays twice.
            if not r.has("ctor"):
                out.append("  %s() = default;\n" % r.name)
            out.append("  %s(const %s &) = delete;\n" % (r.name, r.name))
            out.append("  %s &operator=(const %s &) = delete;\n" % (r.name, r.name))
        elif r.has("virtual"):
            if not r.has("ctor"):
                out.append("  %s() = default;\n" % r.name)
            out.append("  %s(const %s &) = default;\n" % (r.name, r.name))
            out.append("  %s &operator=(const %s &) = default;\n" % (r.name, r.name))
    for m in r.methods:
        out.append("  %s\n" % m)
    out.append("};\n\n")
    return "".join(out)
