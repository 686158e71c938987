"""Reading and validating a message-group catalogue (the notation is described at the top of
each catalogue file). A problem stops generation with "file:line: text"."""

import copy
import re

SCALARS = {"u1", "u2", "u4", "u8", "r8"}
QUALIFIERS = {"u1": {"flag", "byte", "sbyte"}, "u4": {"enum", "flag"}}
LIST_IDS = (22, 23)  # element count and element ids of lists; never translated
ROW_REQUEST, ROW_ONE_WAY, ROW_DELIVERY = 0x1, 0x2, 0x10
ROW_FLAGS = 0x1 | 0x2 | 0x4 | 0x10 | 0x80 | 0x100  # the row bits the message group knows


class CatalogueError(Exception):
    pass


class Type:
    """A field type. kind: scalar, str, address, handle, record, fixed, dyn or list."""

    def __init__(self, kind, base=None, qual=None, elem=None, count=None, record=None):
        self.kind = kind
        self.base = base      # scalar: u1..r8
        self.qual = qual      # scalar: flag, byte, sbyte, enum or None (u1 defaults to flag)
        self.elem = elem      # fixed, dyn, list: element Type
        self.count = count    # fixed: number or constant name; dyn, list: count field name
        self.record = record  # record: record name


class Field:
    def __init__(self, name, type_, line):
        self.name = name
        self.type = type_
        self.line = line


class Record:
    def __init__(self, name, attrs, line):
        self.name = name
        self.attrs = attrs
        self.fields = []
        self.layout = []
        self.methods = []
        self.line = line

    def has(self, attr):
        return attr in self.attrs

    def field(self, name):
        for f in self.fields:
            if f.name == name:
                return f
        return None


class Message:
    def __init__(self, id_, name, request, reply, line, flags=None):
        self.id = id_
        self.name = name
        self.request = request
        self.reply = reply
        self.line = line
        self.flags = flags  # the row's own flags; None: the group's rowflags


class Catalogue:
    def __init__(self):
        self.group = None
        self.row_flags = 0
        self.header_flags = 0  # added to the header flags of every call that waits for a reply
        self.counts = {}
        self.consts = {}
        self.field_names = []
        self.records = {}
        self.record_order = []
        self.requests = []
        self.calls = []
        self.skeleton = None   # Skeleton, or None for a group without a generated class
        self.scratch = []      # calls whose string results live in scratch buffers
        self.slots = []        # request names in the order of their handlers, when it differs
        # Which generated names the protocol class receives and sends by; the mirror swaps them.
        self.recv_enum, self.send_enum = "REQ", "CALL"
        self.recv_table, self.send_table = "receiveTable", "sendTable"
        self.mirrored = False

    def base_prefix(self, prefix):
        """The file prefix of the tables, records and codecs the protocol class builds on."""
        return prefix[:-len("_mirror")] if self.mirrored else prefix

    def tag(self, name):
        return self.field_names.index(name)

    def flags(self, message):
        return self.row_flags if message.flags is None else message.flags

    def one_way(self, message):
        return bool(self.flags(message) & ROW_ONE_WAY)

    def header(self, message):
        """The header flags a send function writes: the row's request or one-way bit, 0x20 for
        a delivery row, and the group's own bits on a call that waits."""
        row = self.flags(message)
        bits = row & (ROW_REQUEST | ROW_ONE_WAY)
        if row & ROW_DELIVERY:
            bits |= 0x20
        if row & ROW_REQUEST:
            bits |= self.header_flags
        return bits


class Skeleton:
    """The generated protocol class: its name, role, version stamp and default RNs."""

    def __init__(self, name, role, vstamp, local_rn, remote_rn):
        self.name = name
        self.role = role
        self.vstamp = vstamp
        self.local_rn = local_rn
        self.remote_rn = remote_rn


RECORD_ATTRS = {"init", "free", "ctor", "dtor", "virtual"}


