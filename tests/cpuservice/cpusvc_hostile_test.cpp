// Requests with hostile bodies: every request id gets bodies of random fields (numbers, texts,
// structures with nested fields, arrays and element lists whose counts claim more than they
// hold) under the tags of its own fields; the dispatcher must answer each without reading or
// freeing what was never there (the sanitizer build checks that).
#include <stdint.h>

#include <ctype.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger_fixture.h"
#include "stp/stp_binary.h"

namespace {

struct HostileBody {
  std::mt19937 random;
  std::vector<int32_t> tags;
  explicit HostileBody(uint32_t seed) : random(seed) {}

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(random() % n); }

  void fields(STPMessage &m, int depth) {
    uint32_t count = below(6);
    for (uint32_t i = 0; i < count; ++i) {
      int32_t tag = below(5) == 0 ? (below(2) ? STP_FIELD_ELEMENT : STP_FIELD_ELEMENT_COUNT)
                                  : tags[below(static_cast<uint32_t>(tags.size()))];
      switch (below(depth < 3 ? 7 : 5)) {
        case 0:
          m.putU1(tag, static_cast<uint8_t>(random()));
          break;
        case 1:
          m.putU4(tag, below(3) ? below(8) : static_cast<uint32_t>(random()));
          break;
        case 2:
          m.putString(tag, below(2) ? "text" : nullptr);
          break;
        case 3: {
          uint8_t bytes[16] = {};
          m.putCountedArray(tag, bytes, below(17), 1);
          break;
        }
        case 4:
          m.putU8(tag, static_cast<uint64_t>(random()) << 32 | random());
          break;
        default: {
          uint32_t start = m.beginStruct(tag);
          fields(m, depth + 1);
          m.endStruct(start);
        }
      }
    }
  }
};

// The debugger's tags of every field name in a descriptor (nested record fields included), and
// one that nobody has.
std::vector<int32_t> descriptor_tags(DebuggerSide &d, const char *descriptor) {
  std::vector<int32_t> tags = {9999};
  std::string name;
  for (const char *c = descriptor; *c; ++c) {
    if (isalnum(static_cast<unsigned char>(*c)) || *c == '_') {
      name += *c;
      continue;
    }
    if (*c == ':' && !name.empty())
      tags.push_back(d.tag(name.c_str()));
    name.clear();
  }
  return tags;
}

}  // namespace

TEST(CpuServiceHostile, RandomBodiesForEveryRequest) {
  ServicePair<> p;
  ASSERT_TRUE(p.negotiate());
  p.server->setLog(nullptr);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (int32_t id = 0; id < CPUService_REQ_COUNT; ++id) {
      HostileBody body(seed * 1000 + static_cast<uint32_t>(id));
      body.tags = descriptor_tags(*p.debugger, CPUService_receiveTable[id].descriptor);
      STPMessage *reply = p.debugger->requestId(id, [&](STPMessage &m) { body.fields(m, 0); });
      ASSERT_NE(reply, nullptr) << id;
      delete reply;
    }
  }
}
