// Field rules shared by every generated record codec: how addresses, handles, texts, byte
// arrays and lists are written into an STP message body, read back and shown in a log line.
//
// Writers append to the scope open in a message being built. Readers look fields up in the
// scope open in a received message; a field that is absent, or whose peer tag is -1, reads as
// zero (address 0, null, no elements). Heap memory handed out by the readers is owned by the
// record that receives it: byte arrays, texts and zero-filled element arrays come from the
// general library's allocation functions, arrays of elements with constructors from new[].
// Decoded arrays are sized by the elements the message really holds, never by a count the peer
// claims, and the record's count field is set to that size.
#pragma once
#include <stdint.h>

#include <vector>

#include "general/gen_core.h"
#include "stp/stp_binary.h"
#include "stp/stp_log.h"
#include "stp/stp_message.h"
#include "target/gadr.h"

// The peer's tag for one of our tags; a null map means both sides use the same tags.
inline int32_t proto_peer(const int32_t *tagMap, int32_t tag) { return tagMap ? tagMap[tag] : tag; }

// ---- text log ----
void proto_log_text(STPLog &log, const char *text);        // "text"; null as ""
void proto_log_address(STPLog &log, const gadr &address);  // 0x and the 64-bit value
void proto_log_handle(STPLog &log, uint32_t handle);       // eight hex digits, no 0x
void proto_log_enum(STPLog &log, int32_t value);           // signed decimal
// "0x" and hex digits; a signed element is sign-extended to 32 bits first.
template <typename T> inline void proto_log_number(STPLog &log, T value) {
  log.appendHex(static_cast<uint32_t>(static_cast<int32_t>(value)), false);
}
inline void proto_log_number(STPLog &log, uint32_t value) { log.appendHex(value, false); }
// Each element and ", ", the last one included; nothing for a null array.
template <typename T> void proto_log_numbers(STPLog &log, const T *elements, uint32_t count) {
  for (uint32_t i = 0; elements && i < count; ++i) {
    proto_log_number(log, elements[i]);
    log.append(", ");
  }
}
// Counted 4-byte values: ", " before each element.
void proto_log_words(STPLog &log, const uint32_t *elements, uint32_t count);
inline void proto_log_element(STPLog &log, char *text) { proto_log_text(log, text); }
inline void proto_log_element(STPLog &log, const gadr &address) { proto_log_address(log, address); }
template <typename R> void proto_log_element(STPLog &log, const R &record) { proto_log(record, log); }
template <typename T> void proto_log_list(STPLog &log, const T *elements, uint32_t count) {
  for (uint32_t i = 0; elements && i < count; ++i) {
    proto_log_element(log, elements[i]);
    log.append(", ");
  }
}

// ---- writers ----
// A struct item holding raw words: low then high for an address, one for a handle.
void proto_write_address(STPMessage &message, int32_t tag, const gadr &address);
void proto_write_handle(STPMessage &message, int32_t tag, uint32_t handle);
// A counted array item of `count` bytes (none when the array is null).
void proto_write_bytes(STPMessage &message, int32_t tag, const uint8_t *bytes, uint32_t count);
// The same of `count` 4-byte values.
void proto_write_words(STPMessage &message, int32_t tag, const uint32_t *words, uint32_t count);
template <typename R> void proto_write_struct(STPMessage &message, int32_t tag, const R &record) {
  uint32_t start = message.beginStruct(tag);
  proto_write(record, message);
  message.endStruct(start);
}
inline void proto_write_element(STPMessage &message, char *text) {
  message.putString(STP_FIELD_ELEMENT, text);
}
inline void proto_write_element(STPMessage &message, const gadr &address) {
  proto_write_address(message, STP_FIELD_ELEMENT, address);
}
template <typename R> void proto_write_element(STPMessage &message, const R &record) {
  proto_write_struct(message, STP_FIELD_ELEMENT, record);
}
// The element count item, then one element item per element (none for a null array).
template <typename T> void proto_write_list(STPMessage &message, const T *elements, uint32_t count) {
  if (!elements)
    count = 0;
  message.putU4(STP_FIELD_ELEMENT_COUNT, count);
  for (uint32_t i = 0; i < count; ++i)
    proto_write_element(message, elements[i]);
}