def parse_type(text, where):
    text = text.strip()
    m = re.fullmatch(r"fixed (\w+)(?: (\w+))?\[(\w+)\]", text)
    if m:
        return Type("fixed", elem=scalar_type(m.group(1), m.group(2), where), count=m.group(3))
    m = re.fullmatch(r"dyn (u1|u4)\[(\w+)\]", text)
    if m:
        qual = "byte" if m.group(1) == "u1" else None
        return Type("dyn", elem=Type("scalar", base=m.group(1), qual=qual), count=m.group(2))
    m = re.fullmatch(r"list (\w+)\[(\w+)\]", text)
    if m:
        return Type("list", elem=parse_type(m.group(1), where), count=m.group(2))
    words = text.split()
    if words and words[0] in SCALARS:
        return scalar_type(words[0], words[1] if len(words) > 1 else None, where)
    if len(words) == 1 and words[0] in ("str", "address", "handle"):
        return Type(words[0])
    if words == ["fn"]:
        return Type("str", qual="fn")
    if len(words) == 1 and re.fullmatch(r"[A-Z]\w*", words[0]):
        return Type("record", record=words[0])
    raise CatalogueError("%s: unknown type '%s'" % (where, text))


def scalar_type(base, qual, where):
    if base not in SCALARS:
        raise CatalogueError("%s: '%s' is not a number type" % (where, base))
    if qual is not None and qual not in QUALIFIERS.get(base, ()):
        raise CatalogueError("%s: '%s %s' is not a type" % (where, base, qual))
    return Type("scalar", base=base, qual=qual)


def parse_row_flags(text, where):
    try:
        flags = int(text, 0)
    except ValueError:
        raise CatalogueError("%s: row flags '%s' are not a number" % (where, text)) from None
    if flags & ~ROW_FLAGS:
        raise CatalogueError("%s: row flags 0x%x hold bits no row has" % (where, flags))
    if flags & ROW_REQUEST and flags & ROW_ONE_WAY:
        raise CatalogueError("%s: a row is a call or one-way, not both" % where)
    return flags


def parse_fields(text, where):
    text = text.strip()
    if text == "none":
        return []
    fields = []
    for item in text.split(","):
        name, sep, type_text = item.partition(":")
        if not sep or not re.fullmatch(r"\w+", name.strip()):
            raise CatalogueError("%s: bad field item '%s'" % (where, item.strip()))
        fields.append(Field(name.strip(), parse_type(type_text, where), where))
    return fields


