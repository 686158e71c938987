// The router client's command-line options: "-connect_servicerouter" and the "-sr_" family.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "router/servicerouter_proxy.h"
#include "stp/stp_log.h"
#include "util/ut_launch.h"

namespace {

enum Effect {
  CONNECT_PORT,
  CONNECT_HOST,
  LOG,
  LOG_ROUTER,
  LOG_FULL_MESSAGE,
  LOG_ROUTER_INTERNAL,
  ZONE,
  CLIENT_START_COOKIE,
  SHARED,
  PRIVATE,
  REUSE,
  NEW,
  DEBUG,
  STOP_DEBUG,
  DEBUGGER,
  DEBUGGER_OPTS,
  DEBUG_STARTUP,
  DEBUG_DEBUGGER,
  DEBUG_DEBUGGER_OPTS,
  DIR,
  DEBUG_FORMAT,
};

struct Option {
  const char *name;
  int words;         // the option and its argument
  bool needsFollow;  // counts only when another word follows (options with an argument too)
  Effect effect;
  bool setsPrivate;
};

const Option kOptions[] = {
    {"-connect_servicerouter", 2, true, CONNECT_PORT, false},
    {"-sr_connect_servicerouter_host", 2, true, CONNECT_HOST, false},
    {"-sr_connect_servicerouter_port", 2, true, CONNECT_PORT, false},
    {"-sr_log", 2, true, LOG, false},
    {"-sr_log_router", 2, true, LOG_ROUTER, true},
    {"-sr_log_all", 2, true, LOG_ROUTER, true},
    {"-sr_log_full_message", 1, true, LOG_FULL_MESSAGE, false},
    {"-sr_log_router_internal", 2, true, LOG_ROUTER_INTERNAL, true},
    {"-sr_zone", 2, true, ZONE, false},
    {"-sr_client_start_cookie", 2, true, CLIENT_START_COOKIE, false},
    {"-sr_shared", 1, false, SHARED, false},
    {"-sr_private", 1, false, PRIVATE, false},
    {"-sr_reuse", 1, false, REUSE, false},
    {"-sr_new", 1, false, NEW, false},
    {"-sr_debug", 2, true, DEBUG, true},
    {"-sr_stop_debug", 2, true, STOP_DEBUG, false},
    {"-sr_debugger", 2, true, DEBUGGER, false},
    {"-sr_debugger_opts", 2, true, DEBUGGER_OPTS, false},
    {"-sr_debug_startup", 1, false, DEBUG_STARTUP, false},
    {"-sr_debug_debugger", 2, true, DEBUG_DEBUGGER, false},
    {"-sr_debug_debugger_opts", 2, true, DEBUG_DEBUGGER_OPTS, false},
    {"-sr_dir", 2, true, DIR, false},
    {"-sr_debug_format", 2, true, DEBUG_FORMAT, false},
};

// The option argv[index] is, or null.
const Option *find_option(int argc, char **argv, int index) {
  if (argc <= 0 || !argv || index < 0 || index >= argc || !argv[index])
    return nullptr;
  for (const Option &option : kOptions)
    if (strcmp(argv[index], option.name) == 0)
      return option.needsFollow && index + 1 >= argc ? nullptr : &option;
  return nullptr;
}

// An absolute path: a relative name against the current directory, an absolute one as a full path.
char *absolute(const char *path) {
  return gen_path_is_absolute(path) ? gen_fullpath(path) : gen_path_resolve(gen_getcwd(), path);
}

void split_words(const char *text, StringListRecord *list) {
  proto_free(*list);
  uint32_t n = 1;
  for (const char *p = text; *p; ++p)
    n += gen_isspace(*p) ? 1 : 0;
  list->count = n;
  list->data = gen_new_array<char *>(n);
  const char *start = text;
  for (uint32_t i = 0; i < n; ++i) {
    const char *end = start;
    while (*end && !gen_isspace(*end))
      ++end;
    list->data[i] = gen_strndup(start, static_cast<size_t>(end - start));
    start = *end ? end + 1 : end;
  }
}

}  // namespace

bool isServiceRouterOption(int argc, char **argv, int index, int *words) {
  const Option *option = find_option(argc, argv, index);
  if (option && words)
    *words = option->words;
  return option != nullptr;
}

bool hasServiceRouterConnectOption(int argc, char **argv) {
  for (int i = 0; i + 1 < argc; ++i) {
    const Option *option = find_option(argc, argv, i);
    if (option && (option->effect == CONNECT_PORT || option->effect == CONNECT_HOST))
      return true;
  }
  return false;
}

