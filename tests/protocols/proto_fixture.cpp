/*
 * Builds messages as a peer with another tag order would send them, and counts heap blocks for
 * leak checks. A descriptor text is parsed into a DescType tree, which then guides a walk over the
 * encoded bytes that replaces field ids in place, going into nested records. Because tag words
 * keep their width and type, no length inside the body changes. The heap counter works by swapping
 * the general heap's function pointers, with its count and the previous functions held in
 * file-wide variables.
 */
#include "protocols/proto_fixture.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Descriptor texts: items "name:type " in a row; see DescType.
struct DescParser {
  const char *p;
  // Moves the cursor past the text only when all of it matches; a failed attempt leaves the cursor
  // where it was, so alternatives can be tried in turn.
  bool eat(const char *text) {
    size_t n = strlen(text);
    if (strncmp(p, text, n) != 0)
      return false;
    p += n;
    return true;
  }
  void skip_to(char c) {
    while (*p && *p != c)
      ++p;
  }
  DescType type() {
    DescType t;
    // Tested before the single brace, which would otherwise take an address for a record without
    // items.
    if (eat("{}")) {
      t.kind = DescType::ADDRESS;
    } else if (eat("{")) {
      t.kind = DescType::RECORD;
      t.items = items('}');
      eat("}");
    } else if (eat("%ar%(") || eat("%dar%(")) {
      // For "%ar%(3, %u4% )"-like texts the size part is skipped up to the blank after the comma.
      // The element type is then parsed just to move past it, since the raw words of an array hold
      // no field ids.
      t.kind = DescType::ARRAY;
      skip_to(' ');
      eat(" ");
      type();
      eat(")");
    } else if (eat("*(")) {
      t.kind = DescType::LIST;
      skip_to(')');
      eat(")[");
      t.element.push_back(type());
      eat("]");
    } else {
      eat("%");
      skip_to('%');
      eat("%");
    }
    return t;
  }
  std::vector<std::pair<std::string, DescType>> items(char end) {
    std::vector<std::pair<std::string, DescType>> out;
    // An end of 0 reads up to the '|' between request and reply, or to the end of the text; a
    // record passes '}' and leaves that brace for its caller.
    while (*p && *p != end && *p != '|') {
      const char *colon = strchr(p, ':');
      std::string name(p, colon);
      p = colon + 1;
      DescType t = type();
      eat(" ");
      out.push_back({name, t});
    }
    return out;
  }
};

const DescType *find_item(const DescType &record, const std::string &name) {
  for (const auto &item : record.items)
    if (item.first == name)
      return &item.second;
  return nullptr;
}

const DescType *list_element(const DescType &record) {
  for (const auto &item : record.items)
    if (item.second.kind == DescType::LIST)
      return &item.second.element[0];
  return nullptr;
}

// Rewrites the field ids of one field list, walked as the codec writes it: tag word, length
// word for types whose size nibble is 0, payload; structures of records hold nested lists.
void retag_list(std::vector<uint8_t> &bytes, size_t at, size_t end, const DescType &record,
                const std::vector<int32_t> &peerTag, int32_t unknown) {
  while (at + 4 <= end) {
    size_t start = at;
    uint32_t tag = stp_load_le32(&bytes[at]);
    if (tag == 0)
      return;
    at += 4;
    // The low nibble of the type gives the payload size: 0x24 means 4 bytes follow, while 0x40
    // gives 0 and a length word comes first.
    size_t size = tag & 0xF;
    if (size == 0) {
      size = stp_load_le32(&bytes[at]);
      at += 4;
    }
    int32_t id = stp_tag_field(tag);
    const DescType *type = id == STP_FIELD_ELEMENT         ? list_element(record)
                           : id == STP_FIELD_ELEMENT_COUNT ? nullptr
                                                           : find_item(record, CPUService_fieldNames[id]);
    // Only records are entered. Addresses and arrays are also length-prefixed, but their payload
    // is raw words that would be misread as tags.
    if (type && type->kind == DescType::RECORD)
      retag_list(bytes, at, at + size, *type, peerTag, unknown);
    // Payloads are padded to whole words: 7 bytes starting at offset 8 end at 15, and the next tag
    // is at 16.
    at = (at + size + 3) & ~size_t(3);
    int32_t mapped = id == STP_FIELD_ELEMENT_COUNT || id == STP_FIELD_ELEMENT ? id : peerTag.at(id);
    stp_store_le32(&bytes[start], stp_tag(mapped < 0 ? unknown : mapped, stp_tag_type(tag)));
  }
}

// File-wide because the replacement functions are plain function pointers and cannot capture an
// object.
long g_live;
gen_calloc_fn_t g_calloc;
gen_realloc_fn_t g_realloc;
gen_free_fn_t g_free;

}  // namespace

