#include "util/ut_confignode.h"

#include <gtest/gtest.h>

#include <string>

#include "general/gen_core.h"
#include "util/ut_config_fixture.h"

namespace {

std::string take(char *s) {
  std::string text = s ? s : "(null)";
  gen_free_fn(s);
  return text;
}

std::string child_names(const ConfigNode &node) {
  std::string names;
  for (ConfigNode *child = node.firstChild(false); child; child = child->nextSibling(false))
    names += std::string(names.empty() ? "" : ",") + child->name();
  return names;
}

TEST(ConfigNodeTree, NameMapHoldsTheLastChildAddedAndForgetsOnlyTheRemovedOne) {
  ConfigNode root("r");
  ConfigNode *first = root.addChild("a");
  ConfigNode *second = root.addChild("a");
  EXPECT_EQ(second, root.findChild("a"));
  // Removing the first leaves the map pointing at the second.
  EXPECT_EQ(nullptr, root.removeChild(first, true));
  EXPECT_EQ(second, root.findChild("a"));
  // Removing the map's child forgets the name although another child may still carry it.
  ConfigNode *third = root.addChild("a");
  root.removeChild(third, true);
  EXPECT_EQ(nullptr, root.findChild("a"));
  EXPECT_EQ(1, root.childCount(false));
  EXPECT_EQ(nullptr, root.findChild(""));
  // Unnamed children are always new.
  EXPECT_NE(root.findOrAddChild(""), root.findOrAddChild(""));
}

TEST(ConfigNodeTree, HiddenChildrenAreSkippedOnRequest) {
  ConfigNode root;
  root.addChild("a");
  root.addChild("b")->setFlags(ConfigNode::FLAG_HIDDEN);
  root.addChild("c");
  EXPECT_EQ(3, root.childCount(false));
  EXPECT_EQ(2, root.childCount(true));
  EXPECT_STREQ("c", root.firstChild(true)->nextSibling(true)->name());
}

TEST(ConfigNodeTree, FullPathJoinsNamesWithDots) {
  ConfigNode root("top");
  ConfigNode *b = root.addChild("a")->addChild("")->addChild("b");
  EXPECT_EQ("top.a..b", take(b->fullPath(true)));
  root.setFlags(ConfigNode::FLAG_FILE_ROOT);
  EXPECT_EQ("a..b", take(b->fullPath(false)));
}

TEST(ConfigNodeTree, CloneAndCopyShareNothing) {
  ConfigNode root("n");
  root.setFlags(ConfigNode::FLAG_OPEN | ConfigNode::FLAG_HIDDEN);
  root.setStr("s", "text");
  root.setStrList("l", "one");
  root.appendStrList("l", "two");
  root.addChild("c")->setInt32List("v", 7);
  ConfigNode *copy = root.clone();
  EXPECT_EQ(uint32_t(ConfigNode::FLAG_HIDDEN), copy->flags());
  root.setStr("s", "changed");
  root.findChild("c")->appendInt32List("v", 8);
  EXPECT_STREQ("text", copy->getStr("s", nullptr));
  EXPECT_STREQ("two", copy->getStrList("l")->next->text);
  EXPECT_EQ(nullptr, copy->findChild("c")->getInt32List("v")->next);
  ConfigNode holder;
  ConfigNode *renamed = holder.copyChild(&root, false, "x");
  EXPECT_STREQ("x", renamed->name());
  EXPECT_EQ(0, renamed->childCount(false));
  EXPECT_EQ(0u, renamed->flags());
  delete copy;
}

TEST(ConfigNodeTree, SortAndMoveToFront) {
  struct Case {
    const char *key1, *key2;
    bool caseless, fallback;
    const char *expected;
  } cases[] = {
      {nullptr, nullptr, false, false, "B,a,c,d"},
      {nullptr, nullptr, true, false, "a,B,c,d"},
      {"k", nullptr, false, false, "d,c,B,a"},  // a and B lack k: after the others, by name
      {"k", "j", false, true, "B,d,c,a"},       // B falls back to its j value "0"
  };
  for (const Case &c : cases) {
    ConfigNode root;
    root.addChild("c")->setStr("k", "2");
    root.addChild("a");
    root.addChild("d")->setStr("k", "1");
    ConfigNode *b = root.addChild("B");
    b->setStr("j", "0");
    root.sortChildren(c.key1, c.key2, c.caseless, c.fallback);
    EXPECT_EQ(c.expected, child_names(root)) << (c.key1 ? c.key1 : "-");
    // The links stay whole: a new child goes at the end.
    root.addChild("z");
    EXPECT_EQ(std::string(c.expected) + ",z", child_names(root));
  }
  ConfigNode root;
  for (const char *name : {"x", "a", "x", "b", "x"})
    root.addChild(name);
  root.moveChildrenToFront("x");
  EXPECT_EQ("x,x,x,a,b", child_names(root));
}

TEST(ConfigNodeAttributes, AddedDuplicatesAreSeenOnlyByIteration) {
  ConfigNode node;
  node.addInt32("x", 1);
  node.addInt32("x", 2);
  EXPECT_EQ(1, node.getInt32("x", 0));
  EXPECT_EQ(2, node.attributeCount());
  EXPECT_EQ(2u, ConfigNode::attributeInt32(node.nextAttribute(node.firstAttribute())));
  EXPECT_EQ(nullptr, node.nextAttribute(node.nextAttribute(node.firstAttribute())));
  EXPECT_TRUE(node.removeAttribute("x"));
  EXPECT_EQ(2, node.getInt32("x", 0));
  EXPECT_TRUE(node.removeAttribute("x"));
  EXPECT_FALSE(node.removeAttribute("x"));
  EXPECT_EQ(nullptr, node.firstAttribute());
}

TEST(ConfigNodeAttributes, SettersReplaceTypeAndValue) {
  ConfigNode node;
  EXPECT_FALSE(node.setInt32("v", 3));
  node.appendStr("v", "b");  // another type becomes the text
  EXPECT_STREQ("b", node.getStr("v", nullptr));
  node.appendStr("v", "c");
  EXPECT_STREQ("bc", node.getStr("v", nullptr));
  EXPECT_TRUE(node.setInt64("v", -2));
  EXPECT_EQ(-2, node.getInt64("v", 0, false));
  EXPECT_EQ(nullptr, node.getStr("v", nullptr));
  node.appendInt32List("v", 5);
  node.appendInt32List("v", 6);
  ConfigIntItem *items = node.getInt32List("v");
  ASSERT_NE(nullptr, items);
  EXPECT_EQ(6, items->next->value);
  ConfigNode other;
  other.assignInt32List("w", items);
  EXPECT_EQ(5, other.getInt32List("w")->value);
  EXPECT_STREQ("int32_list", ConfigNode::typeName(other.firstAttribute()->type));
  EXPECT_STREQ("", ConfigNode::typeName(9));
}

TEST(ConfigNodeAttributes, RequiredGettersWarnWithPathAndSetTheFlag) {
  ConfigNode root("svc");
  ConfigNode *node = root.addChild("zone");
  node->setInt64("Port", 5);
  node->setInt32("Small", -5);
  MessageCapture messages;
  EXPECT_EQ(-1, node->getRequiredInt32("Port", -1));
  EXPECT_EQ(-1, node->getRequiredInt32("Pid", -1));
  EXPECT_EQ(-5, node->getRequiredInt64("Small", 0, false));
  EXPECT_EQ(4294967291, node->getRequiredInt64("Small", 0, true));
  EXPECT_EQ("w: \"svc.zone\": is missing required int32 attribute \"Port\"\n"
            "w: \"svc.zone\": is missing required int32 attribute \"Pid\"\n",
            messages.joined());
  EXPECT_TRUE(node->flags() & ConfigNode::FLAG_MISSING_REQUIRED);
  EXPECT_FALSE(root.flags() & ConfigNode::FLAG_MISSING_REQUIRED);
}

TEST(ConfigNodeAttributes, ParsedAndBooleanForms) {
  ConfigNode node;
  node.setStr("hex", "0x10");
  node.setStr("tail", "12abc");
  node.setStr("huge", "5000000000");  // saturates, so the default
  node.setStr("all", "0xFFFFFFFF");
  node.setStr("big", "0x123456789");
  node.setStr("t1", "  TRUE");
  node.setStr("t2", "yes sir");
  node.setInt32("n", 9);
  EXPECT_EQ(16, node.getInt32Parsed("hex", -1));
  EXPECT_EQ(-1, node.getInt32Parsed("tail", -1));
  EXPECT_EQ(-1, node.getInt32Parsed("huge", -1));
  EXPECT_EQ(-1, node.getInt32Parsed("all", -1));
  EXPECT_EQ(9, node.getInt32Parsed("n", -1));
  EXPECT_EQ(0x123456789, node.getInt64Parsed("big", -1, false));
  EXPECT_TRUE(ConfigNode::getBool(node.findAttribute("t1")));
  EXPECT_FALSE(ConfigNode::getBool(node.findAttribute("t2")));
  EXPECT_TRUE(ConfigNode::getBool(node.findAttribute("n")));
  int count = 0;
  char **array = ConfigNode::attributeStrArray(false, &count, node.findAttribute("hex"));
  ASSERT_EQ(1, count);
  EXPECT_STREQ("0x10", array[0]);
  EXPECT_EQ(nullptr, array[1]);
  gen_free_fn(array);
  EXPECT_EQ(nullptr, ConfigNode::attributeStrArray(true, &count, node.findAttribute("n")));
  EXPECT_EQ(0, count);
}

TEST(ConfigNodeAttributes, FilenameCheckWarnsOnDriveWithoutSeparator) {
  MessageCapture messages;
  ConfigNode::checkFilename("f", "c:/x");
  ConfigNode::checkFilename("f", "/x:y");
  ConfigNode::checkFilename("f", "c:x");
  EXPECT_EQ("w: filename attribute \"f\" appears to not have been backslashed \"c:x\"\n", messages.joined());
}

}  // namespace
