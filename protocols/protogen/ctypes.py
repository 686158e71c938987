"""How catalogue types are held in C++ and described to the peer."""

SCALAR_CTYPE = {
    ("u1", None): "uint8_t", ("u1", "flag"): "uint8_t", ("u1", "byte"): "uint8_t",
    ("u1", "sbyte"): "int8_t", ("u2", None): "uint16_t", ("u4", None): "uint32_t",
    ("u4", "enum"): "int32_t", ("u4", "flag"): "uint8_t", ("u8", None): "uint64_t",
    ("r8", None): "double",
}


def scalar_ctype(t):
    return SCALAR_CTYPE[(t.base, t.qual)]


def is_flag(t):
    """A flag: stored as 0 or 1 whatever nonzero value arrives."""
    return t.kind == "scalar" and ((t.base == "u1" and t.qual in (None, "flag")) or t.qual == "flag")


def elem_ctype(t):
    if t.kind == "scalar":
        return scalar_ctype(t)
    if t.kind == "str":
        return "char *"
    if t.kind == "address":
        return "gadr"
    if t.kind == "record":
        return t.record
    raise ValueError(t.kind)


def member_decl(cat, f):
    """The member declaration with its zero starting value."""
    t = f.type
    if t.kind == "scalar":
        return "%s %s = 0;" % (scalar_ctype(t), f.name)
    if t.kind == "str":
        return "char *%s = nullptr;" % f.name
    if t.kind == "address":
        return "gadr %s = {0, 0};" % f.name
    if t.kind == "handle":
        return "uint32_t %s = 0;" % f.name
    if t.kind == "record":
        return "%s %s;" % (t.record, f.name)
    if t.kind == "fixed":
        return "%s %s[%s] = {};" % (scalar_ctype(t.elem), f.name, t.count)
    if t.kind == "dyn":
        return "%s *%s = nullptr;" % (scalar_ctype(t.elem), f.name)
    if t.kind == "list":
        ct = elem_ctype(t.elem)
        return "%s%s*%s = nullptr;" % (ct, "" if ct.endswith("*") else " ", f.name)
    raise ValueError(t.kind)


def type_text(cat, t):
    """The descriptor text of a type, bare (without name or trailing blank)."""
    if t.kind == "scalar":
        return "%" + t.base + "%"
    if t.kind == "str":
        return "%fn%" if t.qual == "fn" else "%str%"
    if t.kind in ("address", "handle"):
        return "{}"
    if t.kind == "record":
        return "{" + items_text(cat, cat.records[t.record].fields) + "}"
    if t.kind == "fixed":
        return "%ar%(" + t.count + ", " + type_text(cat, t.elem) + ")"
    if t.kind == "dyn":
        return "%dar%(" + t.count + ", " + type_text(cat, t.elem) + ")"
    if t.kind == "list":
        return "*(" + t.count + ")[" + type_text(cat, t.elem) + "]"
    raise ValueError(t.kind)


def items_text(cat, fields):
    return "".join(f.name + ":" + type_text(cat, f.type) + " " for f in fields)


def descriptor(cat, message):
    text = items_text(cat, message.request)
    if message.reply:
        text += "| " + items_text(cat, message.reply)
    return text


def owns_storage(cat, record, seen=None):
    """True when the record holds texts or heap arrays, itself or in a nested record."""
    for f in record.fields:
        k = f.type.kind
        if k in ("str", "dyn", "list"):
            return True
        if k == "record" and owns_storage(cat, cat.records[f.type.record]):
            return True
    return False


def constructed_elements(cat, t):
    """List elements made with new[] (their type has a constructor or destructor)."""
    if t.kind != "record":
        return False
    r = cat.records[t.record]
    return r.has("ctor") or r.has("dtor")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
