// Type layouts from extraTypeInfo texts and the homogeneous-aggregate test, against hand-made
// layouts and against clang's hard-float ARM calling convention.
#include <string>

#include <gtest/gtest.h>

#include "cpuservice/type_layout.h"

namespace {

struct Parsed {
  TypeLayout *layout;
  explicit Parsed(const char *text) : layout(ParseTypeLayout(text)) {}
  ~Parsed() { FreeTypeLayout(layout); }
  Parsed(const Parsed &) = delete;
  Parsed &operator=(const Parsed &) = delete;
};

// Members of bt 10, size 4, at the offsets given.
std::string floats_at(std::initializer_list<int> offsets) {
  std::string out;
  for (int offset : offsets)
    out +=
        std::string(out.empty() ? "" : ",") + R"({"bt":10,"size":4,"offset":)" + std::to_string(offset) + "}";
  return out;
}

std::string aggregate(int bt, int size, const std::string &members) {
  return R"({"bt":)" + std::to_string(bt) + R"(,"size":)" + std::to_string(size) + R"(,"members":[)" +
         members + "]}";
}

}  // namespace

TEST(TypeLayout, ParsedFieldsAndInitialValues) {
  Parsed p(R"({"size":12,"offset":4,"bt":10,"tq":[3,1],"bitsOffset":-3,"bitsWidth":5,
               "members":[7,{"size":"x","bt":true,"tq":3}]})");
  ASSERT_NE(p.layout, nullptr);
  const TypeLayout &n = *p.layout;
  EXPECT_EQ(n.size, 12u);
  EXPECT_EQ(n.offset, 4u);
  EXPECT_EQ(n.bt, 10);
  EXPECT_EQ(n.isArray, 1);
  EXPECT_EQ(n.elementSize, 4);  // from the base type, not the size
  EXPECT_EQ(n.hasBitsOffset, 1);
  EXPECT_EQ(n.bitsOffset, -3);
  EXPECT_EQ(n.bitsWidth, 5u);
  // A member that is not an object, and members of the wrong JSON types, keep the initial values.
  int members = 0;
  for (const TypeLayoutMember *m = n.members; m; m = m->next, ++members) {
    EXPECT_EQ(m->node->size, 0u);
    EXPECT_EQ(m->node->elementSize, 0);
    EXPECT_EQ(m->node->bt, -1);
    EXPECT_EQ(m->node->isArray, 0);
    EXPECT_EQ(m->node->hasBitsOffset, 0);
    EXPECT_EQ(m->node->bitsOffset, -1);
    EXPECT_EQ(m->node->bitsWidth, 0xFFFFFFFFu);
    EXPECT_EQ(m->node->members, nullptr);
  }
  EXPECT_EQ(members, 2);
}

TEST(TypeLayout, TextsThatGiveNoLayout) {
  EXPECT_EQ(ParseTypeLayout(nullptr), nullptr);
  EXPECT_EQ(ParseTypeLayout(""), nullptr);
  EXPECT_EQ(ParseTypeLayout(R"({"size":4,)"), nullptr);
  EXPECT_EQ(TypeLayoutFromJson(nullptr), nullptr);
}

TEST(TypeLayout, SizeOfTheBaseType) {
  struct Case {
    const char *text;
    int32_t size;
  };
  const Case cases[] = {
      {R"({"bt":2,"size":9})", 1},
      {R"({"bt":5,"size":9})", 2},
      {R"({"bt":14,"size":9})", 4},
      {R"({"bt":30,"size":9})", 8},
      {R"({"bt":13,"size":9})", -1},  // no members
      {R"({"bt":12,"size":99,"members":[{"size":4,"offset":8},{"size":8,"offset":0}]})", 12},
      {R"({"bt":21,"size":9})", 9},
      {R"({"size":9})", 9},
  };
  for (const Case &c : cases) {
    Parsed p(c.text);
    ASSERT_NE(p.layout, nullptr) << c.text;
    EXPECT_EQ(TypeLayoutSize(p.layout), c.size) << c.text;
  }
}

