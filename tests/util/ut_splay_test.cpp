/*
 * Checks a splay tree container in its set and map forms. Each node hangs in the tree and also in
 * a doubly linked list that closes through a sentinel, so the tests compare both views with each
 * other and with the count. Fixed cases cover duplicates, equal keys, the sentinel and clearing.
 * Long random runs then apply the same steps to a standard container and compare each result.
 * Their seeds are constant, so a failing run repeats with the same keys.
 */
#include "util/ut_splay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Follows the child pointers only and so leaves the tree as it is, whereas a lookup would move
// nodes. The depth of the recursion is the height of the tree, which for a splay tree can approach
// the number of nodes.
template <typename Node> void in_order(Node *t, std::vector<Node *> &out) {
  if (!t)
    return;
  in_order(t->left, out);
  out.push_back(t);
  in_order(t->right, out);
}

// The tree's in-order walk, the order list (both directions) and the count all agree.
template <typename Container> std::vector<typename Container::node_type *> check_shape(Container &c) {
  typedef typename Container::node_type Node;
  std::vector<Node *> tree, list, backwards;
  in_order(c.root(), tree);
  // The list ends at the sentinel, not at null; on an empty container first() is the sentinel, so
  // the loop does not run.
  for (Node *n = c.first(); n != c.sentinel(); n = n->next)
    list.push_back(n);
  for (Node *n = c.last(); n != c.sentinel(); n = n->prev)
    backwards.insert(backwards.begin(), n);
  EXPECT_EQ(tree, list);
  EXPECT_EQ(backwards, list);
  EXPECT_EQ(static_cast<int32_t>(list.size()), c.count());
  return list;
}

template <typename K> std::vector<K> keys(ut_splay_set<K> &set) {
  std::vector<K> out;
  for (auto &node : set)
    out.push_back(node.key);
  return out;
}

TEST(UTSplaySet, InsertOrderAndDuplicates) {
  ut_splay_set_s32 set;
  EXPECT_TRUE(set.insert(5));
  EXPECT_TRUE(set.insert(3));
  EXPECT_TRUE(set.insert(8));
  // A duplicate is refused and changes neither the keys nor the count.
  EXPECT_FALSE(set.insert(5));
  EXPECT_EQ(keys(set), std::vector<int32_t>({3, 5, 8}));
  EXPECT_EQ(set.count(), 3);
  check_shape(set);

  // The same 32 bits sort differently by type: as -1 they come before 0, as 0xFFFFFFFF after it.
  ut_splay_set_s32 s;
  s.insert(0);
  s.insert(-1);
  EXPECT_EQ(keys(s), std::vector<int32_t>({-1, 0}));
  ut_splay_set_u32 u;
  u.insert(0xFFFFFFFFu);
  u.insert(0);
  EXPECT_EQ(keys(u), std::vector<uint32_t>({0, 0xFFFFFFFFu}));
}

TEST(UTSplaySet, SplayAndEraseRoot) {
  ut_splay_set_u32 set;
  EXPECT_EQ(set.splay(1), set.sentinel());
  set.insert(1);
  set.insert(2);
  // A missing key gives the sentinel also when the set has nodes, so callers compare with
  // sentinel() and not with null.
  EXPECT_EQ(set.splay(7), set.sentinel());
  ut_splay_set_u32::node_type *one = set.splay(1);
  ASSERT_NE(one, set.sentinel());
  EXPECT_EQ(set.root(), one);
  // Removes whatever is at the root, so the splay before it chooses the node: key 1 goes and key 2
  // stays.
  set.erase_root();
  EXPECT_TRUE(set.erase(2u));
  EXPECT_FALSE(set.erase(2u));
  EXPECT_EQ(set.root(), nullptr);
  EXPECT_EQ(set.count(), 0);
  // In an empty container the sentinel is linked to itself in both directions.
  EXPECT_EQ(set.sentinel()->next, set.sentinel());
  EXPECT_EQ(set.sentinel()->prev, set.sentinel());
}

TEST(UTSplaySet, DifferentialAgainstStdSet) {
  std::mt19937 rng(7);
  ut_splay_set_s32 set;
  std::set<int32_t> model;
  for (int step = 0; step < 20000; ++step) {
    // Keys run from -300 to 299. So narrow a range makes duplicates and successful erases
    // frequent; the cast before the subtraction keeps it signed.
    int32_t key = static_cast<int32_t>(rng() % 600) - 300;
    switch (rng() % 4) {
      case 0:
      case 1:
        ASSERT_EQ(set.insert(key), model.insert(key).second);
        break;
      case 2:
        ASSERT_EQ(set.erase(key), model.erase(key) == 1);
        break;
      case 3:
        ASSERT_EQ(set.contains(key), model.count(key) == 1);
        break;
    }
    // The full walk is costly, so it runs on every 997th step, while the result of each operation
    // is compared at once.
    if (step % 997 == 0) {
      check_shape(set);
      ASSERT_EQ(keys(set), std::vector<int32_t>(model.begin(), model.end()));
    }
    // Clearing with 4999 steps to go shows that the container can be filled again afterwards.
    if (step == 15000) {
      set.clear();
      model.clear();
    }
  }
  check_shape(set);
  EXPECT_EQ(keys(set), std::vector<int32_t>(model.begin(), model.end()));
}

typedef ut_splay_map<uintptr_t> Map;

