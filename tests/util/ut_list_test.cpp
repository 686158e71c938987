#include "util/ut_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uintptr_t> values(const UTList &list) {
  std::vector<uintptr_t> out;
  for (UTListNode *n = list.first; n; n = n->next)
    out.push_back(n->value);
  return out;
}

// Walks both directions and checks the header against the links.
void expect_consistent(const UTList &list) {
  int n = 0;
  const UTListNode *prev = nullptr;
  for (const UTListNode *node = list.first; node; node = node->next, ++n) {
    EXPECT_EQ(node->prev, prev);
    prev = node;
  }
  EXPECT_EQ(list.last, prev);
  EXPECT_EQ(n, list.count);
}

UTList make(std::initializer_list<uintptr_t> items) {
  UTList list;
  for (uintptr_t v : items)
    list.pushBackValue(v);
  return list;
}

std::vector<std::string> items(const UTStringList &list) {
  std::vector<std::string> out;
  for (UTStringListNode *n = list.first; n; n = n->next)
    out.push_back(n->item.c_str());
  return out;
}

typedef std::vector<uintptr_t> V;
typedef std::vector<std::string> S;

TEST(UTList, UniqueRemovesOnlyNeighbouringDuplicates) {
  UTList two = make({7, 7});
  two.unique();
  EXPECT_EQ(values(two), V({7}));
  UTList mixed = make({1, 1, 2, 1});
  mixed.unique();
  EXPECT_EQ(values(mixed), V({1, 2, 1}));
  expect_consistent(mixed);
}

TEST(UTList, ReverseKeepsLinksConsistent) {
  UTList one = make({5});
  UTListNode *only = one.first;
  one.reverse();
  EXPECT_EQ(one.first, only);
  EXPECT_EQ(one.last, only);
  UTList three = make({1, 2, 3});
  three.reverse();
  EXPECT_EQ(values(three), V({3, 2, 1}));
  expect_consistent(three);
}

TEST(UTList, SpliceAtEveryPosition) {
  UTList empty, other = make({1, 2});
  EXPECT_EQ(empty.splice(nullptr, &other), &other);
  EXPECT_EQ(values(empty), V({1, 2}));
  EXPECT_EQ(other.count, 0);
  EXPECT_EQ(other.first, nullptr);
  EXPECT_EQ(other.last, nullptr);

  struct Case {
    int position;  // index of the position node, -1 for null
    V result;
  } cases[] = {{-1, {1, 2, 8, 9}}, {0, {8, 9, 1, 2}}, {1, {1, 8, 9, 2}}};
  for (const Case &c : cases) {
    UTList list = make({1, 2}), more = make({8, 9});
    UTListNode *position = c.position < 0 ? nullptr : c.position == 0 ? list.first : list.first->next;
    list.splice(position, &more);
    EXPECT_EQ(values(list), c.result);
    expect_consistent(list);
    EXPECT_EQ(more.count, 0);
  }
}

TEST(UTList, EraseRangeInsertRemoveAndCopies) {
  UTList list = make({1, 2, 3, 4});
  EXPECT_EQ(list.erase(list.first->next, nullptr), nullptr);  // to the end
  EXPECT_EQ(values(list), V({1}));
  list.insertBefore(list.first, new UTListNode{nullptr, nullptr, 0});
  list.insertBefore(nullptr, new UTListNode{nullptr, nullptr, 9});
  list.pushFrontValue(1);
  EXPECT_EQ(values(list), V({1, 0, 1, 9}));
  list.removeValue(1);
  EXPECT_EQ(values(list), V({0, 9}));
  expect_consistent(list);
  EXPECT_EQ(list.findValue(9), list.last);
  EXPECT_EQ(list.findValue(4), nullptr);

  UTList copy(&list), fromNull(static_cast<const UTList *>(nullptr));
  EXPECT_EQ(values(copy), V({0, 9}));
  EXPECT_EQ(fromNull.count, 0);
  copy.appendValues(&copy);
  EXPECT_EQ(values(copy), V({0, 9, 0, 9}));
  UTList &same = copy;  // a self-assignment the compiler cannot see
  copy = same;
  EXPECT_EQ(copy.count, 4);
  copy = list;
  EXPECT_EQ(values(copy), V({0, 9}));
  copy.popFront();
  copy.popFront();
  copy.popFront();
  EXPECT_EQ(copy.count, 0);
  expect_consistent(copy);
}

