// Field rules of the generated record codecs (see proto_codec.h).
#include "protocols/proto_codec.h"

#include <inttypes.h>

// Moves record fields between STP messages, memory and log text. Struct writers bracket raw words
// between beginStruct and endStruct, and the matching readers enter and leave the same scope,
// taking words in the order written. Lists work in two phases: proto_list_items scans the open
// scope for element offsets without consuming them, then the caller seeks to each offset, reads
// it, and calls proto_list_done to place the scope for the next field.
void proto_log_text(STPLog &log, const char *text) {
  log.append("\"");
  log.append(text);
  log.append("\"");
}

void proto_log_address(STPLog &log, const gadr &address) {
  log.appendHex64(address.low, address.high, false);
}

void proto_log_handle(STPLog &log, uint32_t handle) { log.appendf("%.8x", handle); }

void proto_log_words(STPLog &log, const uint32_t *elements, uint32_t count) {
  for (uint32_t i = 0; elements && i < count; ++i) {
    log.append(", ");
    log.appendHex(elements[i], false);
  }
}

void proto_log_enum(STPLog &log, int32_t value) { log.appendf("%d", value); }

void proto_write_address(STPMessage &message, int32_t tag, const gadr &address) {
  uint32_t start = message.beginStruct(tag);
  message.buffer.putU32(address.low);
  message.buffer.putU32(address.high);
  message.endStruct(start);
}

void proto_write_handle(STPMessage &message, int32_t tag, uint32_t handle) {
  uint32_t start = message.beginStruct(tag);
  message.buffer.putU32(handle);
  message.endStruct(start);
}

void proto_write_bytes(STPMessage &message, int32_t tag, const uint8_t *bytes, uint32_t count) {
  // A null array forces the count to 0, so a record whose count field is stale still writes an
  // empty array.
  message.putCountedArray(tag, bytes, bytes ? count : 0, 1);
}

void proto_write_words(STPMessage &message, int32_t tag, const uint32_t *words, uint32_t count) {
  message.putCountedArray(tag, words, words ? count : 0, 4);
}

gadr proto_read_address(STPMessage &message, int32_t peerTag) {
  STPReadRange saved;
  // The saved range must go back through leaveStruct, or later lookups would stay inside this
  // struct.
  message.enterStruct(&saved, peerTag);
  gadr address;
  address.low = message.buffer.getU32();
  address.high = message.buffer.getU32();
  message.leaveStruct(&saved);
  return address;
}

uint32_t proto_read_handle(STPMessage &message, int32_t peerTag) {
  STPReadRange saved;
  message.enterStruct(&saved, peerTag);
  uint32_t handle = message.buffer.getU32();
  message.leaveStruct(&saved);
  return handle;
}

uint8_t *proto_read_bytes_raw(STPMessage &message, int32_t peerTag, uint32_t *count) {
  return static_cast<uint8_t *>(message.getCountedArray(peerTag, 1, count));
}

uint32_t *proto_read_words(STPMessage &message, int32_t peerTag, uint32_t *count) {
  return static_cast<uint32_t *>(message.getCountedArray(peerTag, 4, count));
}

namespace {

// Rounds up to a multiple of 4: 21 becomes 24, 24 stays 24.
uint64_t align4(uint64_t offset) { return (offset + 3) & ~uint64_t(3); }

// Finds the element items (field STP_FIELD_ELEMENT) among the unread fields of the open scope,
// at most `limit`. Walks the field list as the body reader does: an aligned tag word, a length
// word when the type's size nibble is 0, the payload; the walk ends at a zero tag or where the
// scope has no whole word left, and a payload is never taken past the scope.
void find_element_items(const STPMessage &message, uint32_t limit, ProtoListItems *items) {
  const uint8_t *base = message.buffer.data();
  // Offsets are 64-bit so that adding a 32-bit length from the message cannot wrap past the bounds
  // checks.
  uint64_t end = base ? message.readEnd : 0;
  if (end > message.buffer.capacity())
    end = message.buffer.capacity();
  uint64_t at = message.readStart;
  items->inOrder = true;
  while (items->at.size() < limit) {
    at = align4(at);
    if (at + 4 > end)
      break;
    uint32_t tag = stp_load_le32(base + at);
    if (tag == 0)
      break;
    // Keeps the tag's offset, not the payload's, because a later seek must let the reader meet the
    // tag again.
    uint64_t start = at;
    at += 4;
    uint64_t size = tag & 0xF;
    if (size == 0) {
      if (at + 4 > end)
        break;
      size = stp_load_le32(base + at);
      at += 4;
    }
    // With a tag at 8 and a length word of 5 at 12, the payload runs from 16 to 21 and the next
    // tag is looked for at 24.
    at = at + size < end ? at + size : end;
    if (stp_tag_field(tag) != STP_FIELD_ELEMENT) {
      // Fields after the last wanted element don't clear this, since the loop stops at the limit
      // first.
      items->inOrder = false;
      continue;
    }
    items->at.push_back(static_cast<uint32_t>(start));
    items->end = static_cast<uint32_t>(at);
  }
}

}  // namespace

ProtoListItems proto_list_items(STPMessage &message) {
  ProtoListItems items;
  uint32_t claimed = message.getU4(STP_FIELD_ELEMENT_COUNT);
  if (claimed)
    find_element_items(message, claimed, &items);
  return items;
}

void proto_list_seek(STPMessage &message, uint32_t offset) {
  // The scope's start and the buffer cursor move together, so lookups and raw reads agree on the
  // position.
  message.readStart = offset;
  message.buffer.setCursor(offset);
}

void proto_list_done(STPMessage &message, const ProtoListItems &items, uint32_t startedAt) {
  if (items.at.empty())
    return;
  // Out of order, resuming after the last element would skip the other fields passed on the way,
  // so the scope returns to the list's start.
  uint32_t next = items.inOrder ? items.end : startedAt;
  proto_list_seek(message, next);
}

gadr *proto_new_addresses(uint32_t n) {
  gadr *addresses = proto_zeroed_elements<gadr>(n);
  for (uint32_t i = 0; i < n; ++i)
    gadr_set_invalid(&addresses[i]);
  return addresses;
}

void proto_free_texts(char **&texts, uint32_t count) {
  for (uint32_t i = 0; texts && i < count; ++i)
    gen_free_fn(texts[i]);
  proto_release(texts);
}
