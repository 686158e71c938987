// The router client's command-line options: what each takes out of argv and sets, the rule
// that an option with an argument needs a following word, the one log option honoured, the
// consistency warnings, and the two tests that leave argv alone.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_dirs.h"
#include "router/servicerouter_proxy.h"
#include "router_client_fixture.h"

namespace {

using Words = std::vector<std::string>;

// The proxy's settings after parsing, as text, for one table of cases.
struct Parsed {
  Words rest;
  Words messages;
  ServiceRouter_Proxy *proxy;
};

class Options : public RouterClientTest {
protected:
  void TearDown() override {
    for (ServiceRouter_Proxy *p : m_proxies)
      p->release();
    RouterClientTest::TearDown();
  }
  Parsed parse(Words words) {
    words.insert(words.begin(), "prog");
    Argv args(words);
    ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
    m_proxies.push_back(proxy);
    captured_messages().clear();
    proxy->parseOptions(&args.argc, args.argv());
    EXPECT_EQ(args.argv()[args.argc], nullptr);
    return {args.rest(), captured_messages(), proxy};
  }

private:
  std::vector<ServiceRouter_Proxy *> m_proxies;
};

TEST_F(Options, EachOptionIsTakenOutWithItsArgument) {
  struct Case {
    Words words;
    Words rest;
    bool launched;
    uint32_t port;
    bool privateRouter;
  } cases[] = {
      {{"a", "-connect_servicerouter", "0x10", "b"}, {"a", "b"}, true, 16, false},
      {{"-sr_connect_servicerouter_port", "12x"}, {}, true, 12, false},
      {{"-sr_connect_servicerouter_host", "h"}, {}, true, 0, false},
      {{"-connect_servicerouter"}, {"-connect_servicerouter"}, false, 0, false},  // the last word
      {{"-sr_debug", "p"}, {}, false, 0, true},
      {{"-sr_stop_debug", "p"}, {}, false, 0, false},
      {{"-sr_private", "-sr_shared"}, {}, false, 0, false},
      {{"-sr_shared", "-sr_private"}, {}, false, 0, true},
      {{"-sr_log_router_internal", "x"}, {}, false, 0, true},
      {{"-SR_NEW", "-sr_newer"}, {"-SR_NEW", "-sr_newer"}, false, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    Parsed p = parse(c.words);
    EXPECT_EQ(p.rest, c.rest);
    EXPECT_EQ(p.proxy->isLaunchedByRouter(), c.launched);
    EXPECT_EQ(p.proxy->getRouterPort(), c.port);
    EXPECT_EQ(p.proxy->isPrivateRouter(), c.privateRouter);
    EXPECT_EQ(p.messages, Words{});
  }
}

TEST_F(Options, ValuesAreKeptAsGivenOrMadeAbsolute) {
  Parsed p =
      parse({"-sr_zone", "lab", "-sr_zone", "lab2", "-sr_dir", "rel", "-sr_connect_servicerouter_host", "h"});
  EXPECT_STREQ(p.proxy->getZoneName(), "lab2");  // a later value replaces an earlier one
  EXPECT_EQ(std::string(p.proxy->getServiceRouterDir()), std::string(gen_getcwd()) + "/rel");
  EXPECT_STREQ(p.proxy->getRouterHost(), "h");
  Parsed logs = parse({"-sr_log_router", "r.log"});
  EXPECT_EQ(std::string(logs.proxy->getRouterLog()), std::string(gen_getcwd()) + "/r.log");
}

TEST_F(Options, OnlyTheFirstLogOptionCounts) {
  std::string file = zoneDir() + ".log";
  Parsed p = parse({"-sr_log", file, "-sr_log_router", "b", "c"});
  EXPECT_EQ(p.rest, Words{"c"});
  EXPECT_EQ(p.messages,
            Words{"warning: Not legal to specify multiple types of servicerouter logging. Ignoring "
                  "-sr_log_router"});
  EXPECT_TRUE(p.proxy->getLog());
  EXPECT_EQ(p.proxy->getRouterLog(), nullptr);
  EXPECT_TRUE(p.proxy->isPrivateRouter());  // the ignored option still asks for a private router
  EXPECT_EQ(access(file.c_str(), F_OK), 0);
  unlink(file.c_str());

  Parsed q = parse({"-sr_log_all", "a", "-sr_log", "-"});
  EXPECT_EQ(q.messages,
            Words{"warning: Not legal to specify multiple types of servicerouter logging. Ignoring -sr_log"});
  EXPECT_EQ(q.proxy->getLog(), nullptr);
}

TEST_F(Options, FullMessageLoggingKeepsTheWordThatFollows) {
  Parsed p = parse({"-sr_log_full_message", "x"});
  EXPECT_EQ(p.rest, Words{"x"});
  EXPECT_TRUE(p.proxy->logsFullMessages());
  Parsed last = parse({"-sr_log_full_message"});
  EXPECT_EQ(last.rest, Words{"-sr_log_full_message"});
  EXPECT_FALSE(last.proxy->logsFullMessages());
}

TEST_F(Options, TheDebugFormatIsSplitAtEachBlank) {
  Parsed p = parse({"-sr_debug_format", "a  b"});
  const StringListRecord &format = p.proxy->getDebugFormat();
  ASSERT_EQ(format.count, 3u);
  EXPECT_STREQ(format.data[0], "a");
  EXPECT_STREQ(format.data[1], "");
  EXPECT_STREQ(format.data[2], "b");
}

TEST_F(Options, InconsistentDebugOptionsAreWarnedAbout) {
  struct Case {
    Words words;
    Words messages;
  } cases[] = {
      {{"-sr_debugger", "d", "-sr_debugger_opts", "o"},
       {"warning: Must specify -sr_debug for -sr_debugger to have meaning.",
        "warning: Must specify -sr_debug for -sr_debugger_opts to have meaning."}},
      {{"-sr_debug_startup"},
       {"warning: Must specify both -sr_debug_debugger and -sr_debug_debugger_opts when -sr_debug_startup is "
        "passed."}},
      {{"-sr_debug_debugger", "d"},
       {"warning: Must specify -sr_debug_startup with -sr_debug_debugger and -sr_debug_debugger_opts."}},
      {{"-sr_debug", "p", "-sr_debugger", "d"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words[0]);
    Parsed p = parse(c.words);
    EXPECT_EQ(p.messages, c.messages);
    EXPECT_EQ(p.proxy->checkOptions(), c.messages.empty());
  }
}

TEST_F(Options, TheTestsLeaveArgvAlone) {
  Argv args({"prog", "-sr_zone", "z", "-sr_new", "-connect_servicerouter"});
  struct Case {
    int index;
    bool is;
    int words;
  } cases[] = {{0, false, 0}, {1, true, 2}, {3, true, 1}, {4, false, 0}, {5, false, 0}, {-1, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    int words = 0;
    EXPECT_EQ(isServiceRouterOption(args.argc, args.argv(), c.index, &words), c.is);
    EXPECT_EQ(words, c.words);
  }
  EXPECT_FALSE(isServiceRouterOption(0, args.argv(), 1, nullptr));
  EXPECT_FALSE(isServiceRouterOption(3, nullptr, 1, nullptr));
  EXPECT_FALSE(hasServiceRouterConnectOption(args.argc, args.argv()));  // the last word is not looked at
  Argv connect({"prog", "-sr_connect_servicerouter_port", "5"});
  EXPECT_TRUE(hasServiceRouterConnectOption(connect.argc, connect.argv()));
  EXPECT_EQ(args.rest(), (Words{"-sr_zone", "z", "-sr_new", "-connect_servicerouter"}));
}

TEST_F(Options, ACreatedGlobalProxyReadsTheOptionsOnce) {
  ServiceRouter_Proxy *saved = globalServiceRouterProxy;
  globalServiceRouterProxy = nullptr;
  Argv first({"prog", "-sr_zone", "one"});
  EXPECT_TRUE(
      createGlobalServiceRouterProxy(true, &first.argc, first.argv(), "q", false, nullptr, false, false));
  Argv second({"prog", "-sr_zone", "two"});
  EXPECT_TRUE(
      createGlobalServiceRouterProxy(true, &second.argc, second.argv(), "q", false, nullptr, false, false));
  EXPECT_STREQ(globalServiceRouterProxy->getZoneName(), "one");
  EXPECT_EQ(second.rest(), (Words{"-sr_zone", "two"}));
  globalServiceRouterProxy->release();
  EXPECT_EQ(globalServiceRouterProxy, nullptr);
  globalServiceRouterProxy = saved;
}

}  // namespace