TEST(TypeLayout, HomogeneousAggregates) {
  struct Case {
    const char *what;
    std::string text;
    int count;
    int32_t baseBt;  // of the base handed out when count is not 0
  };
  const std::string pointPair = aggregate(12, 16, floats_at({0, 4}));
  const Case cases[] = {
      {"four floats", aggregate(12, 16, floats_at({0, 4, 8, 12})), 4, 10},
      {"float and double", aggregate(12, 16, floats_at({0}) + R"(,{"bt":11,"size":8,"offset":8})"), 0, 0},
      {"array of three floats", aggregate(12, 12, R"({"bt":10,"size":12,"tq":[3]})"), 3, 10},
      {"slot 1 missing", aggregate(12, 12, floats_at({0, 8})), 0, 0},
      {"nine floats", aggregate(12, 36, floats_at({0, 4, 8, 12, 16, 20, 24, 28, 32})), 0, 0},
      {"one 16-byte vector", aggregate(12, 16, R"({"bt":20,"size":16})"), 2, 11},
      {"one 8-byte vector", aggregate(12, 8, R"({"bt":24,"size":8})"), 2, 10},
      {"vector of another size", aggregate(12, 12, R"({"bt":20,"size":12})"), 0, 0},
      {"union of two floats", aggregate(13, 4, floats_at({0, 0})), 1, 10},
      {"empty structure", R"({"bt":12,"size":0})", 0, 0},
      {"not an aggregate", R"({"bt":10,"size":4})", 0, 0},
      {"no bt: a leaf of its own size", aggregate(12, 8, R"({"size":8})"), 1, -1},
      {"misaligned member", aggregate(12, 8, floats_at({0, 2})), 0, 0},
      {"member of size 0", aggregate(12, 4, floats_at({0}) + R"(,{"bt":10,"size":0,"offset":4})"), 0, 0},
      {"first leaf not at 0", aggregate(12, 8, floats_at({4})), 0, 0},
      {"array with no element size", aggregate(12, 8, R"({"bt":12,"size":8,"tq":[3]})"), 0, 0},
      // An array after a scalar starts at its offset counted in elements.
      {"float then float[2]",
       aggregate(12, 12, floats_at({0}) + R"(,{"bt":10,"size":8,"offset":4,"tq":[3]})"), 3, 10},
      // Each element of an array of structures has slots of its own.
      {"two points",
       aggregate(12, 16, R"({"bt":12,"size":16,"tq":[3],"members":[)" + floats_at({0, 4}) + "]}"), 4, 10},
      {"five points",
       aggregate(12, 40, R"({"bt":12,"size":40,"tq":[3],"members":[)" + floats_at({0, 4}) + "]}"), 0, 0},
      {"nested structure",
       aggregate(12, 16,
                 floats_at({0}) + R"(,{"bt":12,"size":12,"offset":4,"members":[)" + floats_at({0, 4, 8}) +
                     "]}"),
       4, 10},
      {"vector beside floats", aggregate(12, 16, R"({"bt":20,"size":8},)" + floats_at({8, 12})), 0, 0},
      {"two 8-byte vectors", aggregate(12, 16, R"({"bt":20,"size":8},{"bt":24,"size":8,"offset":8})"), 4, 10},
      {"point pair used twice", aggregate(12, 32, pointPair + R"(,)" + pointPair), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Parsed p(c.text.c_str());
    ASSERT_NE(p.layout, nullptr) << c.text;
    const TypeLayout *base = nullptr;
    EXPECT_EQ(HomogeneousAggregateCount(p.layout, &base), c.count);
    if (c.count) {
      ASSERT_NE(base, nullptr);
      EXPECT_EQ(base->bt, c.baseBt);
    } else {
      EXPECT_EQ(base, nullptr);
    }
    EXPECT_EQ(HomogeneousAggregateCount(p.layout, nullptr), c.count);
  }
}

TEST(TypeLayout, VectorElementBases) {
  Parsed wide(aggregate(12, 16, R"({"bt":20,"size":16})").c_str());
  Parsed narrow(aggregate(12, 8, R"({"bt":20,"size":8})").c_str());
  const TypeLayout *w = nullptr, *n = nullptr;
  ASSERT_EQ(HomogeneousAggregateCount(wide.layout, &w), 2);
  ASSERT_EQ(HomogeneousAggregateCount(narrow.layout, &n), 2);
  EXPECT_EQ(w->size, 8u);
  EXPECT_EQ(w->elementSize, 8);
  EXPECT_EQ(n->size, 4u);
  EXPECT_EQ(n->elementSize, 4);
  // The same node serves every layout, so a base outlives the tree it came from.
  Parsed again(aggregate(12, 16, R"({"bt":20,"size":16})").c_str());
  const TypeLayout *w2 = nullptr;
  HomogeneousAggregateCount(again.layout, &w2);
  EXPECT_EQ(w, w2);
}

TEST(TypeLayout, NestingUpToTheJsonDepthBound) {
  std::string text = floats_at({0});
  for (int i = 0; i < 120; ++i)
    text = aggregate(12, 4, text);
  Parsed p(text.c_str());
  ASSERT_NE(p.layout, nullptr);
  EXPECT_EQ(HomogeneousAggregateCount(p.layout, nullptr), 1);
}

// The clang oracle. The ARM service takes an aggregate as homogeneous when it has one to four
// members of a floating base type; those fill the compiler's registers (the same bytes, and the
// same count where the base is a scalar of the compiler's element size).
TEST(TypeLayout, AgreesWithClangOnHardFloatArm) {
  struct Answer {
    const char *type;
    const char *layout;
    int elements;  // 0: not homogeneous
    int elementBytes;
  };
  const Answer answers[] = {
#include "type_layout_oracle.inc"
  };
  for (const Answer &a : answers) {
    SCOPED_TRACE(a.type);
    Parsed p(a.layout);
    ASSERT_NE(p.layout, nullptr);
    const TypeLayout *base = nullptr;
    int n = HomogeneousAggregateCount(p.layout, &base);
    bool accepted = n >= 1 && n <= 4 && (base->bt == 10 || base->bt == 11);
    EXPECT_EQ(accepted, a.elements != 0);
    if (!accepted || !a.elements)
      continue;
    EXPECT_EQ(n * base->elementSize, a.elements * a.elementBytes);
    if (base->elementSize == a.elementBytes) {
      EXPECT_EQ(n, a.elements);
    }
  }
}
