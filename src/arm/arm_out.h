// Bounded text cursor for disassembly lines.
//
// An ArmOut writes into a caller-owned buffer of `size` bytes: text past size - 1 bytes is dropped
// and the buffer is always NUL-terminated after each append. `cur` advances past what was written,
// so callers can hand the same cursor from piece to piece. A null cursor is never written to: the
// printers test their print flag first. Appends are direct (no format engine) so that printing a
// line costs a few copies.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct ArmOut {
  char *cur;  // next character; always points at a NUL inside the buffer
  char *end;  // last byte of the buffer (reserved for the NUL)
};

// A cursor at the start of buf (size >= 1); the buffer becomes "".
ArmOut arm_out_make(char *buf, size_t size);

void arm_out_char(ArmOut *out, char c);
void arm_out_str(ArmOut *out, const char *text);  // null writes nothing
// "%-*s": text, then blanks up to width characters.
void arm_out_padded(ArmOut *out, const char *text, int width);
void arm_out_hex(ArmOut *out, uint32_t value);   // "0x%x"
void arm_out_hex8(ArmOut *out, uint32_t value);  // "%08x"
void arm_out_dec(ArmOut *out, int32_t value);    // "%d"
