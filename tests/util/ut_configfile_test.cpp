#include "util/ut_configfile.h"

#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_installdir.h"
#include "util/ut_config_fixture.h"

namespace {

// A program directory in a fresh installed layout, so the predefined macros have values.
class ConfigFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    tree.dir("target");
    gen_installdir_test_reset();
    gen_set_progdir(tree.path().c_str());
  }
  void TearDown() override {
    gen_set_progdir(nullptr);
    gen_installdir_test_reset();
  }

  // Parses the text as a file; the messages and the result are kept.
  bool parse(ConfigFile &file, const std::string &text) {
    path = tree.file("c.cfg", text);
    return file.parseFile(path.c_str());
  }

  std::string written(ConfigFile &file) {
    std::string out = tree.path() + "/out.cfg";
    EXPECT_TRUE(file.writeFile(out.c_str()));
    std::string text;
    if (FILE *f = fopen(out.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
      fclose(f);
    }
    return text;
  }

  TempTree tree;
  std::string path;
};

// "type:value" of an attribute, as the tests compare them.
std::string show(const ConfigNode *node, const char *name) {
  const ConfigAttr *attr = node->findAttribute(name);
  if (!attr)
    return "(none)";
  std::string type = ConfigNode::typeName(attr->type);
  switch (attr->type) {
    case CONFIG_ATTR_STR:
      return type + ":" + (attr->value.str ? attr->value.str : "(null)");
    case CONFIG_ATTR_INT32:
      return type + ":" + std::to_string(attr->value.i32);
    case CONFIG_ATTR_INT64:
      return type + ":" + std::to_string(attr->value.i64);
    case CONFIG_ATTR_STR_LIST: {
      std::string items;
      for (ConfigStrItem *item = attr->value.strs.first; item; item = item->next)
        items += std::string(items.empty() ? "" : ",") + item->text;
      return type + ":" + items;
    }
    case CONFIG_ATTR_INT32_LIST: {
      std::string items;
      for (ConfigIntItem *item = attr->value.ints.first; item; item = item->next)
        items += (items.empty() ? "" : ",") + std::to_string(item->value);
      return type + ":" + items;
    }
  }
  return type;
}

TEST_F(ConfigFileTest, ValueForms) {
  struct Case {
    const char *value;
    const char *expected;
  } cases[] = {
      {"5000000000", "int64:5000000000"},
      {"4294967295", "int32:-1"},
      {"0x10", "int32:16"},
      {"- 5", "int32:-5"},
      {"- 2147483648", "int32:-2147483648"},
      {"- 3000000000", "int64:-3000000000"},
      {"4K", "int32:4096"},
      {"4194304K", "int64:4294967296"},
      {"2m", "int32:2097152"},
      {"none", "int32:0"},
      {"normal", "int32:0"},
      {"onion", "int32:1"},
      {"yes", "int32:1"},
      {"off", "int32:0"},
      {"FALSE", "int32:0"},
      {"True", "int32:1"},
      {"\"text \\x41\"", "str:text A"},
      {"{ \"a\", \"b\" }", "str_list:a,b"},
      {"{ - 1, 2, 3 }", "int32_list:-1,2,3"},
      {"{ 1\n, 2 }", "int32_list:1,2"},  // broken before the comma
      {"{ \"s\" }", "str_list:s"},       // a quoted first item makes a string list
  };
  for (const Case &c : cases) {
    ConfigFile file("test", nullptr, false);
    file.setAllowKMSuffix(true);
    file.setIntLists(true);
    MessageCapture messages;
    EXPECT_TRUE(parse(file, std::string("v = ") + c.value + "\n")) << c.value << messages.joined();
    EXPECT_EQ(c.expected, show(&file, "v")) << c.value;
    EXPECT_FALSE(file.hadErrors());
  }
}