def parse(path):
    cat = Catalogue()
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    section = None
    record = None
    pending = ""  # field text of the open record, joined over its lines
    pending_where = None

    def close_record():
        nonlocal record, pending
        if record is not None:
            record.fields = parse_fields(pending, pending_where)
        record = None
        pending = ""

    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        line = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("|") else raw.rstrip()
        if not line.strip():
            continue
        words = line.split()
        if section in ("requests", "calls"):
            if words == ["end"]:
                section = None
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) not in (4, 5) or not cells[0].isdigit():
                raise CatalogueError("%s: a message row is | id | name | request | reply | [flags |]" % where)
            flags = parse_row_flags(cells[4], where) if len(cells) == 5 else None
            table = cat.requests if section == "requests" else cat.calls
            table.append(Message(int(cells[0]), cells[1], parse_fields(cells[2], where),
                                 parse_fields(cells[3], where), where, flags))
            continue
        if section == "fields":
            if words == ["end"]:
                section = None
            else:
                cat.field_names.extend(words)
            continue
        if raw[:1].isspace() and record is not None:
            text = line.strip()
            if text.startswith("memory order:"):
                record.layout.extend(text[len("memory order:"):].split())
            elif text.startswith("operation:"):
                record.methods.append(text[len("operation:"):].strip())
            else:
                pending = (pending + " " + text) if pending else text
            continue
        close_record()
        if words[0] == "group" and len(words) == 2:
            cat.group = words[1]
        elif words[0] == "rowflags" and len(words) == 2:
            cat.row_flags = parse_row_flags(words[1], where)
        elif words[0] == "headerflags" and len(words) == 2:
            cat.header_flags = int(words[1], 0)
        elif words[0] == "counts":
            pairs = words[1:]
            for key, value in zip(pairs[::2], pairs[1::2]):
                cat.counts[key] = int(value)
        elif words[0] == "const":
            m = re.fullmatch(r"const (\w+) = (\d+)", line.strip())
            if not m:
                raise CatalogueError("%s: a constant is 'const NAME = number'" % where)
            cat.consts[m.group(1)] = int(m.group(2))
        elif words[0] == "skeleton":
            m = re.fullmatch(r"skeleton (\w+) role (\w+) vstamp (\S+) rns (\d+) (\d+)", line.strip())
            if not m:
                raise CatalogueError("%s: a skeleton is 'skeleton CLASS role ROLE vstamp V rns LOCAL REMOTE'" % where)
            cat.skeleton = Skeleton(m.group(1), m.group(2), m.group(3), int(m.group(4)), int(m.group(5)))
        elif words[0] == "scratch":
            cat.scratch.extend(words[1:])
        elif words[0] == "slots":
            cat.slots.extend(words[1:])
        elif words == ["fields"]:
            section = "fields"
        elif words in (["requests"], ["calls"]):
            section = words[0]
        elif words[0] == "record" and len(words) >= 2:
            bad = set(words[2:]) - RECORD_ATTRS
            if bad:
                raise CatalogueError("%s: unknown record attribute %s" % (where, sorted(bad)))
            if words[1] in cat.records:
                raise CatalogueError("%s: record %s defined twice" % (where, words[1]))
            record = Record(words[1], set(words[2:]), where)
            pending_where = where
            cat.records[record.name] = record
            cat.record_order.append(record.name)
        else:
            raise CatalogueError("%s: cannot read '%s'" % (where, line.strip()))
    close_record()
    if section is not None:
        raise CatalogueError("%s: section '%s' has no end" % (path, section))
    validate(cat, path)
    return cat


def mirror(cat, class_name, role):
    """The other side of the group: it receives the calls and sends the requests, on the same
    tables, field names and records. Its RNs are the skeleton's swapped."""
    other = copy.copy(cat)
    other.requests, other.calls = cat.calls, cat.requests
    other.recv_enum, other.send_enum = cat.send_enum, cat.recv_enum
    other.recv_table, other.send_table = cat.send_table, cat.recv_table
    sk = cat.skeleton
    other.skeleton = Skeleton(class_name, role, sk.vstamp, sk.remote_rn, sk.local_rn)
    other.slots, other.scratch = [], []
    other.mirrored = True
    return other


def byte_order_check(names, what, path):
    for a, b in zip(names, names[1:]):
        if a.encode() >= b.encode():
            raise CatalogueError("%s: %s not in ascending byte order at '%s', '%s'" % (path, what, a, b))


def walk_types(type_):
    yield type_
    if type_.elem is not None:
        yield from walk_types(type_.elem)


