// The debugger side's wire code against bytes written by hand: a body's words aligned to packet
// offsets, a packet's filler and trailing word, reads of the same bytes back, and the field
// numbers by tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cpuservice_host.h"
#include "host/host_wire.h"

using namespace debughost;

namespace {

// A body at packet offset 44: u1 7 = 0x5a, u4 8 = 0x11223344, string 9 = "ab", struct 10
// holding an address (low 0x1000, high 0).
const std::vector<uint8_t> kBody = {
    0x21, 0x07, 0x00, 0x00, 0x5a, 0x00, 0x00, 0x00,                          // u1, then filler
    0x24, 0x08, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,                          // u4
    0x10, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'a',  'b',  0x00, 0x00,  // string, filler
    0x40, 0x0a, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,  // struct: length 8, the address's two words
};

}  // namespace

TEST(HostWire, BodyWordsAlignToThePacket) {
  CpuBodyWriter w;
  w.putU1(7, 0x5a);
  w.putU4(8, 0x11223344);
  w.putString(9, "ab");
  w.putAddress(10, 0x1000);
  EXPECT_EQ(w.bytes(), kBody);
}

TEST(HostWire, PacketHasFillerAndTrailingWord) {
  Header h;
  h.sequence = 5;
  h.kind = KIND_BINARY;
  std::vector<uint8_t> body = {1, 2, 3, 4, 5};
  std::vector<uint8_t> p = encodePacket(h, body);
  ASSERT_EQ(p.size(), 44u + 8 + 4);
  EXPECT_EQ(packetSize(body.size()), p.size());
  EXPECT_EQ(readWord(p.data()), 44u);
  EXPECT_EQ(readWord(p.data() + 4), 12u);  // body, filler and trailing word
  EXPECT_EQ(readWord(p.data() + 16), 5u);
  EXPECT_EQ(readWord(p.data() + 24), static_cast<uint32_t>(KIND_BINARY));
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 44, p.end()),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(HostWire, FieldsReadBackFromTheBytes) {
  CpuBodyReader r(kBody);
  EXPECT_EQ(r.getU(7), 0x5au);
  EXPECT_EQ(r.getU(8), 0x11223344u);
  EXPECT_EQ(r.getString(9), "ab");
  uint32_t low = 0, high = 1;
  r.getAddress(10, &low, &high);
  EXPECT_EQ(low, 0x1000u);
  EXPECT_EQ(high, 0u);
  bool isNull = false;
  EXPECT_EQ(r.getU(12), 0u);
  EXPECT_EQ(r.getString(12, &isNull), "");
  EXPECT_TRUE(isNull);
  // A list cut short ends at the last whole field.
  std::vector<uint8_t> cut(kBody.begin(), kBody.begin() + 20);
  EXPECT_EQ(CpuBodyReader(cut).getU(8), 0x11223344u);
  EXPECT_FALSE(CpuBodyReader(cut).has(9));
}

TEST(HostWire, TagIndexNumbersByFirstPosition) {
  std::vector<std::string> tags;
  for (int i = 0; i < 400; ++i)
    tags.push_back("tag" + std::to_string(i));
  tags.push_back("tag7");  // a repeat keeps the first number
  TagIndex index(tags);
  for (int i = 0; i < 400; ++i)
    EXPECT_EQ(index.find(tags[static_cast<size_t>(i)].c_str()), i);
  EXPECT_EQ(index.find("tag7"), 7);
  EXPECT_EQ(index.find("tag400"), -1);
  EXPECT_EQ(index.find(""), -1);
  EXPECT_EQ(index.find(nullptr), -1);
  EXPECT_EQ(TagIndex().find("tag1"), -1);
}

TEST(HostWire, TagIndexFindsKnownNamesByAddressAndOthersByText) {
  static const char *const known[] = {"beta", "alpha", "gamma", "beta"};
  TagIndex index({"alpha", "beta", "alpha"}, std::vector<const char *>(known, known + 4));
  char copy[] = "beta";  // the same text elsewhere
  EXPECT_EQ(index.find(known[0]), 1);
  EXPECT_EQ(index.find(known[1]), 0);
  EXPECT_EQ(index.find(known[2]), -1);  // known, but not a tag
  EXPECT_EQ(index.find(copy), 1);
  copy[0] = 'x';  // a changed text is read again
  EXPECT_EQ(index.find(copy), -1);
}