TEST_F(ConfigFileTest, ErrorsNameFileAndLine) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"a {\n x = 1\n", "At end of source: parse error: expected '}'"},
      {"}\n", "line 1: parse error: unexpected '}'"},
      {"x = t\n", "line 1: parse error: "},
      {"x = tomato\n", "line 1: parse error: "},
      {"x\n= 1\n", "line 1: parse error: unexpected end of line"},
      {"x ! 1\n", "line 1: parse error: unknown operator sequence \"!\" "},
      {"x <= 1\n", "line 1: parse error: unknown operator sequence \"<\" "},
      {"= 1\n", "line 1: parse error: empty attribute name"},
      {"x =", "At end of source: parse error: empty attribute value"},
      {"l = { 1, - 2 }\n", "line 1: parse error: expected an integer"},
      {"l = { x }\n", "line 1: parse error: expected an integer or string"},
      {"l = { 1,\n 2 }\n", "line 1: parse error: unexpected end of line"},
      {"l = { 1 2 }\n", "line 1: parse error: expected '}'"},
      {"s = { \"a\", b }\n", "line 1: parse error: expected a string"},
      {"x = -\n5\n", "line 1: parse error: unexpected end of line"},
  };
  for (const Case &c : cases) {
    ConfigFile file("test", nullptr, false);
    file.setIntLists(true);
    MessageCapture messages;
    EXPECT_FALSE(parse(file, c.text)) << c.text;
    EXPECT_TRUE(file.hadErrors());
    ASSERT_EQ(1u, messages.lines().size()) << c.text << messages.joined();
    std::string line = messages.lines()[0];
    std::string prefix = "e: \"" + path + "\", ";
    EXPECT_EQ(prefix + c.message, line) << c.text;
  }
}

TEST_F(ConfigFileTest, StatementsBuildTheTree) {
  ConfigFile file("test", nullptr, false);
  MessageCapture messages;
  ASSERT_TRUE(parse(file, "a.x = 1; y = 2\n"
                          "z = 3\n"
                          "b { c { n = 4 }\n m = 5 }\n"
                          "b { k = 6 }\n"
                          "x = 1\nx += 2\n"
                          "s = \"ab\"\ns += \"cd\"\n"
                          "\"quoted name\" = 7\n"
                          "p/q = 8\n"));
  EXPECT_EQ("", messages.joined());
  EXPECT_EQ("int32:1", show(file.findChild("a"), "x"));
  EXPECT_EQ("int32:2", show(file.findChild("a"), "y"));
  EXPECT_EQ("int32:3", show(&file, "z"));
  EXPECT_EQ("int32:4", show(file.findGrandchild("b", "c"), "n"));
  EXPECT_EQ("int32:5", show(file.findChild("b"), "m"));
  EXPECT_EQ("int32:6", show(file.findChild("b"), "k"));
  EXPECT_EQ(1, file.findChild("b") ? 1 : 0);
  EXPECT_EQ("str:abcd", show(&file, "s"));
  EXPECT_EQ("int32:7", show(&file, "quoted name"));
  EXPECT_EQ("int32:8", show(&file, "p/q"));
  int xs = 0;
  for (ConfigAttr *attr = file.firstAttribute(); attr; attr = file.nextAttribute(attr))
    xs += std::string(attr->name) == "x";
  EXPECT_EQ(2, xs);
  // The file read is named in full paths.
  char *full = file.findGrandchild("b", "c")->fullPath(true);
  EXPECT_EQ(path + ":b.c", full);
  gen_free_fn(full);
}

TEST_F(ConfigFileTest, ParseIntoANodeNeverClimbsAboveIt) {
  ConfigFile file("test", nullptr, false);
  ConfigNode *inner = file.addChild("inner");
  MessageCapture messages;
  path = tree.file("c.cfg", "a = 1\n}\nb = 2\n");
  EXPECT_FALSE(file.parseFileInto(path.c_str(), inner));
  EXPECT_EQ("int32:1", show(inner, "a"));
  EXPECT_EQ("(none)", show(&file, "b"));
  ASSERT_EQ(1u, messages.lines().size());
  EXPECT_NE(std::string::npos, messages.lines()[0].find("unexpected '}'"));
}