def validate(cat, path):
    if cat.group is None:
        raise CatalogueError("%s: no group line" % path)
    expected = {"requests": len(cat.requests), "calls": len(cat.calls),
                "fields": len(cat.field_names), "records": len(cat.records)}
    for key, have in expected.items():
        if key in cat.counts and cat.counts[key] != have:
            raise CatalogueError("%s: %d %s, expected %d" % (path, have, key, cat.counts[key]))
    byte_order_check(cat.field_names, "field names", path)
    for table, what in ((cat.requests, "requests"), (cat.calls, "calls")):
        byte_order_check([m.name for m in table], what, path)
        for row, m in enumerate(table):
            if m.id != row:
                raise CatalogueError("%s: %s has id %d in row %d" % (m.line, m.name, m.id, row))
    used = set()
    reached = set()

    def check_fields(fields, where, owner):
        seen = set()
        for f in fields:
            if f.name in seen:
                raise CatalogueError("%s: field %s twice" % (where, f.name))
            seen.add(f.name)
            if f.name not in cat.field_names:
                raise CatalogueError("%s: field name %s is not in the field-name table" % (where, f.name))
            used.add(f.name)
            for t in walk_types(f.type):
                if t.kind == "record":
                    if t.record not in cat.records:
                        raise CatalogueError("%s: unknown record type %s" % (where, t.record))
                    reached.add(t.record)
                if t.kind == "fixed" and not (t.count.isdigit() or t.count in cat.consts):
                    raise CatalogueError("%s: unknown constant %s" % (where, t.count))
            if f.type.kind in ("dyn", "list"):
                check_count(f, fields, where, owner)

    def check_count(f, fields, where, owner):
        if owner is None:
            raise CatalogueError("%s: %s: counted arrays belong in records" % (where, f.name))
        names = [g.name for g in fields]
        count = f.type.count
        if count not in names or names.index(count) > names.index(f.name):
            raise CatalogueError("%s: count field %s must come before %s" % (where, count, f.name))
        ct = fields[names.index(count)].type
        if ct.kind != "scalar" or ct.base not in ("u1", "u4"):
            raise CatalogueError("%s: count field %s must be u1 or u4" % (where, count))
        if f.type.kind == "list":
            if f.type.elem.kind not in ("record", "str", "address"):
                raise CatalogueError("%s: list %s of a type that lists cannot hold" % (where, f.name))
            for g in fields:
                if cat.tag(g.name) in LIST_IDS:
                    raise CatalogueError("%s: field %s of a record with a list has tag %d" %
                                         (where, g.name, cat.tag(g.name)))

    for m in cat.requests + cat.calls:
        if cat.one_way(m) and m.reply:
            raise CatalogueError("%s: one-way message %s has reply fields" % (m.line, m.name))
        check_fields(m.request, m.line, None)
        check_fields(m.reply, m.line, None)
        for f in m.request + m.reply:
            t = f.type
            if t.kind not in ("scalar", "str", "address", "record") or (t.kind == "scalar" and t.qual):
                raise CatalogueError("%s: message field %s has a type only records may hold" % (m.line, f.name))
    for r in cat.records.values():
        check_fields(r.fields, r.line, r)
        if r.layout and sorted(r.layout) != sorted(f.name for f in r.fields):
            raise CatalogueError("%s: layout of %s does not list its fields once each" % (r.line, r.name))
        if r.has("virtual") and not r.has("dtor"):
            raise CatalogueError("%s: a virtual record needs dtor" % r.line)
    unused = [n for n in cat.field_names if n not in used]
    if unused:
        raise CatalogueError("%s: field names used by no field: %s" % (path, ", ".join(unused)))
    unreached = [n for n in cat.record_order if n not in reached]
    if unreached:
        raise CatalogueError("%s: records carried by no field: %s" % (path, ", ".join(unreached)))
    calls = {m.name: m for m in cat.calls}
    for name in cat.scratch:
        if name not in calls or not any(f.type.kind == "str" for f in calls[name].reply):
            raise CatalogueError("%s: scratch names %s, which is no call with a string result" % (path, name))
    if cat.slots and sorted(cat.slots) != sorted(m.name for m in cat.requests):
        raise CatalogueError("%s: slots do not list every request once" % path)
    order_records(cat, path)


def order_records(cat, path):
    """Definition order: every nested record before the records that hold it inline."""
    done, busy, order = set(), set(), []

    def visit(name):
        if name in done:
            return
        if name in busy:
            raise CatalogueError("%s: record %s contains itself" % (path, name))
        busy.add(name)
        for f in cat.records[name].fields:
            for t in walk_types(f.type):
                if t.kind == "record":
                    visit(t.record)
        busy.discard(name)
        done.add(name)
        order.append(name)

    for name in cat.record_order:
        visit(name)
    cat.record_order = order
