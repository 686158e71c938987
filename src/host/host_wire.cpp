#include "host/host_wire.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace debughost {

namespace {
const size_t kHeaderBytes = 44;

void store_word(uint8_t *p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}
}  // namespace

uint32_t readWord(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

size_t packetSize(size_t bodyBytes) { return (kHeaderBytes + bodyBytes + 3) / 4 * 4 + 4; }

void writePacket(Header h, const uint8_t *body, size_t bodyBytes, uint8_t *out) {
  size_t total = packetSize(bodyBytes);
  h.headerLength = kHeaderBytes;
  h.bodyLength = static_cast<uint32_t>(total - kHeaderBytes);
  const uint32_t words[11] = {h.headerLength,
                              h.bodyLength,
                              h.sourceRN,
                              h.destinationRN,
                              h.sequence,
                              static_cast<uint32_t>(h.inReplyTo),
                              static_cast<uint32_t>(h.kind),
                              static_cast<uint32_t>(h.id),
                              h.flags,
                              h.causality,
                              h.depth};
  for (size_t i = 0; i < 11; ++i)
    store_word(out + 4 * i, words[i]);
  if (bodyBytes)
    memcpy(out + kHeaderBytes, body, bodyBytes);
  // Zero filler to a 4-byte boundary, then the trailing zero word.
  memset(out + kHeaderBytes + bodyBytes, 0, total - kHeaderBytes - bodyBytes);
}

std::vector<uint8_t> encodePacket(Header h, const std::vector<uint8_t> &body) {
  std::vector<uint8_t> out(packetSize(body.size()));
  writePacket(h, body.data(), body.size(), out.data());
  return out;
}

bool cutPacket(std::vector<uint8_t> *stream, Packet *out, bool *bad) {
  *bad = false;
  if (stream->size() < 8)
    return false;
  uint32_t headerLength = readWord(stream->data());
  uint32_t bodyLength = readWord(stream->data() + 4);
  if (headerLength < 32 || headerLength > 128 || headerLength % 4 || bodyLength > 0x7FFFFFFFu) {
    *bad = true;
    return false;
  }
  uint64_t total = (static_cast<uint64_t>(headerLength) + bodyLength + 3) & ~static_cast<uint64_t>(3);
  if (stream->size() < total)
    return false;
  uint32_t words[11] = {};
  for (uint32_t i = 0; i < 11 && i < headerLength / 4; ++i)
    words[i] = readWord(stream->data() + 4 * i);
  Header &h = out->header;
  h.headerLength = words[0];
  h.bodyLength = words[1];
  h.sourceRN = words[2];
  h.destinationRN = words[3];
  h.sequence = words[4];
  h.inReplyTo = static_cast<int32_t>(words[5]);
  h.kind = static_cast<int32_t>(words[6]);
  h.id = static_cast<int32_t>(words[7]);
  h.flags = words[8];
  h.causality = words[9];
  h.depth = words[10];
  out->body.assign(stream->begin() + headerLength, stream->begin() + headerLength + bodyLength);
  stream->erase(stream->begin(), stream->begin() + static_cast<std::ptrdiff_t>(total));
  return true;
}

// ---- binary bodies ----

void BodyWriter::append(const uint8_t *bytes, size_t count) {
  if (m_bytes.capacity() == 0)
    m_bytes.reserve(128);
  m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

size_t BodyWriter::padding() const { return (4 - (kHeaderBytes + m_bytes.size()) % 4) % 4; }

void BodyWriter::words(std::initializer_list<uint32_t> values, const uint8_t *tail, size_t tailBytes) {
  uint8_t staged[3 + 4 * kMaxWords + kMaxTail] = {};
  size_t n = padding();
  for (uint32_t v : values) {
    store_word(staged + n, v);
    n += 4;
  }
  if (tailBytes)
    memcpy(staged + n, tail, tailBytes);
  append(staged, n + tailBytes);
}

void BodyWriter::patchWord(size_t at, uint32_t value) { store_word(&m_bytes[at], value); }

void BodyWriter::putU4(int field, uint32_t value) {
  words({static_cast<uint32_t>(field) << 8 | 0x24, value});
}

void BodyWriter::putString(int field, const char *text) {
  size_t length = text ? strlen(text) + 1 : 0;
  words({static_cast<uint32_t>(field) << 8 | 0x10, static_cast<uint32_t>(length)});
  append(reinterpret_cast<const uint8_t *>(text), length);
}

bool FieldList::next(size_t *at, BodyField *out) const {
  if (*at + 4 > size)
    return false;
  uint32_t tag = wordAt(*at);
  if (tag == 0)
    return false;
  size_t p = *at + 4;
  uint32_t type = tag & 0xFF, length = type & 0xF;
  if (length == 0) {
    length = wordAt(p);
    p += 4;
  }
  if (p + length > size)
    return false;
  *out = {static_cast<int32_t>(tag) >> 8, type, p, length};
  p += length;
  while ((base + p) % 4)
    ++p;
  *at = p;
  return true;
}

bool FieldList::find(int field, BodyField *out) const {
  size_t at = start();
  while (next(&at, out))
    if (out->field == field)
      return true;
  return false;
}

std::vector<BodyField> bodyFields(const std::vector<uint8_t> &bytes, size_t base) {
  FieldList list{bytes.data(), bytes.size(), base};
  std::vector<BodyField> out;
  out.reserve(16);
  size_t at = list.start();
  BodyField f;
  while (list.next(&at, &f))
    out.push_back(f);
  return out;
}

uint32_t BodyReader::getU4(int field) const {
  BodyField f;
  if (!list().find(field, &f) || f.type != 0x24)
    return 0;
  return list().wordAt(f.payload);
}

std::string BodyReader::getString(int field) const {
  BodyField f;
  if (!list().find(field, &f) || f.type != 0x10 || f.size == 0)
    return std::string();
  return std::string(reinterpret_cast<const char *>(m_body.data() + f.payload), f.size - 1);
}

bool BodyReader::empty() const { return list().wordAt(0) == 0; }

// ---- field numbers by tag ----

uint32_t TagIndex::hash(const char *name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (; *name; ++name)
    h = (h ^ static_cast<uint8_t>(*name)) * 16777619u;
  return h;
}

size_t TagIndex::addressSlot(const char *name, size_t mask) {
  uint64_t a = reinterpret_cast<uintptr_t>(name);
  return static_cast<size_t>((a * 0x9e3779b97f4a7c15ull) >> 40) & mask;
}

namespace {
size_t table_size(size_t entries) {
  size_t slots = 16;
  while (slots < 2 * entries)
    slots *= 2;
  return slots;
}
}  // namespace

TagIndex::TagIndex(std::vector<std::string> tags, const std::vector<const char *> &known)
    : m_tags(std::move(tags)) {
  m_slots.resize(table_size(m_tags.size()));
  size_t mask = m_slots.size() - 1;
  for (size_t i = 0; i < m_tags.size(); ++i) {
    uint32_t h = hash(m_tags[i].c_str());
    size_t at = h & mask;
    for (; m_slots[at].number >= 0; at = (at + 1) & mask)
      if (m_slots[at].hash == h && m_tags[static_cast<size_t>(m_slots[at].number)] == m_tags[i])
        break;
    if (m_slots[at].number < 0)
      m_slots[at] = {static_cast<int32_t>(i), h};
  }
  m_known.resize(table_size(known.size()));
  mask = m_known.size() - 1;
  for (const char *name : known) {
    size_t at = addressSlot(name, mask);
    while (m_known[at].name && m_known[at].name != name)
      at = (at + 1) & mask;
    if (name)
      m_known[at] = {name, findText(name)};
  }
}

int TagIndex::find(const char *name) const {
  if (!name)
    return -1;
  if (!m_known.empty()) {
    size_t mask = m_known.size() - 1;
    for (size_t at = addressSlot(name, mask); m_known[at].name; at = (at + 1) & mask)
      if (m_known[at].name == name)
        return m_known[at].number;
  }
  return findText(name);
}

int TagIndex::findText(const char *name) const {
  if (m_slots.empty())
    return -1;
  uint32_t h = hash(name);
  size_t mask = m_slots.size() - 1;
  for (size_t at = h & mask; m_slots[at].number >= 0; at = (at + 1) & mask)
    if (m_slots[at].hash == h && strcmp(m_tags[static_cast<size_t>(m_slots[at].number)].c_str(), name) == 0)
      return m_slots[at].number;
  return -1;
}

// ---- negotiation text ----

namespace {
void append(std::vector<uint8_t> *out, const std::string &text) {
  out->insert(out->end(), text.begin(), text.end());
}

std::string hex(uint32_t value) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "0x%x ", value);
  return buffer;
}

// Splits the text into words at blanks; a quoted string is one word with its quotes.
std::vector<std::string> words_of(const std::vector<uint8_t> &body) {
  std::vector<std::string> out;
  std::string text(reinterpret_cast<const char *>(body.data()),
                   strnlen(reinterpret_cast<const char *>(body.data()), body.size()));
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    bool quoted = false;
    while (j < text.size() && (quoted || text[j] != ' ')) {
      if (text[j] == '"')
        quoted = !quoted;
      ++j;
    }
    out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

bool number(const std::string &text, uint32_t *out) {
  if (text.compare(0, 2, "0x") != 0)
    return false;
  *out = static_cast<uint32_t>(strtoul(text.c_str() + 2, nullptr, 16));
  return true;
}

// Reads "name:" + value at words[*i]; the value with the "name:" prefix removed.
bool item(const std::vector<std::string> &words, size_t *i, const std::string &name, std::string *value) {
  if (*i >= words.size() || words[*i].compare(0, name.size() + 1, name + ":") != 0)
    return false;
  *value = words[(*i)++].substr(name.size() + 1);
  return true;
}

// "name:(0xN" ")[" ... : the count; *i after the "[".
bool list_start(const std::vector<std::string> &words, size_t *i, const std::string &name, uint32_t *count) {
  std::string value;
  if (!item(words, i, name, &value) || value.compare(0, 1, "(") != 0 || !number(value.substr(1), count))
    return false;
  if (*i >= words.size() || words[*i] != ")[")
    return false;
  ++*i;
  return true;
}
}  // namespace

std::vector<uint8_t> encodeNegotiate(const Negotiation &n) {
  std::vector<uint8_t> out;
  append(&out, "name:" + n.role + " vstamp:\"" + n.vstamp + "\" flags:" + hex(n.flags));
  append(&out, "tags:(" + hex(static_cast<uint32_t>(n.tags.size())) + ")[ ");
  for (const std::string &tag : n.tags)
    append(&out, tag + " ");
  append(&out, " ] msgs:(" + hex(static_cast<uint32_t>(n.msgs.size())) + ")[ ");
  for (const PeerMessage &m : n.msgs)
    append(&out, "{ id:" + hex(m.id) + "name:" + m.name + " flags:" + hex(m.flags) + " } ");
  append(&out, " ] ");
  return out;
}

bool parseNegotiate(const std::vector<uint8_t> &body, Negotiation *out) {
  std::vector<std::string> words = words_of(body);
  size_t i = 0;
  std::string value;
  if (!item(words, &i, "name", &out->role) || !item(words, &i, "vstamp", &value) || value.size() < 2)
    return false;
  out->vstamp = value.substr(1, value.size() - 2);
  if (!item(words, &i, "flags", &value) || !number(value, &out->flags))
    return false;
  uint32_t count = 0;
  if (!list_start(words, &i, "tags", &count))
    return false;
  out->tags.clear();
  while (i < words.size() && words[i] != "]")
    out->tags.push_back(words[i++]);
  if (out->tags.size() != count || i++ >= words.size())
    return false;
  if (!list_start(words, &i, "msgs", &count))
    return false;
  out->msgs.clear();
  while (i < words.size() && words[i] == "{") {
    ++i;
    PeerMessage m = {};
    std::string id, flags;
    if (!item(words, &i, "id", &id) || !number(id, &m.id) || !item(words, &i, "name", &m.name) ||
        !item(words, &i, "flags", &flags) || !number(flags, &m.flags) || i >= words.size() || words[i] != "}")
      return false;
    ++i;
    out->msgs.push_back(m);
  }
  return out->msgs.size() == count && i < words.size() && words[i] == "]";
}

}  // namespace debughost