TEST_F(ConfigFileTest, PredefinedMacrosAndModes) {
  ConfigFile file("test", nullptr, false);
  file.define("MINE", "mine");
  file.defineAssignment("ASSIGNED=a=b");
  file.defineAssignment("BARE");
  file.defineInt("NUM", -7);
  file.setImportMacros(true);
  MessageCapture messages;
  ASSERT_TRUE(parse(file, "host = \"${__TALVO_HOST__}\"\n"
                          "target = \"${__TARGET_DIR__}\"\n"
                          "m = \"${MINE}${ASSIGNED}${BARE}${NUM}\"\n"
                          "%define FROM_FILE 1\n"));
  EXPECT_EQ("str:win32", show(&file, "host"));
  EXPECT_EQ("str:" + tree.path() + "/target", show(&file, "target"));
  EXPECT_EQ("str:minea=b-7", show(&file, "m"));
  EXPECT_STREQ("1", file.lookupMacro("FROM_FILE", false));
  EXPECT_EQ(nullptr, file.lookupMacro("NOPE", true));
  EXPECT_EQ("w: macro not defined(NOPE) ...\n", messages.joined());
  // A file that is not there: false, no message.
  messages.clear();
  ConfigFile missing("m", nullptr, false);
  EXPECT_FALSE(missing.parseFile((tree.path() + "/none.cfg").c_str()));
  EXPECT_TRUE(missing.hadErrors());
  EXPECT_EQ("", messages.joined());
}

TEST_F(ConfigFileTest, ReaderErrorsFailTheParse) {
  ConfigFile file("test", nullptr, false);
  MessageCapture messages;
  EXPECT_FALSE(parse(file, "a = 1\n%include \"missing.cfg\"\nb = 2\n"));
  EXPECT_TRUE(file.hadErrors());
  EXPECT_EQ("int32:1", show(&file, "a"));
  EXPECT_EQ("(none)", show(&file, "b"));
}

TEST_F(ConfigFileTest, NestedLayoutByteForByte) {
  ConfigFile file("test", nullptr, false);
  file.setInt32("x", 1);
  ConfigNode *a = file.addChild("a");
  a->setStr("s", "q\"$HOME\n");
  a->addChild("b")->setInt32("n", 2);
  ConfigNode *odd = file.addChild("odd name");
  odd->setInt64("big", 0x123456789);
  odd->setStr("nul", nullptr);
  odd->setStrList("l", "p");
  odd->appendStrList("l", "q");
  odd->setInt32List("i", -1);
  odd->appendInt32List("i", -2);
  EXPECT_EQ("x = 1\n"
            "a {\n"
            "    s = \"q\\\"\\$HOME\\n\"\n"
            "    b {\n"
            "        n = 2\n"
            "    }\n"
            "}\n"
            "\"odd name\" {\n"
            "    big = 0x123456789\n"
            "    nul = \"\"\n"
            "    l = { \"p\", \"q\" }\n"
            "    i = { -1, 4294967294 }\n"
            "}\n",
            written(file));
}

TEST_F(ConfigFileTest, FlatLayout) {
  ConfigFile file("test", nullptr, false);
  file.setRawMode(true);
  file.setInt32("x", 1);
  ConfigNode *a = file.addChild("a");
  a->setStr("s", "v\"w");
  a->setStrList("l", "p");
  a->addChild("b")->setInt64("n", -1);
  EXPECT_EQ("x=1\na.s=\"v\\\"w\"\na.l=...\na.b.n=0xffffffffffffffff\n", written(file));
  // Raw mode reads any value as its text.
  ConfigFile raw("raw", nullptr, false);
  raw.setRawMode(true);
  ASSERT_TRUE(parse(raw, "v = 12\nw = {\n"));
  EXPECT_EQ("str:12", show(&raw, "v"));
  EXPECT_EQ("str:{", show(&raw, "w"));
}

