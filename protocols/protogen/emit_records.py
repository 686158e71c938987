"""The record structures: members in memory order with zero starting values, the constructors
and destructors the catalogue asks for, and the hand-written member functions it declares."""

from .catalogue import CatalogueError
from .ctypes import member_decl, owns_storage
from .emit_tables import BANNER


def emit_header(cat, prefix, source):
    out = [BANNER % source]
    out.append("// Records of the %s group. Every member starts at zero (addresses at address 0);\n"
               "// a record with a constructor sets the other starting values there. A record owns its\n"
               "// texts and heap arrays; a record with a destructor frees them, the others are freed\n"
               "// with proto_free.\n" % cat.group)
    out.append("#pragma once\n#include <stdint.h>\n#include <string.h>\n\n#include \"target/gadr.h\"\n\n")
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


def emit_take(cat, r):
    """Member by member: owned pointers move and are cleared in the source, the rest is copied."""
    lines = []
    for f in r.fields:
        t, x = f.type, f.name
        if t.kind in ("str", "dyn", "list"):
            lines.append("%s = other.%s;" % (x, x))
            lines.append("other.%s = nullptr;" % x)
        elif t.kind == "fixed":
            lines.append("memcpy(%s, other.%s, sizeof %s);" % (x, x, x))
        elif t.kind == "record" and owns_storage(cat, cat.records[t.record]):
            if not cat.records[t.record].has("dtor"):
                raise CatalogueError("%s: %s holds %s, which owns storage but has no destructor" %
                                 (r.line, r.name, t.record))
            lines.append("%s = static_cast<%s &&>(other.%s);" % (x, t.record, x))
        else:
            lines.append("%s = other.%s;" % (x, x))
    body = "".join("    %s\n" % l for l in lines)
    return "  void proto_take_from(%s &other) noexcept {\n%s  }\n" % (r.name, body)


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
            # Copies would free the same texts and arrays twice; a move hands them over.
            if not r.has("ctor"):
                out.append("  %s() = default;\n" % r.name)
            out.append("  %s(const %s &) = delete;\n" % (r.name, r.name))
            out.append("  %s &operator=(const %s &) = delete;\n" % (r.name, r.name))
            out.append("  %s(%s &&other) noexcept { proto_take_from(other); }\n" % (r.name, r.name))
            out.append("  %s &operator=(%s &&other) noexcept {\n"
                       "    if (this != &other) {\n"
                       "      proto_free(*this);\n"
                       "      proto_take_from(other);\n"
                       "    }\n"
                       "    return *this;\n"
                       "  }\n" % (r.name, r.name))
            out.append(emit_take(cat, r))
        elif r.has("virtual"):
            if not r.has("ctor"):
                out.append("  %s() = default;\n" % r.name)
            out.append("  %s(const %s &) = default;\n" % (r.name, r.name))
            out.append("  %s &operator=(const %s &) = default;\n" % (r.name, r.name))
    for m in r.methods:
        out.append("  %s\n" % m)
    out.append("};\n\n")
    return "".join(out)
