"""The protocol class of a group: its constructor, one pure virtual handler per request, the
receive dispatcher and one send function per call. The steps shared by every message are in the
runtime (protocols/proto_group.h); this file lists each message's fields in order."""

from .ctypes import owns_storage, scalar_ctype
from .emit_tables import BANNER, tag_name


def in_param(f, handler=False):
    """A request field as a parameter. A handler gets request records as references to the
    dispatcher's locals, so it may adjust one for its hook; nothing else sees the change."""
    t = f.type
    if t.kind == "scalar":
        return "%s %s" % (scalar_ctype(t), f.name)
    if t.kind == "str":
        return "const char *%s" % f.name
    if t.kind == "address":
        return "gadr %s" % f.name
    return "%s%s &%s" % ("" if handler else "const ", t.record, f.name)


def out_param(f, scratch=False):
    t = f.type
    if t.kind == "scalar":
        return "%s &%s" % (scalar_ctype(t), f.name)
    if t.kind == "str":
        return ("const char *&%s" if scratch else "char *&%s") % f.name
    if t.kind == "address":
        return "gadr &%s" % f.name
    return "%s &%s" % (t.record, f.name)


def handler_params(m):
    return ", ".join([in_param(f, True) for f in m.request] + [out_param(f) for f in m.reply])


def send_params(cat, m):
    scratch = m.name in cat.scratch
    params = [in_param(f) for f in m.request] + [out_param(f, scratch) for f in m.reply]
    if cat.one_way(m):
        params.append("bool sendNow")
    return ", ".join(params + ["RetryHandler *retry", "STPError *error"])


def handler_order(cat):
    return [cat.requests[[r.name for r in cat.requests].index(n)] for n in cat.slots] if cat.slots else cat.requests


# ---- header ----

def emit_header(cat, prefix, source):
    out = [BANNER % source, "#pragma once\n"]
    sk = cat.skeleton
    if sk is None:
        return "".join(out)
    out.append("// %s: the %s side of the \"%s\" message group. The constructor describes the group\n"
               "// (tables, field names, tag map with every entry -1, unattached trace labels); the\n"
               "// owner attaches it to a transport afterwards. dispatch decodes each request through\n"
               "// the tag map and calls its msg_ handler, which a subclass implements; the handler's\n"
               "// string outputs are heap strings the dispatcher frees after the reply. A send_\n"
               "// function of a call sends it and waits for its reply: outputs are reset first and\n"
               "// hold the reply's fields afterwards. A one-way send_ function writes its message out\n"
               "// before it returns with sendNow, else queues it for the transport's next step. A\n"
               "// failure shows only in the error record (may be null). A null retry handler waits\n"
               "// with the group's own.\n" % (sk.name, sk.role, cat.group))
    out.append("#include <stdint.h>\n\n#include \"protocols/%s_codecs.h\"\n#include \"protocols/proto_group.h\"\n\n"
               % cat.base_prefix(prefix))
    out.append("class %s : public STPSpecClass {\npublic:\n" % sk.name)
    out.append("  %s();\n  ~%s() override;\n" % (sk.name, sk.name))
    out.append("  void onConnectionDown() override;\n  int defaultLocalRN() override;\n"
               "  int defaultRemoteRN() override;\n"
               "  void dispatch(STPMessage *message, STPMessage *reply, int id) override;\n\n")
    out.append("  // ---- request handlers ----\n")
    for m in handler_order(cat):
        out.append("  virtual void msg_%s(%s) = 0;\n" % (m.name, handler_params(m)))
    out.append("\n  // ---- calls to the peer ----\n")
    for m in cat.calls:
        out.append("  void send_%s(%s);\n" % (m.name, send_params(cat, m)))
    out.append("\nprivate:\n")
    for m in cat.requests:
        out.append("  void recv_%s(STPMessage &message, STPMessage *reply);\n" % m.name)
    out.append("  using Receiver = void (%s::*)(STPMessage &, STPMessage *);\n" % sk.name)
    out.append("  static const Receiver s_receivers[%s_%s_COUNT];\n};\n" % (cat.group, cat.recv_enum))
    return "".join(out)


# ---- constructor and dispatcher ----

