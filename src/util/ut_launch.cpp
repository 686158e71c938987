// IDE attach, web browser and desktop opening.
#include "util/ut_launch.h"

#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_fileops.h"
#include "general/gen_format.h"
#include "general/gen_installdir.h"
#include "general/gen_path.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "util/ut_argv.h"
#include "util/ut_command.h"

const char *const ut_ide_directory_name = "ide";

namespace {

// Ends in -P because the process id is appended as the next argument.
const char kDefaultIdeArguments[] = "-sr_private -nosplash -P";
const char kNoBrowser[] = "Error: Could not find the default HTML browser (set BROWSER or install xdg-open).";

// Starts argv and lets it run on: the command is deleted at once without killing the child.
bool start_detached(std::vector<std::string> &items, int *pid) {
  // These pointers refer into the strings of items, so items must stay unchanged until the command
  // has started.
  std::vector<char *> argv;
  for (std::string &item : items)
    argv.push_back(&item[0]);
  argv.push_back(nullptr);
  UTCommand command(argv.data(), -1);
  command.setKillOnDestroy(false);
  if (!command.start())
    return false;
  if (pid)
    *pid = command.getPid();
  return true;
}

// Copies the split words into strings, so the argument vector can be freed before returning.
std::vector<std::string> words_of(const char *text) {
  std::vector<std::string> words;
  int count = 0;
  char **argv = ut_split_command_line(text, &count, false, true);
  for (int i = 0; i < count; ++i)
    words.emplace_back(argv[i]);
  ut_free_argv(argv);
  return words;
}

// Looks beside the installation directory: /opt/app/core leads to /opt/app/ide/talvo. Without a
// parent, the installation directory itself is the base. The caller frees the result, which is
// null when no installation directory is known.
char *default_ide_program(void) {
  const char *install = gen_getinstalldir(4);
  if (!install)
    return nullptr;
  char *parent = gen_dirname(install);
  char *program = gen_path_resolve_join(parent ? parent : install, ut_ide_directory_name, "talvo");
  gen_free_fn(parent);
  return program;
}

// Busy for a while with calls the compiler must keep, so that a debugger can attach meanwhile.
void spin_for_attach(void) {
  for (uint32_t i = 0; i < 0x8FFFFFFFu; ++i)
    __asm__ volatile("" ::: "memory");
}

}  // namespace

// The IDE is started first because its process id is needed for the trace permission. For another
// process the work ends there; for this one the call blocks while the debugger gets time to
// attach.
bool ut_launch_ide_attach(int pid, const char *program, const char *arguments) {
  char *owned = program ? gen_strdup(program) : default_ide_program();
  if (!owned || gen_is_directory(owned) == 1) {
    gen_free_fn(owned);
    return false;
  }
  std::vector<std::string> items = {owned};
  gen_free_fn(owned);
  for (std::string &word : words_of(arguments ? arguments : kDefaultIdeArguments))
    items.push_back(word);
  items.push_back(std::to_string(pid));
  int ide = 0;
  if (!start_detached(items, &ide))
    return false;
  if (pid != gen_getpid())
    return true;
  // Where the kernel restricts tracing to ancestors, this names the IDE process as an allowed
  // tracer. The result is ignored, so a kernel without this option does not make the launch fail.
  prctl(PR_SET_PTRACER, static_cast<unsigned long>(ide), 0, 0, 0);
  gen_sleep(1);
  spin_for_attach();
  return true;
}

bool ut_launch_ide_attach_self(const char *program, const char *arguments) {
  return ut_launch_ide_attach(gen_getpid(), program, arguments);
}

char *ut_get_browser_command(int, char **error) {
  // Cleared first, so a caller that passes error can free or test it after success too.
  if (error)
    *error = nullptr;
  if (const char *browser = gen_getenv_nonempty("BROWSER"))
    return gen_strdup(browser);
  if (char *opener = gen_find_executable("xdg-open", false, true))
    return opener;
  if (error)
    *error = gen_strdup(kNoBrowser);
  return nullptr;
}

// Only the first %1 is replaced: "viewer %1 -n" with URL u gives "viewer u -n", and plain "viewer"
// gives "viewer u". Nothing is quoted, so the result is a text and not a safe source of separate
// arguments.
char *ut_browser_command_for(const char *url, char **error, int ignored) {
  char *command = ut_get_browser_command(ignored, error);
  if (!command)
    return nullptr;
  std::string line = command;
  gen_free_fn(command);
  size_t mark = line.find("%1");
  if (mark != std::string::npos)
    line.replace(mark, 2, url ? url : "");
  else if (url && *url)
    line += std::string(" ") + url;
  return gen_strndup(line.data(), line.size());
}

bool ut_open_url_in_browser(const char *url, char **error, int ignored) {
  char *command = ut_get_browser_command(ignored, error);
  if (!command)
    return false;
  // Split before the URL is inserted, so blanks or quotes in the URL cannot break it into several
  // arguments.
  std::vector<std::string> items = words_of(command);
  gen_free_fn(command);
  bool placed = false;
  for (std::string &item : items) {
    size_t mark = item.find("%1");
    // Once placed, later words keep their %1. A null URL turns a lone %1 into an empty argument,
    // which is still passed.
    if (mark != std::string::npos && !placed) {
      item.replace(mark, 2, url ? url : "");
      placed = true;
    }
  }
  // Without a marker the URL becomes the last argument; a null or empty one starts the browser
  // with no URL.
  if (!placed && url && *url)
    items.push_back(url);
  return !items.empty() && start_detached(items, nullptr);
}

bool ut_shell_open(const char *path, int, int) {
  // A std::string cannot be built from null, so this check must come before the list is made.
  if (!path)
    return false;
  std::vector<std::string> items = {"xdg-open", path};
  return start_detached(items, nullptr);
}