void ServiceRouter_Proxy::parseOptions(int *argc, char **argv) {
  if (!argc || !argv)
    return;
  int i = 1;
  while (i < *argc) {
    const Option *option = find_option(*argc, argv, i);
    if (!option) {
      ++i;
      continue;
    }
    const char *arg = option->words == 2 ? argv[i + 1] : nullptr;
    if (option->setsPrivate)
      m_privateRouter = true;
    switch (option->effect) {
      case CONNECT_PORT:
        m_launchedByRouter = true;
        m_routerPort = gen_strtoul_checked(arg, nullptr, 0);
        break;
      case CONNECT_HOST:
        m_launchedByRouter = true;
        gen_strassign(&m_routerHost, arg);
        break;
      case LOG:
      case LOG_ROUTER:
        if (m_logOptionSeen) {
          gen_warning("Not legal to specify multiple types of servicerouter logging. Ignoring %s\n",
                      option->name);
          break;
        }
        m_logOptionSeen = true;
        if (option->effect == LOG_ROUTER) {
          char *path = absolute(arg);
          gen_free_fn(m_routerLog);
          m_routerLog = path;
        } else if (strcmp(arg, "-") == 0) {
          setLog(new TimestampedSTPStdErrLog());
        } else {
          char *path = gen_expand_home(arg);
          FILE *file = fopen(path ? path : arg, "wt");
          gen_free_fn(path);
          if (file) {
            if (m_logFile)
              fclose(m_logFile);
            m_logFile = file;
            setLog(new TimestampedSTPFileLog(file, false));
          }
        }
        break;
      case LOG_FULL_MESSAGE:
        m_logFullMessage = true;
        break;
      case LOG_ROUTER_INTERNAL: {
        char *path = absolute(arg);
        gen_free_fn(m_routerInternalLog);
        m_routerInternalLog = path;
        break;
      }
      case ZONE:
        gen_strassign(&m_zoneName, arg);
        break;
      case CLIENT_START_COOKIE:
        m_clientStartCookie = gen_strtoul_checked(arg, nullptr, 0);
        m_clientStartCookieGiven = true;
        break;
      case SHARED:
        m_privateRouter = false;
        break;
      case PRIVATE:
        m_privateRouter = true;
        break;
      case REUSE:
        m_newRouter = false;
        break;
      case NEW:
        m_newRouter = true;
        break;
      case STOP_DEBUG:
        m_stopDebug = true;
        gen_strassign(&m_debugPlugin, arg);
        break;
      case DEBUG:
        gen_strassign(&m_debugPlugin, arg);
        break;
      case DEBUGGER:
        gen_strassign(&m_debugger, arg);
        break;
      case DEBUGGER_OPTS:
        gen_strassign(&m_debuggerOpts, arg);
        break;
      case DEBUG_STARTUP:
        m_debugStartup = true;
        break;
      case DEBUG_DEBUGGER:
        gen_strassign(&m_startupDebugger, arg);
        break;
      case DEBUG_DEBUGGER_OPTS:
        gen_strassign(&m_startupDebuggerOpts, arg);
        break;
      case DIR: {
        char *path = gen_fullpath(arg);
        gen_free_fn(m_routerDir);
        m_routerDir = path;
        break;
      }
      case DEBUG_FORMAT:
        split_words(arg, &m_debugFormat);
        break;
    }
    // "-sr_log_full_message" keeps the word that follows it.
    int taken = option->effect == LOG_FULL_MESSAGE ? 1 : option->words;
    memmove(&argv[i], &argv[i + taken], sizeof(char *) * static_cast<size_t>(*argc - i - taken + 1));
    *argc -= taken;
    argv[*argc] = nullptr;
  }
  checkOptions();
}

bool ServiceRouter_Proxy::checkOptions() {
  bool ok = true;
  auto warn = [&ok](bool applies, const char *text) {
    if (applies) {
      gen_warning("%s", text);
      ok = false;
    }
  };
  warn(m_debugger && !m_debugPlugin, "Must specify -sr_debug for -sr_debugger to have meaning.");
  warn(m_debuggerOpts && !m_debugPlugin, "Must specify -sr_debug for -sr_debugger_opts to have meaning.");
  warn(m_debugStartup && !(m_startupDebugger && m_startupDebuggerOpts),
       "Must specify both -sr_debug_debugger and -sr_debug_debugger_opts when -sr_debug_startup is passed.");
  warn((m_startupDebugger || m_startupDebuggerOpts) && !m_debugStartup,
       "Must specify -sr_debug_startup with -sr_debug_debugger and -sr_debug_debugger_opts.");
  return ok;
}

void ServiceRouter_Proxy::debugStartup() {
  if (m_debugStartup && m_startupDebugger && m_startupDebuggerOpts)
    ut_launch_ide_attach_self(m_startupDebugger, m_startupDebuggerOpts);
}
