// Binary field encoding of STP message bodies: type codes, tag words and the reader's save record.
// The encoder and decoder themselves are STPMessage members (stp_message.h, stp_binary.cpp).
//
// A body is a list of fields, each a tag word, an optional length word and a payload:
// - tag word = fieldId << 8 | type; fieldId is a signed 24-bit number (tag >> 8, arithmetic);
// - type: upper nibble the class, lower nibble the payload size in bytes; a lower nibble of 0
//   means a length word with the payload size follows the tag (a string's own length word
//   doubles as that word);
// - a tag word of 0 ends a field list; the trailing zero word of the packet ends the top level,
//   a nested list ends at the end of its payload.
// Alignment counts from the first byte of the packet; every word is 32-bit little-endian at an
// offset divisible by 4, 16-bit values at even offsets, and skipped filler bytes are zero.
#pragma once
#include <stdint.h>

enum STPFieldType : uint8_t {
  STP_TYPE_STRING = 0x10,  // length word (string length + 1, or 0 for null), characters, NUL
  STP_TYPE_U1 = 0x21,      // one byte right after the tag
  STP_TYPE_U2 = 0x22,      // 16 bits right after the tag
  STP_TYPE_U4 = 0x24,      // one word
  STP_TYPE_U8 = 0x28,      // two words, high first (low first with STP_FLAG_LOW_WORD_FIRST)
  STP_TYPE_F4 = 0x34,      // bits of an IEEE single
  STP_TYPE_F8 = 0x38,      // bits of an IEEE double, words ordered as for STP_TYPE_U8
  STP_TYPE_STRUCT = 0x40,  // length word, nested field list of exactly that many bytes
  STP_TYPE_ARRAY = 0x50,   // length word, [count word,] element array (UTByteBuffer layout)
};

// Arrays of strings or structures: an element count in field 22 (type U4), then one field 23
// per element, in order. These two numbers are the same in every group and are not translated.
constexpr int32_t STP_FIELD_ELEMENT_COUNT = 22;
constexpr int32_t STP_FIELD_ELEMENT = 23;

inline uint32_t stp_tag(int32_t fieldId, uint8_t type) { return static_cast<uint32_t>(fieldId) << 8 | type; }
inline int32_t stp_tag_field(uint32_t tag) { return static_cast<int32_t>(tag) >> 8; }
inline uint8_t stp_tag_type(uint32_t tag) { return static_cast<uint8_t>(tag); }

// The outer search range, kept by the caller of STPMessage::enterStruct while it reads the
// inner fields and handed back to STPMessage::leaveStruct.
struct STPReadRange {
  uint32_t readStart;
  uint32_t readEnd;
};
