// Record readers fed counts that lie and bytes that were damaged: decoded arrays hold what the
// message really carries, and count fields say so.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "general/gen_string.h"
#include "protocols/proto_codec.h"
#include "protocols/proto_fixture.h"

namespace {

void put_entry(STPMessage &m, uint32_t regnum) {
  uint32_t s = m.beginStruct(STP_FIELD_ELEMENT);
  m.putU4(CPUService_TAG_regnum, regnum);
  m.putU4(CPUService_TAG_size, 4);
  m.endStruct(s);
}

TEST(HostileCounts, ListsAreSizedByTheirElements) {
  struct Case {
    const char *name;
    uint32_t countField, claimed, present;
    bool unknownFirst;  // a field this side does not know comes first, so lookups go out of order
  } cases[] = {
      {"more claimed than sent", 5, 5, 2, false},
      {"a claim of 2^32-1 and nothing", 0xFFFFFFFF, 0xFFFFFFFF, 0, false},
      {"count field short of the elements", 0, 3, 3, false},
      {"fewer claimed than sent", 1, 1, 3, false},
      {"elements after an unknown field", 3, 3, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto built = new_body();
    if (c.unknownFirst)
      built->putU4(1000, 7);
    built->putU4(CPUService_TAG_count, c.countField);
    built->putU4(STP_FIELD_ELEMENT_COUNT, c.claimed);
    for (uint32_t i = 0; i < c.present; ++i)
      put_entry(*built, 10 + i);
    built->putU1(CPUService_TAG_fTargetEndian, 1);
    auto message = received(*built);
    RegisterList regs;
    proto_read(regs, *message, nullptr);
    uint32_t expected = c.present < c.claimed ? c.present : c.claimed;
    EXPECT_EQ(regs.count, expected);
    EXPECT_EQ(regs.list == nullptr, expected == 0);
    for (uint32_t i = 0; i < regs.count; ++i)
      EXPECT_EQ(regs.list[i].regnum, 10 + i);
    EXPECT_EQ(regs.fTargetEndian, 1);  // the field after the list is still found
  }
}

TEST(HostileCounts, TextAndAddressListsAndByteArrays) {
  auto built = new_body();
  built->putU4(CPUService_TAG_numFormats, 1000000);
  built->putU4(STP_FIELD_ELEMENT_COUNT, 1000000);
  built->putString(STP_FIELD_ELEMENT, "only");
  auto message = received(*built);
  MemoryFormatsOutput formats;
  proto_read(formats, *message, nullptr);
  ASSERT_EQ(formats.numFormats, 1u);
  EXPECT_STREQ(formats.formats[0], "only");

  built = new_body();
  built->putU4(CPUService_TAG_numAddrs, 0x7fffffff);
  built->putU4(STP_FIELD_ELEMENT_COUNT, 0x7fffffff);
  proto_write_address(*built, STP_FIELD_ELEMENT, gadr{0x40, 0});
  proto_write_address(*built, STP_FIELD_ELEMENT, gadr{0x80, 0});
  message = received(*built);
  FormatMemoryInput input;
  proto_read(input, *message, nullptr);
  ASSERT_EQ(input.numAddrs, 2u);
  EXPECT_EQ(input.addrs[1].low, 0x80u);

  // A counted byte array whose count word claims 2^32-1 bytes and carries 3.
  built = new_body();
  built->putU4(CPUService_TAG_numBytes, 1000);
  uint32_t start = built->beginArray(CPUService_TAG_block);
  built->buffer.putU32(0xFFFFFFFF);
  built->buffer.putU8(1);
  built->buffer.putU8(2);
  built->buffer.putU8(3);
  built->endArray(start);
  message = received(*built);
  ValueBlock block;
  proto_read(block, *message, nullptr);
  EXPECT_LE(block.numBytes, 3u);
  proto_free(block);

  // A one-byte count keeps at most 255 of the bytes that came.
  std::vector<uint8_t> bytes(300, 0xab);
  built = new_body();
  built->putU1(CPUService_TAG_length, 44);
  built->putCountedArray(CPUService_TAG_bytes, bytes.data(), 300, 1);
  message = received(*built);
  ConvertAssemblyOutput out;
  proto_read(out, *message, nullptr);
  EXPECT_EQ(out.length, 255);
  EXPECT_EQ(out.bytes[254], 0xab);
  proto_free(out);
}

// ---- damaged encodings ----

struct Rng {
  uint64_t s = 0x9e3779b97f4a7c15ull;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
};

template <typename R> std::vector<uint8_t> packet(const R &record) {
  auto built = new_body();
  proto_write(record, *built);
  built->setSequence(2);
  uint32_t hl, bl;
  const uint8_t *p = built->getPacket(&hl, &bl);
  return std::vector<uint8_t>(p, p + hl + bl);
}

// Reads the bytes as R, logs and frees it; the list and array counts never exceed what a body
// of that size can hold.
template <typename R>
void read_damaged(const std::vector<uint8_t> &bytes, std::function<uint32_t(const R &)> count) {
  std::unique_ptr<STPMessage> message(STPMessage::fromBytes(
      bytes.data(), STP_HEADER_LENGTH, static_cast<uint32_t>(bytes.size() - STP_HEADER_LENGTH)));
  ASSERT_NE(message, nullptr);
  R record;
  proto_read(record, *message, nullptr);
  EXPECT_LE(count(record), bytes.size());
  EXPECT_FALSE(log_of(record).empty());
}

TEST(HostileCounts, DamagedEncodingsReadSafely) {
  std::vector<std::vector<uint8_t>> seeds;
  {
    ProcInfoRecord proc;
    proc.procMangledName = gen_strdup("name");
    proc.numStackOffsets = 3;
    proc.stackOffsets = new StackOffsetEntry[3];
    seeds.push_back(packet(proc));
    SectionInfoList sections;
    sections.numRecords = 2;
    sections.records = new SectionInfoRecord[2];
    sections.records[1].execName = gen_strdup("exe");
    seeds.push_back(packet(sections));
    AttrList attrs;
    attrs.add("a", "1");
    attrs.add("b", nullptr);
    seeds.push_back(packet(attrs));
    GenericRegList regs;
    regs.numRegs = 2;
    regs.regs = gen_new_array<GenericRegValue>(2);
    regs.regs[1].regValue.numBytes = 5;
    regs.regs[1].regValue.block = static_cast<uint8_t *>(gen_memdup("abcde", 5));
    seeds.push_back(packet(regs));
    proto_free(regs);
    CallProcInput call;
    call.numArgs = 1;
    call.args = new ArgTypeInfo[1];
    call.args[0].extraTypeInfo = gen_strdup("{}");
    seeds.push_back(packet(call));
  }
  Rng rng;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = seeds[round % seeds.size()];
    size_t body = bytes.size() - STP_HEADER_LENGTH;
    for (uint32_t n = 1 + rng.next() % 4; n > 0; --n) {
      size_t at = STP_HEADER_LENGTH + (rng.next() % body & ~size_t(3));
      static const uint32_t kWords[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x10000, 0x1740, 0x1624};
      uint32_t word = rng.next() % 2 ? kWords[rng.next() % 7] : rng.next();
      stp_store_le32(&bytes[at], word);
    }
    if (rng.next() % 4 == 0)  // cut short; the packet then ends without its zero word
      bytes.resize(STP_HEADER_LENGTH + (rng.next() % body & ~size_t(3)));
    stp_store_le32(&bytes[4], static_cast<uint32_t>(bytes.size() - STP_HEADER_LENGTH));
    SCOPED_TRACE(round);
    read_damaged<ProcInfoRecord>(bytes, [](const ProcInfoRecord &r) { return r.numStackOffsets; });
    read_damaged<SectionInfoList>(bytes, [](const SectionInfoList &r) { return r.numRecords; });
    read_damaged<AttrList>(bytes, [](const AttrList &r) { return r.numItems; });
    read_damaged<CallProcInput>(bytes, [](const CallProcInput &r) { return r.numArgs; });
    read_damaged<MemoryFormatsOutput>(bytes, [](const MemoryFormatsOutput &r) { return r.numFormats; });
    read_damaged<FormatMemoryInput>(bytes, [](const FormatMemoryInput &r) { return r.numAddrs; });
    read_damaged<DisassembleInput>(bytes, [](const DisassembleInput &r) { return r.length; });
    read_damaged<ReadBlockOutput>(bytes, [](const ReadBlockOutput &r) { return r.resultsize; });
    // Zero-filled element arrays whose elements own arrays are freed element by element.
    std::unique_ptr<STPMessage> message(STPMessage::fromBytes(
        bytes.data(), STP_HEADER_LENGTH, static_cast<uint32_t>(bytes.size() - STP_HEADER_LENGTH)));
    GenericRegList regs;
    proto_read(regs, *message, nullptr);
    EXPECT_LE(regs.numRegs, bytes.size());
    proto_free(regs);
  }
}

}  // namespace