def emit_source(cat, prefix, source):
    out = [BANNER % source]
    sk = cat.skeleton
    if sk is None:
        return "".join(out)
    g, c = cat.group, sk.name
    out.append("#include \"protocols/%s_group.h\"\n\n" % prefix)
    out.append("%s::%s() {\n  describeGroup(\"%s\", \"%s\", \"%s\", 0, %s_fieldNames, %s_TAG_COUNT, %s_%s,\n"
               "                %s_%s_COUNT, %s_%s, %s_%s_COUNT);\n}\n\n"
               % (c, c, g, sk.role, sk.vstamp, g, g, g, cat.recv_table, g, cat.recv_enum, g, cat.send_table, g,
                  cat.send_enum))
    out.append("%s::~%s() {}\n\n" % (c, c))
    out.append("void %s::onConnectionDown() {}\n\n" % c)
    out.append("int %s::defaultLocalRN() { return %d; }\n\n" % (c, sk.local_rn))
    out.append("int %s::defaultRemoteRN() { return %d; }\n\n" % (c, sk.remote_rn))
    out.append("const %s::Receiver %s::s_receivers[%s_%s_COUNT] = {\n" % (c, c, g, cat.recv_enum))
    out.extend("    &%s::recv_%s,\n" % (c, m.name) for m in cat.requests)
    out.append("};\n\n")
    out.append("void %s::dispatch(STPMessage *message, STPMessage *reply, int id) {\n"
               "  uint32_t row = static_cast<uint32_t>(id);  // negative ids are unknown too\n"
               "  if (row >= static_cast<uint32_t>(%s_%s_COUNT)) {\n"
               "    proto_log_unknown(this, \"%s\", id);\n    return;\n  }\n"
               "  Receiver receive = s_receivers[row];\n"
               "  (this->*receive)(*message, reply);\n}\n" % (c, g, cat.recv_enum, c))
    return "".join(out)


def local_decl(cat, f):
    t = f.type
    if t.kind == "scalar":
        return ["%s %s = 0;" % (scalar_ctype(t), f.name)]
    if t.kind == "str":
        return ["char *%s = nullptr;" % f.name]
    if t.kind == "address":
        return ["gadr %s;" % f.name, "gadr_set_invalid(&%s);" % f.name]
    lines = ["%s %s;" % (t.record, f.name)]
    if cat.records[t.record].has("init"):
        lines.append("proto_init(%s);" % f.name)
    return lines


def local_release(cat, f):
    t = f.type
    if t.kind == "str":
        return ["gen_free_fn(%s);" % f.name]
    if t.kind == "record":
        r = cat.records[t.record]
        if not r.has("dtor") and (owns_storage(cat, r) or r.has("free")):
            return ["proto_free(%s);" % f.name]
    return []


def get_field(f, message, peer):
    extra = ", tagMap" if f.type.kind == "record" else ""
    return "proto_get(%s, %s, %s%s);" % (message, peer, f.name, extra)


def log_lines(fields, log):
    return ["proto_log_item(%s, \"%s\", %s, %s);" % (log, f.name, f.name, "true" if i == 0 else "false")
            for i, f in enumerate(fields)]


def block(head, lines, indent="  "):
    return [head + " {"] + [indent + l for l in lines] + ["}"]


def emit_receiver(cat, m):
    c = cat.skeleton.name
    body = []
    for f in m.request + m.reply:
        body.extend(local_decl(cat, f))
    for f in m.request:
        body.append(get_field(f, "stpRequest", "proto_peer(tagMap, %s)" % tag_name(cat, f.name)))
    body.append("proto_trace_push(receiveTraceNames[%s_%s_%s]);" % (cat.group, cat.recv_enum, m.name))
    body.extend(block("if (STPLog *stpLog = stp_log_if_read(receiveLog))",
                      ["proto_log_begin(*stpLog, this, \"RECV: \", \"%s\");" % m.name]
                      + log_lines(m.request, "*stpLog") + ["proto_log_finish(*stpLog, this);"]))
    body.append("msg_%s(%s);" % (m.name, ", ".join(f.name for f in m.request + m.reply)))
    if cat.one_way(m):
        return finish_receiver(cat, m, body, "/*stpReply*/")
    reply = ["proto_put(*stpReply, %s, %s);" % (tag_name(cat, f.name), f.name) for f in m.reply]
    reply.extend(block("if (STPLog *stpLog = stp_log_if_read(sendLog))",
                       ["proto_log_begin(*stpLog, this, \"REPLY: \", \"%s\");" % m.name]
                       + log_lines(m.reply, "*stpLog") + ["proto_log_finish(*stpLog, this);"]))
    body.extend(block("if (stpReply)", reply))
    return finish_receiver(cat, m, body, "stpReply")


