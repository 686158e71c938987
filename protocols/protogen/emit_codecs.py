"""The record codecs: initialiser, freeing function, text logger, writer and reader per record.
Each field type's rule lives once, in the runtime (protocols/proto_codec.h); this file only
picks the rule for each field."""

from .ctypes import constructed_elements, elem_ctype, is_flag, owns_storage
from .emit_tables import BANNER, tag_name


def declared_free(cat, r):
    return owns_storage(cat, r) or r.has("free")


def emit_header(cat, prefix, source):
    out = [BANNER % source]
    out.append("// Codecs of the %s records: proto_log appends the record's text to a log line,\n"
               "// proto_write appends its fields to the scope open in a message being built,\n"
               "// proto_read fills it from the scope open in a received message through a tag map\n"
               "// (own tag -> peer tag, -1 for a name the peer lacks; null: the tags are the same),\n"
               "// freeing what the record held first. proto_init zeroes what is not an address;\n"
               "// proto_free frees what the record owns and nulls the pointers, leaving the counts.\n"
               % cat.group)
    out.append("#pragma once\n#include <stdint.h>\n\n")
    out.append("#include \"protocols/%s_catalogue.h\"\n#include \"protocols/%s_records.h\"\n" % (prefix, prefix))
    out.append("#include \"stp/stp_log.h\"\n#include \"stp/stp_message.h\"\n\n")
    for name in cat.record_order:
        r = cat.records[name]
        if r.has("init"):
            out.append("void proto_init(%s &record);\n" % name)
        if r.has("free") and not owns_storage(cat, r):
            out.append("void proto_free(%s &record);\n" % name)
        out.append("void proto_log(const %s &record, STPLog &log);\n" % name)
        out.append("void proto_write(const %s &record, STPMessage &message);\n" % name)
        out.append("void proto_read(%s &record, STPMessage &message, const int32_t *tagMap);\n" % name)
    return "".join(out)


def emit_source(cat, prefix, source):
    out = [BANNER % source]
    out.append("#include \"protocols/%s_codecs.h\"\n\n#include <string.h>\n\n" % prefix)
    out.append("#include \"general/gen_core.h\"\n#include \"protocols/proto_codec.h\"\n\n")
    for name in cat.record_order:
        r = cat.records[name]
        if r.has("init"):
            out.append(emit_init(cat, r))
        if declared_free(cat, r):
            out.append(emit_free(cat, r))
        out.append(emit_log(cat, r))
        out.append(emit_write(cat, r))
        out.append(emit_read(cat, r))
    return "".join(out)


def function(signature, lines):
    return signature + " {\n" + "".join("  %s\n" % l for l in lines) + "}\n\n"


def arg(name, used):
    return name if used else "/*" + name + "*/"


# ---- initialiser ----

def emit_init(cat, r):
    lines = []
    for f in r.fields:
        k, x = f.type.kind, "record." + f.name
        if k in ("scalar", "handle"):
            lines.append("%s = 0;" % x)
        elif k in ("str", "dyn", "list"):
            lines.append("%s = nullptr;" % x)
        elif k == "fixed":
            lines.append("memset(%s, 0, sizeof %s);" % (x, x))
        elif k == "record" and cat.records[f.type.record].has("init"):
            lines.append("proto_init(%s);" % x)
    return function("void proto_init(%s &%s)" % (r.name, arg("record", lines)), lines)


# ---- freeing ----

def emit_free(cat, r):
    lines = []
    for f in r.fields:
        t, x = f.type, "record." + f.name
        if t.kind == "str":
            lines.append("gen_free_and_null(&%s);" % x)
        elif t.kind == "dyn":
            lines.append("proto_release(%s);" % x)
        elif t.kind == "list":
            count = "record." + t.count
            if constructed_elements(cat, t.elem):
                lines.append("delete[] %s;" % x)
                lines.append("%s = nullptr;" % x)
            elif t.elem.kind == "str":
                lines.append("proto_free_texts(%s, %s);" % (x, count))
            elif t.elem.kind == "record" and owns_storage(cat, cat.records[t.elem.record]):
                lines.append("proto_free_elements(%s, %s);" % (x, count))
            else:
                lines.append("proto_release(%s);" % x)
        elif t.kind == "record" and owns_storage(cat, cat.records[t.record]):
            lines.append("proto_free(%s);" % x)
    return function("void proto_free(%s &%s)" % (r.name, arg("record", lines)), lines)


# ---- text log ----

# The log call of each field kind; scalars pick theirs by qualifier and width.
LOG_CALLS = {
    "str": "proto_log_text(log, {x});",
    "address": "proto_log_address(log, {x});",
    "handle": "proto_log_handle(log, {x});",
    "record": "proto_log({x}, log);",
    "fixed": "proto_log_numbers(log, {x}, {count});",
    "dyn": "proto_log_numbers(log, {x}, record.{count});",
    "list": "proto_log_list(log, {x}, record.{count});",
}
SCALAR_LOG_CALLS = {
    "enum": "proto_log_enum(log, {x});",
    "sbyte": "proto_log_number(log, {x});",
    "u8": "log.appendHex64({x}, false);",
}


