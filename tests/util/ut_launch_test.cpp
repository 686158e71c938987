// IDE launch, web browser and desktop opening with stand-in programs that record their arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_installdir.h"
#include "platform/platform_children.h"
#include "ut_child_support.h"
#include "util/ut_launch.h"

namespace {

class Launch : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/ut_launch_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    base_ = root_ + "/a b";
    mkdir(base_.c_str(), 0755);
    mkdir((base_ + "/bin").c_str(), 0755);
    mkdir((base_ + "/" + ut_ide_directory_name).c_str(), 0755);
    record_ = root_ + "/args.json";
    // The interpreter itself (PATH may hold a wrapper script that needs PATH), asked before a test
    // narrows PATH.
    FILE *pipe = popen("python3 -c 'import sys; sys.stdout.write(sys.executable)'", "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096] = {};
    ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
    pclose(pipe);
    python_ = buffer;
    gen_installdir_test_reset();
    gen_set_progdir((base_ + "/bin").c_str());
  }
  void TearDown() override {
    gen_installdir_test_reset();
    gen_dirs_reset_caches();
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A program that writes its arguments as JSON into the record file.
  std::string recorder(const std::string &path) {
    std::ofstream out(path);
    out << "#!" << python_ << "\nimport sys, json, os\n"
        << "open('" << record_ << ".tmp', 'w').write(json.dumps(sys.argv[1:], ensure_ascii=False))\n"
        << "os.rename('" << record_ << ".tmp', '" << record_ << "')\n";
    out.close();
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string recorded() {
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(record_);
      if (in) {
        std::stringstream text;
        text << in.rdbuf();
        unlink(record_.c_str());
        platform_child_sweep();
        return text.str();
      }
      usleep(10000);
    }
    return "(nothing recorded)";
  }
  std::string root_, base_, record_, python_;
};

TEST_F(Launch, IdeBesideTheInstallationGetsTheProcessId) {
  recorder(base_ + "/" + ut_ide_directory_name + "/talvo");
  int other = getppid();
  EXPECT_TRUE(ut_launch_ide_attach(other, nullptr, nullptr));
  EXPECT_EQ(recorded(), json_list({"-sr_private", "-nosplash", "-P", std::to_string(other)}));
  std::string own = recorder(root_ + "/my ide");
  EXPECT_TRUE(ut_launch_ide_attach(other, own.c_str(), "-x 'two words'"));
  EXPECT_EQ(recorded(), json_list({"-x", "two words", std::to_string(other)}));
  EXPECT_FALSE(ut_launch_ide_attach(other, root_.c_str(), nullptr));  // a directory
  EXPECT_FALSE(ut_launch_ide_attach(other, (root_ + "/missing").c_str(), nullptr));
}

TEST_F(Launch, BrowserGetsTheUrlAsOneArgument) {
  std::string browser = recorder(root_ + "/browse");
  const char *url = "http://host/p?a=1&b=2 c";
  {
    EnvScope env("BROWSER", (browser + " --open=%1 --new").c_str());
    char *text = ut_browser_command_for(url, nullptr, 0);
    EXPECT_EQ(take(text), browser + " --open=" + url + " --new");
    char *error = reinterpret_cast<char *>(1);
    EXPECT_TRUE(ut_open_url_in_browser(url, &error, 0));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(recorded(), json_list({std::string("--open=") + url, "--new"}));
  }
  {
    EnvScope env("BROWSER", browser.c_str());
    EXPECT_EQ(take(ut_browser_command_for(url, nullptr, 0)), browser + " " + url);
    EXPECT_TRUE(ut_open_url_in_browser(url, nullptr, 0));
    EXPECT_EQ(recorded(), json_list({url}));
  }
  {
    EnvScope env("BROWSER", nullptr);
    EnvScope path("PATH", root_.c_str());
    char *error = nullptr;
    EXPECT_EQ(ut_get_browser_command(0, &error), nullptr);
    EXPECT_NE(take(error).find("browser"), std::string::npos);
    EXPECT_FALSE(ut_open_url_in_browser(url, nullptr, 0));
    recorder(root_ + "/xdg-open");
    EXPECT_TRUE(ut_open_url_in_browser(url, nullptr, 0));
    EXPECT_EQ(recorded(), json_list({url}));
    EXPECT_TRUE(ut_shell_open((root_ + "/a file.txt").c_str(), 0, 0));
    EXPECT_EQ(recorded(), json_list({root_ + "/a file.txt"}));
  }
}

}  // namespace