TEST(UTSplayMap, EqualKeysOrderByNodeAddress) {
  Map map;
  Map::node_type *a = map.insert_equal(UTString("k"), 1);
  Map::node_type *b = map.insert_equal(UTString("k"), 2);
  Map::node_type *c = map.insert_equal(UTString("k"), 3);
  map.insert_equal(UTString("a"), 0);
  map.insert_equal(UTString("z"), 9);
  std::vector<Map::node_type *> same = {a, b, c};
  // The allocator may hand out addresses in any order, so the nodes are sorted before they can
  // serve as the expected order.
  std::sort(same.begin(), same.end());
  std::vector<Map::node_type *> order = check_shape(map);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_STREQ(order[0]->key.c_str(), "a");
  EXPECT_EQ(std::vector<Map::node_type *>(order.begin() + 1, order.begin() + 4), same);
  // Erases by node, as the key alone would not tell which of the three equal entries is meant.
  map.erase(same[1]);
  order = check_shape(map);
  EXPECT_EQ(order, std::vector<Map::node_type *>({order[0], same[0], same[2], order[3]}));
  // Erasing the sentinel does nothing: of the 5 nodes only the one above is gone.
  map.erase(map.sentinel());
  EXPECT_EQ(map.count(), 4);
}

TEST(UTSplayMap, UniqueInsertFindAndIndex) {
  Map map;
  EXPECT_EQ(map.find(UTString("x")), nullptr);
  EXPECT_TRUE(map.insert(UTString("x"), 5));
  // A refused insert keeps the old value, so 5 is still found, not 6.
  EXPECT_FALSE(map.insert(UTString("x"), 6));
  EXPECT_EQ(map.find(UTString("x"))->value, 5u);
  // Indexing a missing key inserts it with a zero value. The reference stays good across later
  // lookups, which relink nodes but do not move them in memory.
  uintptr_t &slot = map[UTString("new")];
  EXPECT_EQ(slot, 0u);
  slot = 42;
  EXPECT_EQ(&map[UTString("new")], &slot);
  EXPECT_EQ(map.find(UTString("new"))->value, 42u);
  EXPECT_EQ(map.count(), 2);

  // A value type with a string member: values must be properly constructed, assigned and
  // destroyed, not treated as raw bytes.
  struct Macro {
    UTString definition;
    uint32_t flags;
  };
  ut_splay_map<Macro> macros;
  macros[UTString("DEBUG")].definition = "1";
  macros.insert(UTString("NDEBUG"), Macro{UTString("0"), 4});
  EXPECT_STREQ(macros.find(UTString("DEBUG"))->value.definition.c_str(), "1");
  EXPECT_EQ(macros.find(UTString("NDEBUG"))->value.flags, 4u);
  macros.clear();
  EXPECT_EQ(macros.count(), 0);
  EXPECT_EQ(macros.first(), macros.sentinel());
}

TEST(UTSplayMap, DifferentialAgainstStdMapAndMultiset) {
  std::mt19937 rng(99);
  auto random_key = [&] { return "k" + std::to_string(rng() % 150); };

  Map unique;
  std::map<std::string, uintptr_t> uniqueModel;
  Map equal;
  // Pairs sort by key and then by address, the same order as the map with equal keys.
  std::set<std::pair<std::string, uintptr_t>> equalModel;  // (key, node address)
  for (int step = 0; step < 10000; ++step) {
    std::string key = random_key();
    UTString k(key.c_str());
    uintptr_t value = rng();
    switch (rng() % 5) {
      case 0:
        ASSERT_EQ(unique.insert(k, value), uniqueModel.emplace(key, value).second);
        break;
      case 1:
        unique[k] += 1;
        uniqueModel[key] += 1;
        break;
      case 2: {
        Map::node_type *node = unique.find(k);
        auto it = uniqueModel.find(key);
        ASSERT_EQ(node != nullptr, it != uniqueModel.end());
        if (node) {
          ASSERT_EQ(node->value, it->second);
          if (value % 2) {
            unique.erase(node);
            uniqueModel.erase(it);
          }
        }
        break;
      }
      case 3: {
        Map::node_type *node = equal.insert_equal(k, value);
        equalModel.emplace(key, reinterpret_cast<uintptr_t>(node));
        break;
      }
      case 4: {
        Map::node_type *node = equal.find(k);
        // Address 0 sorts before any real node, so lower_bound lands on the first entry with this
        // key, if there is one.
        auto it = equalModel.lower_bound(std::make_pair(key, uintptr_t(0)));
        bool present = it != equalModel.end() && it->first == key;
        ASSERT_EQ(node != nullptr, present);
        if (node) {
          // find may return any of the equal nodes, so the model is asked for exactly this
          // address, and that entry is removed.
          ASSERT_TRUE(equalModel.count(std::make_pair(key, reinterpret_cast<uintptr_t>(node))));
          equalModel.erase(std::make_pair(key, reinterpret_cast<uintptr_t>(node)));
          // The model entry has to go as well: the allocator may reuse the address for a later
          // node with the same key, and a stale pair would swallow it.
          equal.erase(node);
        }
        break;
      }
    }
    // Step 9999 is the last, so the final state is checked even though it is no multiple of 501.
    if (step % 501 == 0 || step == 9999) {
      std::vector<Map::node_type *> order = check_shape(unique);
      ASSERT_EQ(order.size(), uniqueModel.size());
      size_t i = 0;
      for (auto &entry : uniqueModel) {
        ASSERT_STREQ(order[i]->key.c_str(), entry.first.c_str());
        ASSERT_EQ(order[i]->value, entry.second);
        ++i;
      }
      order = check_shape(equal);
      ASSERT_EQ(order.size(), equalModel.size());
      i = 0;
      for (auto &entry : equalModel) {
        ASSERT_STREQ(order[i]->key.c_str(), entry.first.c_str());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(order[i]), entry.second);
        ++i;
      }
    }
  }
}

}  // namespace