def log_value(cat, f, x):
    t = f.type
    if t.kind == "scalar":
        call = SCALAR_LOG_CALLS.get(t.qual) or SCALAR_LOG_CALLS.get(t.base) or "log.appendHex({x}, false);"
        return call.format(x=x)
    if t.kind == "dyn" and t.elem.base == "u4":
        return "proto_log_words(log, {x}, record.{count});".format(x=x, count=t.count)
    return LOG_CALLS[t.kind].format(x=x, count=t.count)


def emit_log(cat, r):
    lines = []
    for i, f in enumerate(r.fields):
        lines.append('log.append("%s%s:");' % ("{" if i == 0 else " ", f.name))
        lines.append(log_value(cat, f, "record." + f.name))
    lines.append('log.append("}");')
    return function("void proto_log(const %s &record, STPLog &log)" % r.name, lines)


# ---- writer ----

def write_field(cat, f):
    t, x, g = f.type, "record." + f.name, tag_name(cat, f.name)
    if t.kind == "scalar":
        put = {"u1": "putU1", "u2": "putU2", "u4": "putU4", "u8": "putU8", "r8": "putF8"}[t.base]
        if is_flag(t):
            return "message.%s(%s, %s ? 1 : 0);" % (put, g, x)
        if t.qual in ("sbyte", "enum"):
            cast = "uint8_t" if t.qual == "sbyte" else "uint32_t"
            return "message.%s(%s, static_cast<%s>(%s));" % (put, g, cast, x)
        return "message.%s(%s, %s);" % (put, g, x)
    if t.kind == "str":
        return "message.putString(%s, %s);" % (g, x)
    if t.kind in ("address", "handle"):
        return "proto_write_%s(message, %s, %s);" % (t.kind, g, x)
    if t.kind == "record":
        return "proto_write_struct(message, %s, %s);" % (g, x)
    if t.kind == "fixed":
        return "message.putArray(%s, %s, %s, sizeof %s[0]);" % (g, x, t.count, x)
    if t.kind == "dyn":
        which = "words" if t.elem.base == "u4" else "bytes"
        return "proto_write_%s(message, %s, %s, record.%s);" % (which, g, x, t.count)
    if t.kind == "list":
        return "proto_write_list(message, %s, record.%s);" % (x, t.count)
    raise ValueError(t.kind)


def emit_write(cat, r):
    lines = [write_field(cat, f) for f in r.fields]
    return function("void proto_write(const %s &record, STPMessage &message)" % r.name, lines)


# ---- reader ----

def read_field(cat, f):
    t, x = f.type, "record." + f.name
    p = "proto_peer(tagMap, %s)" % tag_name(cat, f.name)
    if t.kind == "scalar":
        get = {"u1": "getU1", "u2": "getU2", "u4": "getU4", "u8": "getU8", "r8": "getF8"}[t.base]
        if is_flag(t):
            return ["%s = message.%s(%s) != 0;" % (x, get, p)]
        if t.qual in ("sbyte", "enum"):
            cast = "int8_t" if t.qual == "sbyte" else "int32_t"
            return ["%s = static_cast<%s>(message.%s(%s));" % (x, cast, get, p)]
        return ["%s = message.%s(%s);" % (x, get, p)]
    if t.kind == "str":
        return ["%s = message.getStringCopy(%s);" % (x, p)]
    if t.kind in ("address", "handle"):
        return ["%s = proto_read_%s(message, %s);" % (x, t.kind, p)]
    if t.kind == "record":
        return ["proto_read_struct(message, %s, %s, tagMap);" % (p, x)]
    if t.kind == "fixed":
        return ["message.getArray(%s, %s, %s, sizeof %s[0]);" % (p, x, t.count, x)]
    if t.kind == "dyn":
        which = "words" if t.elem.base == "u4" else "bytes"
        return ["%s = proto_read_%s(message, %s, &record.%s);" % (x, which, p, t.count)]
    if t.kind == "list":
        if constructed_elements(cat, t.elem):
            alloc = "proto_new_elements<%s>" % t.elem.record
        elif t.elem.kind == "address":
            alloc = "proto_new_addresses"
        else:
            alloc = "proto_zeroed_elements<%s>" % elem_ctype(t.elem).replace(" *", "*")
        return ["%s = proto_read_list(message, %s, &record.%s, tagMap);" % (x, alloc, t.count)]
    raise ValueError(t.kind)


def emit_read(cat, r):
    lines = []
    if owns_storage(cat, r):
        lines.append("proto_free(record);  // a reused record drops what it held")
    for f in r.fields:
        lines.extend(read_field(cat, f))
    return function("void proto_read(%s &record, STPMessage &message, const int32_t *tagMap)" % r.name, lines)