TEST_F(ConfigFileTest, WriteFailureIsReported) {
  ConfigFile file("test", nullptr, false);
  file.setStr("s", std::string(100000, 'x').c_str());
  MessageCapture messages;
  EXPECT_FALSE(file.writeFile("/dev/full"));
  EXPECT_EQ("e: failed when writing /dev/full\n", messages.joined());
  EXPECT_FALSE(file.writeFile((tree.path() + "/no/such/dir/f.cfg").c_str()));
}

TEST_F(ConfigFileTest, HooksFilterIncludesAndCountWrittenNodes) {
  static int written_nodes = 0;
  auto *callbacks = new ut_pp_callbacks(
      nullptr, nullptr, nullptr, nullptr, nullptr,
      [](void *, const char *, const char *path, int) { return strstr(path, "refused") == nullptr; }, nullptr,
      [](void *) { ++written_nodes; });
  ConfigFile file("hooks", callbacks, true);
  tree.file("refused.cfg", "r = 1\n");
  tree.file("taken.cfg", "t = 1\n");
  EXPECT_TRUE(file.parseFile((tree.path() + "/refused.cfg").c_str()));
  EXPECT_TRUE(parse(file, "%include \"refused.cfg\"\n%include \"taken.cfg\"\na { b { } }\n"));
  EXPECT_EQ("(none)", show(&file, "r"));
  EXPECT_EQ("int32:1", show(&file, "t"));
  EXPECT_EQ(2, file.filesRead()->count);
  written_nodes = 0;
  written(file);
  EXPECT_EQ(3, written_nodes);
}

// Random trees written nested read back equal.
void fill_random(ConfigNode *node, std::mt19937 &random, int depth, int &serial) {
  static const char *const kPieces[] = {"a",    "b c", "q\"", "$HOME", "${X}", "\xc3\xa9",
                                        "\x01", "\t",  "\\",  "_9",    "#"};
  auto text = [&]() {
    std::string s;
    for (int n = random() % 4; n >= 0; --n)
      s += kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
    return s;
  };
  int attrs = random() % 5;
  for (int i = 0; i < attrs; ++i) {
    std::string name = text() + std::to_string(serial++);
    switch (random() % 5) {
      case 0:
        node->setStr(name.c_str(), text().c_str());
        break;
      case 1:
        node->setInt32(name.c_str(), static_cast<int32_t>(random()));
        break;
      case 2:
        node->setInt64(name.c_str(), (static_cast<int64_t>(random()) << 32) | 0x80000000u);
        break;
      case 3:
        node->setStrList(name.c_str(), text().c_str());
        node->appendStrList(name.c_str(), text().c_str());
        break;
      default:
        node->setInt32List(name.c_str(), static_cast<int32_t>(random()));
        node->appendInt32List(name.c_str(), -static_cast<int32_t>(random() % 1000));
        break;
    }
  }
  if (depth > 0)
    for (int n = random() % 3; n > 0; --n)
      fill_random(node->addChild((text() + std::to_string(serial++)).c_str()), random, depth - 1, serial);
}

std::string dump(const ConfigNode *node) {
  std::string out = std::string("[") + node->name() + "]";
  for (ConfigAttr *attr = node->firstAttribute(); attr; attr = node->nextAttribute(attr))
    out += std::string(attr->name) + "=" + show(node, attr->name) + ";";
  for (ConfigNode *child = node->firstChild(false); child; child = child->nextSibling(false))
    out += "{" + dump(child) + "}";
  return out;
}

TEST_F(ConfigFileTest, NestedWriterRoundTrip) {
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round) {
    ConfigFile original("o", nullptr, false);
    int serial = 0;
    fill_random(&original, random, 3, serial);
    std::string text = written(original);
    ConfigFile back("b", nullptr, false);
    back.setIntLists(true);
    back.define("X", "expanded");
    MessageCapture messages;
    ASSERT_TRUE(parse(back, text)) << text << messages.joined();
    ASSERT_EQ(dump(&original), dump(&back)) << text;
  }
}

}  // namespace