// ---- readers ----
gadr proto_read_address(STPMessage &message, int32_t peerTag);
uint32_t proto_read_handle(STPMessage &message, int32_t peerTag);
template <typename R>
void proto_read_struct(STPMessage &message, int32_t peerTag, R &record, const int32_t *tagMap) {
  STPReadRange saved;
  message.enterStruct(&saved, peerTag);
  proto_read(record, message, tagMap);
  message.leaveStruct(&saved);
}
// A count field takes the decoded size, saturated to its width (a one-byte count holds 255).
template <typename C> void proto_set_count(C *field, uint32_t n) {
  *field = n > static_cast<C>(~C(0)) ? static_cast<C>(~C(0)) : static_cast<C>(n);
}
// The bytes of a counted array item (null when absent or empty); *count the bytes kept.
uint8_t *proto_read_bytes_raw(STPMessage &message, int32_t peerTag, uint32_t *count);
// The 4-byte values of a counted array item (null when absent or empty).
uint32_t *proto_read_words(STPMessage &message, int32_t peerTag, uint32_t *count);
template <typename C> uint8_t *proto_read_bytes(STPMessage &message, int32_t peerTag, C *count) {
  uint32_t n;
  uint8_t *bytes = proto_read_bytes_raw(message, peerTag, &n);
  proto_set_count(count, n);
  return bytes;
}
// The element items of the list in the open scope: the element count item tells how many,
// bounded by the element items that the scope really holds. Each element is then read from its
// own position, since a lookup by the element id alone finds the first unconsumed one, and that
// is not the next one once any field was found out of order.
struct ProtoListItems {
  std::vector<uint32_t> at;  // packet offsets of the element items, in order
  uint32_t end = 0;          // offset after the last of them
  bool inOrder = false;      // they directly follow the fields read so far
};
ProtoListItems proto_list_items(STPMessage &message);
// Makes the element item at `offset` the next field of the open scope.
void proto_list_seek(STPMessage &message, uint32_t offset);
// After the elements: the scope goes on after them when they came in order, else from where the
// list began.
void proto_list_done(STPMessage &message, const ProtoListItems &items, uint32_t startedAt);
// Element arrays of n elements (null for 0).
template <typename T> T *proto_new_elements(uint32_t n) { return n ? new T[n] : nullptr; }
template <typename T> T *proto_zeroed_elements(uint32_t n) { return n ? gen_new_array<T>(n) : nullptr; }
gadr *proto_new_addresses(uint32_t n);  // each the invalid address
inline void proto_read_element(STPMessage &message, char *&text, const int32_t *) {
  text = message.getStringCopy(STP_FIELD_ELEMENT);
}
inline void proto_read_element(STPMessage &message, gadr &address, const int32_t *) {
  address = proto_read_address(message, STP_FIELD_ELEMENT);
}
template <typename R> void proto_read_element(STPMessage &message, R &record, const int32_t *tagMap) {
  proto_read_struct(message, STP_FIELD_ELEMENT, record, tagMap);
}
template <typename T, typename C>
T *proto_read_list(STPMessage &message, T *(*allocate)(uint32_t), C *count, const int32_t *tagMap) {
  ProtoListItems items = proto_list_items(message);
  uint32_t startedAt = message.readStart;
  uint32_t n = static_cast<uint32_t>(items.at.size());
  T *elements = allocate(n);
  for (uint32_t i = 0; i < n; ++i) {
    proto_list_seek(message, items.at[i]);
    proto_read_element(message, elements[i], tagMap);
  }
  proto_list_done(message, items, startedAt);
  proto_set_count(count, n);
  return elements;
}

// ---- freeing ----
template <typename T> void proto_release(T *&block) {
  gen_free_fn(block);
  block = nullptr;
}
// Each text, then the array.
void proto_free_texts(char **&texts, uint32_t count);
// What each element owns, then the array.
template <typename R> void proto_free_elements(R *&elements, uint32_t count) {
  for (uint32_t i = 0; elements && i < count; ++i)
    proto_free(elements[i]);
  proto_release(elements);
}