std::unique_ptr<STPMessage> new_body() {
  return std::make_unique<STPMessage>(1, 2, STP_KIND_BINARY, 3, 0, STP_FLAG_REPLY_WANTED, 0x10001, 1);
}

std::unique_ptr<STPMessage> received(STPMessage &built) {
  // The sequence is set before the packet is taken, and the copy is decoded from those bytes, so
  // it shares no reading state with the built message.
  built.setSequence(2);
  uint32_t hl, bl;
  const uint8_t *packet = built.getPacket(&hl, &bl);
  return std::unique_ptr<STPMessage>(STPMessage::fromBytes(packet, hl, bl));
}

PermutedPeer::PermutedPeer(const char *missing) {
  // The peer's order: our names sorted by their reversed text, with the two list ids kept.
  std::vector<std::string> names(CPUService_fieldNames, CPUService_fieldNames + CPUService_TAG_COUNT);
  std::vector<std::string> others;
  for (int32_t t = 0; t < CPUService_TAG_COUNT; ++t)
    if (t != STP_FIELD_ELEMENT_COUNT && t != STP_FIELD_ELEMENT && names[t] != missing)
      others.push_back(names[t]);
  std::sort(others.begin(), others.end(), [](const std::string &a, const std::string &b) {
    return std::string(a.rbegin(), a.rend()) < std::string(b.rbegin(), b.rend());
  });
  // Inserted in rising order, 22 then 23: each insertion shifts what follows, and this way both
  // names end at their own index.
  others.insert(others.begin() + STP_FIELD_ELEMENT_COUNT, names[STP_FIELD_ELEMENT_COUNT]);
  others.insert(others.begin() + STP_FIELD_ELEMENT, names[STP_FIELD_ELEMENT]);
  peerNames = others;
  // Negotiation: each of our names looked up among the peer's.
  std::map<std::string, int32_t> index;
  for (size_t i = 0; i < peerNames.size(); ++i)
    index[peerNames[i]] = static_cast<int32_t>(i);
  for (const std::string &name : names) {
    auto it = index.find(name);
    // -1 marks the name that the peer lacks. Reading uses this map and writing uses the equal
    // peerTag.
    tagMap.push_back(it == index.end() ? -1 : it->second);
  }
  peerTag = tagMap;
}

DescType descriptor_field(const ProtoMessageRow &row, const std::string &field) {
  DescParser parser{row.descriptor};
  DescType message;
  message.kind = DescType::RECORD;
  message.items = parser.items(0);
  // Request and reply items are searched as one list, so the caller need not say which side a
  // field is on. An unknown name yields a default PLAIN type.
  if (parser.eat("| ")) {
    auto reply = parser.items(0);
    message.items.insert(message.items.end(), reply.begin(), reply.end());
  }
  const DescType *type = find_item(message, field);
  return type ? *type : DescType();
}

std::unique_ptr<STPMessage> PermutedPeer::retag(STPMessage &built, const DescType &type) const {
  built.setSequence(2);
  uint32_t hl, bl;
  const uint8_t *packet = built.getPacket(&hl, &bl);
  std::vector<uint8_t> bytes(packet, packet + hl + bl);
  retag_list(bytes, hl, bytes.size(), type, peerTag, unknownTag());
  uint32_t body = static_cast<uint32_t>(bytes.size() - hl);
  stp_store_le32(&bytes[4], body);
  return std::unique_ptr<STPMessage>(STPMessage::fromBytes(bytes.data(), hl, body));
}

// The current functions are saved twice, in the object for restoring and in the globals for the
// replacements to call. Only one counter may be alive at a time, since the count and those globals
// are shared.
LiveBlocks::LiveBlocks() : m_calloc(gen_calloc_fn), m_realloc(gen_realloc_fn), m_free(gen_free_fn) {
  g_live = 0;
  g_calloc = m_calloc;
  g_realloc = m_realloc;
  g_free = m_free;
  gen_calloc_fn = [](size_t count, size_t size) {
    void *block = g_calloc(count, size);
    if (block)
      ++g_live;
    return block;
  };
  gen_realloc_fn = [](void *block, ptrdiff_t size) {
    void *grown = g_realloc(block, size);
    // Resizing an existing block leaves the count alone; a null block makes this an allocation,
    // which adds one.
    if (!block && grown)
      ++g_live;
    return grown;
  };
  gen_free_fn = [](void *block) {
    if (block)
      --g_live;
    g_free(block);
  };
}

LiveBlocks::~LiveBlocks() {
  gen_calloc_fn = m_calloc;
  gen_realloc_fn = m_realloc;
  gen_free_fn = m_free;
}

long LiveBlocks::live() const { return g_live; }
