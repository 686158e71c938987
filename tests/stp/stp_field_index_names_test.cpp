// Ascii lookups through an index tell apart names that share a key word or a hash bucket: names
// of every length around the word size, names that differ in one byte only, and prefixes of one
// another, read in reverse order with the index made at the first field passed.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "stp/stp_ascii.h"
#include "stp/stp_field_index_internal.h"
#include "stp/stp_message.h"
#include "stp_packet_fixture.h"
#include "support/scoped_hook.h"

namespace {

// Names of 1 to 18 bytes, each a prefix of the next, and each with its first, middle or last byte
// changed, once each.
std::vector<std::string> close_names() {
  std::vector<std::string> names;
  const std::string base = "abcdefghijklmnopqr";
  for (size_t length = 1; length <= base.size(); ++length) {
    std::string name = base.substr(0, length);
    names.push_back(name);
    for (size_t at : {size_t{0}, length / 2, length - 1}) {
      std::string other = name;
      other[at] = 'Z';
      if (std::find(names.begin(), names.end(), other) == names.end())
        names.push_back(other);
    }
  }
  return names;
}

TEST(StpFieldIndexNames, CloseNamesReadOutOfOrderGiveTheirOwnValues) {
  ScopedHook indexAtOnce(stp_field_index_after, 0u);
  std::vector<std::string> names = close_names();
  STPMessage built(1, 2, STP_KIND_ASCII, 3, 0, 0, 0, 0);
  for (size_t i = 0; i < names.size(); ++i)
    asciiPutU4(&built, names[i].c_str(), static_cast<uint32_t>(i + 1));
  std::unique_ptr<STPMessage> m = round_trip(built);
  for (size_t i = names.size(); i-- > 0;)
    EXPECT_EQ(asciiGetU4(m.get(), names[i].c_str()), i + 1) << names[i];
  // Names not in the body, one byte off, longer or shorter than names in it ('Y' is in none).
  size_t found = 0;
  for (const std::string &name : names) {
    std::string off = name, longer = name + "Y", shorter = name.substr(1);
    off[name.size() / 2] = 'Y';
    found += asciiGetU4(m.get(), off.c_str()) != 0 || asciiGetU4(m.get(), longer.c_str()) != 0;
    found += std::find(names.begin(), names.end(), shorter) == names.end() &&
             asciiGetU4(m.get(), shorter.c_str()) != 0;
  }
  EXPECT_EQ(found, 0u);
}

}  // namespace
