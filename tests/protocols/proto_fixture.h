// Helpers of the record codec tests: received copies of built messages, log texts, a peer
// whose field tags differ from ours, and a count of live blocks of the general heap.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "cpuservice/cpusvc_records.h"

// A message to be built: binary kind, no header words that matter here.
std::unique_ptr<STPMessage> new_body();
// The packet of a built message (sequence 2 given), received again as a new message.
std::unique_ptr<STPMessage> received(STPMessage &built);

// Frees what a record owns, for the records without a destructor of their own (harmless on the
// others: the freeing function clears what it frees).
template <typename R> auto dispose(R &record, int) -> decltype(proto_free(record), void()) {
  proto_free(record);
}
template <typename R> void dispose(R &, long) {}
template <typename R> void dispose(R &record) { dispose(record, 0); }

// The text a record logs.
template <typename R> std::string log_of(const R &record) {
  STPLog log;
  log.setGrowable(true);
  proto_log(record, log);
  return log.text();
}

// A field type read from a descriptor text: a number or text, an address or handle ("{}"), a
// record with its items, a fixed or counted array, or a list with its element type.
struct DescType {
  enum Kind { PLAIN, ADDRESS, RECORD, ARRAY, LIST } kind = PLAIN;
  std::vector<std::pair<std::string, DescType>> items;  // RECORD
  std::vector<DescType> element;                        // LIST: one element type
};
// The type of field `field` of a message, from its descriptor.
DescType descriptor_field(const ProtoMessageRow &row, const std::string &field);

// A peer that orders its field names differently and lacks one of ours. peerTag[t] is the
// peer's tag for our tag t (-1 for the name it lacks); tagMap is what negotiation builds from
// the two name tables, by name. The list ids 22 and 23 keep their numbers.
struct PermutedPeer {
  std::vector<std::string> peerNames;
  std::vector<int32_t> peerTag;
  std::vector<int32_t> tagMap;
  explicit PermutedPeer(const char *missing);
  // The record as this peer writes it: our encoding with every field id translated, inside
  // structures too; the missing name's fields carry a tag that no name of the peer has.
  // `type` is the record's type as a descriptor tells it, which says where structures hold
  // field lists and where they hold raw words.
  template <typename R> std::unique_ptr<STPMessage> write(const R &record, const DescType &type) const {
    auto built = new_body();
    proto_write(record, *built);
    return retag(*built, type);
  }
  std::unique_ptr<STPMessage> retag(STPMessage &built, const DescType &type) const;
  int32_t unknownTag() const { return static_cast<int32_t>(peerNames.size()) + 100; }
};

// Reads a record of type R from a message written by the peer, through its tag map.
template <typename R> void read_from(const PermutedPeer &peer, STPMessage &message, R &record) {
  proto_read(record, message, peer.tagMap.data());
}

// Counts the blocks of the general heap allocated and not yet freed while it lives.
class LiveBlocks {
public:
  LiveBlocks();
  ~LiveBlocks();
  LiveBlocks(const LiveBlocks &) = delete;
  LiveBlocks &operator=(const LiveBlocks &) = delete;
  long live() const;

private:
  gen_calloc_fn_t m_calloc;
  gen_realloc_fn_t m_realloc;
  gen_free_fn_t m_free;
};