TEST(UTList, SortWithTheReadyComparators) {
  UTList list = make({30, 10, 20, 10, 50, 40, 0});
  UTListNode *node30 = list.first;
  list.sort(false, nullptr, UTList::compareValues);
  EXPECT_EQ(values(list), V({0, 10, 10, 20, 30, 40, 50}));
  EXPECT_EQ(list.findValue(30), node30);  // nodes move with their values
  expect_consistent(list);

  // Stable sort by the value's tens digit keeps the order of equal keys.
  UTList ranked = make({21, 11, 22, 12, 23, 13});
  auto byTens = [](uintptr_t a, uintptr_t b) { return static_cast<int>(a / 10) - static_cast<int>(b / 10); };
  UTListValueCompareFn compare = byTens;
  ranked.sort(true, reinterpret_cast<void *>(compare), UTList::compareWith);
  EXPECT_EQ(values(ranked), V({11, 12, 13, 21, 22, 23}));
  ranked.sort(false, nullptr, UTList::compareValues);
  ranked.reverse();
  ranked.unique();
  EXPECT_EQ(values(ranked), V({23, 22, 21, 13, 12, 11}));
}

TEST(UTStringList, SortUniqueKeepsNodesAndCount) {
  UTStringList list;
  for (const char *s : {"b", "a", "b", "a"})
    list.append(s);
  UTStringListNode *firstNode = list.first;
  list.sort(false, true);
  EXPECT_EQ(items(list), S({"a", "b"}));
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.first, firstNode);

  UTStringList one;
  one.append("z");
  one.sort(true, true);
  EXPECT_EQ(items(one), S({"z"}));

  UTStringList many;
  for (const char *s : {"k", "c", "x", "c", "a", "k", "", "b", "a"})
    many.append(s);
  many.sort(true, true);
  EXPECT_EQ(items(many), S({"", "a", "b", "c", "k", "x"}));
  EXPECT_EQ(many.last->next, nullptr);
}

TEST(UTStringList, Join) {
  UTStringList xy;
  xy.append("x");
  xy.append("y");
  struct Case {
    const char *separator, *start, *result;
  } cases[] = {{",", nullptr, "x,y"}, {",", "w", "w,x,y"}, {nullptr, nullptr, "xy"}, {"--", "", "x--y"}};
  for (const Case &c : cases) {
    UTString result(c.start);
    xy.join(c.separator, &result);
    EXPECT_STREQ(result.c_str(), c.result);
    EXPECT_EQ(result.length(), static_cast<int>(strlen(c.result)));
  }
  UTString untouched("u");
  UTStringList().join(",", &untouched);
  EXPECT_STREQ(untouched.c_str(), "u");
  xy.join(",", nullptr);
  // The result may be one of the items.
  xy.join("+", &xy.first->item);
  EXPECT_EQ(items(xy), S({"x+x+y", "y"}));
}

TEST(UTStringList, SplitDropsEmptyPiecesAndAppends) {
  struct Case {
    const char *delimiters, *text;
    S result;
  } cases[] = {{",", "a,,b", {"a", "b"}}, {",", "whole", {"whole"}},          {",", "", {}},
               {"", "a,b", {"a,b"}},      {",;", ";a;b,c,", {"a", "b", "c"}}, {",", ",,,", {}}};
  for (const Case &c : cases) {
    UTStringList list;
    list.split(c.delimiters, c.text);
    EXPECT_EQ(items(list), c.result) << c.text;
  }
  UTStringList list;
  list.append("first");
  list.split(" ", "x y");
  EXPECT_EQ(items(list), S({"first", "x", "y"}));
}

TEST(UTStringList, RemoveFindEqualsSubtract) {
  UTStringList list;
  list.append(UTString());
  list.append("a");
  list.append("");
  list.append("b", "c");
  list.prepend("p", "q", "r");
  list.insertBefore(list.last, "m");
  EXPECT_EQ(items(list), S({"pqr", "", "a", "", "m", "bc"}));
  list.removeValue(static_cast<const char *>(nullptr));
  EXPECT_EQ(items(list), S({"pqr", "a", "m", "bc"}));
  EXPECT_EQ(list.find("m"), list.last->prev);
  EXPECT_EQ(list.find(UTString("zz")), nullptr);

  UTStringList copy(list);
  EXPECT_TRUE(copy.equals(&list));
  copy.removeLast();
  EXPECT_FALSE(copy.equals(&list));
  UTStringList *clone = UTStringList::clone(&list);
  EXPECT_TRUE(clone->equals(&list));
  delete clone;
  EXPECT_EQ(UTStringList::clone(nullptr), nullptr);

  UTStringList other;
  other.append("a");
  other.append("bc");
  list.subtract(&other);
  EXPECT_EQ(items(list), S({"pqr", "m"}));
  list.removeValue(list.first->item);
  list.removeFirst();
  list.removeFirst();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_TRUE(list.equals(nullptr));
}

}  // namespace