def finish_receiver(cat, m, body, reply_param):
    """Closes the trace scope, frees the fields and wraps the body; a one-way message sends no
    reply."""
    body.append("proto_trace_pop();")
    for f in m.request + m.reply:
        body.extend(local_release(cat, f))
    param = "stpRequest" if m.request else "/*stpRequest*/"
    head = "void %s::recv_%s(STPMessage &%s, STPMessage *%s)" % (cat.skeleton.name, m.name, param, reply_param)
    return "\n".join(block(head, body)) + "\n\n"


def emit_unit(cat, prefix, source, includes, emit_one, messages):
    """A source file of the class: its includes, then one function per message."""
    out = [BANNER % source]
    if cat.skeleton is None:
        return "".join(out)
    out.append("#include \"protocols/%s_group.h\"\n\n" % prefix)
    out.extend("#include \"%s\"\n\n" % i for i in includes)
    out.extend(emit_one(cat, m) for m in messages)
    return "".join(out)


def emit_dispatch(cat, prefix, source):
    return emit_unit(cat, prefix, source, ["general/gen_core.h"], emit_receiver, cat.requests)


# ---- send functions ----

def reset_output(cat, f):
    t = f.type
    if t.kind in ("scalar", "str"):
        return ["%s = 0;" % f.name if t.kind == "scalar" else "%s = nullptr;" % f.name]
    if t.kind == "record":
        r = cat.records[t.record]
        if r.has("init"):
            return (["proto_free(%s);" % f.name] if owns_storage(cat, r) else []) + ["proto_init(%s);" % f.name]
    return []  # addresses and record classes stay as the caller put them


def log_block(get_log, fields, end):
    """The items of a begun log line, when the log is there."""
    if not fields:
        return block("if (%s)" % get_log, [end])
    return block("if (STPLog *stpLog = %s)" % get_log, log_lines(fields, "*stpLog") + [end])


def emit_sender(cat, m):
    c, g = cat.skeleton.name, cat.group
    body = ["ProtoCall stpCall(this, &sendTable[%s_%s_%s], retry, error, 0x%x);" % (g, cat.send_enum, m.name,
                                                                                      cat.header(m))]
    for f in m.reply:
        body.extend(reset_output(cat, f))
    body.append("if (!stpCall.begin())")
    body.append("  return;")
    body.extend(log_block("stpCall.sendLog()", m.request, "stpCall.endSendLine();"))
    if m.request:
        body.append("STPMessage &stpRequest = stpCall.request();")
        body.extend("proto_put(stpRequest, %s, %s);" % (tag_name(cat, f.name), f.name) for f in m.request)
    if cat.one_way(m):
        body.append("stpCall.post(sendNow);")
        return "\n".join(block("void %s::send_%s(%s)" % (c, m.name, send_params(cat, m)), body)) + "\n\n"
    body.append("STPMessage *stpReply = stpCall.transmit();")
    body.append("if (!stpReply)")
    body.append("  return;")
    for f in m.reply:
        if f.type.kind == "str" and m.name in cat.scratch:
            body.append("proto_get_scratch(*stpReply, stpCall.peer(%s), %s);" % (tag_name(cat, f.name), f.name))
        else:
            body.append(get_field(f, "*stpReply", "stpCall.peer(%s)" % tag_name(cat, f.name)))
    body.extend(log_block("stpCall.received()", m.reply, "stpCall.endReceiveLine();"))
    return "\n".join(block("void %s::send_%s(%s)" % (c, m.name, send_params(cat, m)), body)) + "\n\n"


def emit_send(cat, prefix, source):
    return emit_unit(cat, prefix, source, [], emit_sender, cat.calls)
