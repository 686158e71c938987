// Field rules of the generated record codecs (see proto_codec.h).
#include "protocols/proto_codec.h"

#include <inttypes.h>

void proto_log_text(STPLog &log, const char *text) {
  log.append("\"");
  log.append(text);
  log.append("\"");
}

void proto_log_address(STPLog &log, const gadr &address) { log.appendHex64(address.low, address.high, false); }

void proto_log_handle(STPLog &log, uint32_t handle) { log.appendf("%.8x", handle); }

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
  message.putCountedArray(tag, bytes, bytes ? count : 0, 1);
}

gadr proto_read_address(STPMessage &message, int32_t peerTag) {
  STPReadRange saved;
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

namespace {

// Counts the element items (field STP_FIELD_ELEMENT) among the unread fields of the open
// scope, stopping at `limit`. Walks the field list as the body reader does: an aligned tag
// word, a length word when the type's size nibble is 0, the payload; the walk ends at a zero
// tag or where the scope has no whole word left.
uint32_t count_element_items(const STPMessage &message, uint32_t limit) {
  const uint8_t *base = message.buffer.base;
  uint64_t end = message.readEnd;
  uint64_t written = message.buffer.capacity();
  if (!base || end > written)
    end = base ? written : 0;
  uint64_t at = message.readStart;
  uint32_t found = 0;
  while (found < limit) {
    at = (at + 3) & ~uint64_t(3);
    if (at + 4 > end)
      break;
    uint32_t tag = stp_load_le32(base + at);
    at += 4;
    if (tag == 0)
      break;
    uint64_t size = tag & 0xF;
    if (size == 0) {
      if (at + 4 > end)
        break;
      size = stp_load_le32(base + at);
      at += 4;
    }
    if (stp_tag_field(tag) == STP_FIELD_ELEMENT)
      ++found;
    at += size;
  }
  return found;
}

}  // namespace

uint32_t proto_list_length(STPMessage &message) {
  uint32_t claimed = message.getU4(STP_FIELD_ELEMENT_COUNT);
  return claimed ? count_element_items(message, claimed) : 0;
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
