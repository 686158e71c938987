// UTCommand: a child process with collected output, driven by poll(2).
#include "util/ut_command.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <utility>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "platform/platform_children.h"
#include "platform/platform_time.h"
#include "util/ut_argv.h"
#include "util/ut_bytebuffer.h"
#include "util/ut_channel.h"
#include "util/ut_list.h"
#include "util/ut_process.h"
#include "util/ut_spawn.h"
#include "util/ut_string.h"
#include "util/ut_time.h"

namespace {

const size_t kReadPiece = 8192;
// Without a pidfd the end of the child is looked for at least this often.
const int kProcessCheckMs = 50;

void check(bool condition, const char *expression, int line) {
  gen_assert_fail(condition, expression, "ut_system", line, 0);
}

int remaining_ms(uint32_t start, int timeout) {
  int left = timeout - static_cast<int>(platform_tick_ms() - start);
  return left < 0 ? 0 : left;
}

}  // namespace

UTCommand::UTCommand(const char *commandLine) { setCommandLine(commandLine); }

UTCommand::UTCommand(char *const *argv, int n) {
  check(argv != nullptr, "argv != NULL", __LINE__);
  setArgv(argv, n);
}

UTCommand::~UTCommand() {
  if (m_executing && m_killOnDestroy)
    kill();
  if (m_executing && m_waitOnDestroy)
    wait(-1);
  // A child that still runs is left to the process table, which reaps it once it has ended.
  if (m_pid > 0)
    platform_child_release(m_pid);
  if (m_pidfd >= 0)
    close(m_pidfd);
  gen_free_fn(m_readBlock);
  ut_free_argv(m_argv);
  gen_free_fn(m_directory);
  delete m_stdoutBuffer;
  delete m_stderrBuffer;
  check(m_stderr == nullptr || m_stderr != m_stdout, "_stderr_handle != _stdout_handle", __LINE__);
  delete m_stdin;
  delete m_stdout;
  delete m_stderr;
  delete m_envNames;
  delete m_envValues;
}

void UTCommand::setCommandLine(const char *commandLine) {
  if (!commandLine)
    return;
  ut_free_argv(m_argv);
  m_argv = ut_split_command_line(commandLine, &m_argc, false, false);
  if (!m_argv)
    m_argc = -1;
}

void UTCommand::setArgv(char *const *argv, int n) {
  if (!argv)
    return;
  ut_free_argv(m_argv);
  m_argv = ut_dup_argv(argv, n);
  for (m_argc = 0; m_argv[m_argc]; ++m_argc) {
  }
}

void UTCommand::appendArg(const char *arg) { insertArg(m_argc < 0 ? 0 : m_argc, arg); }

void UTCommand::insertArg(int position, const char *arg) {
  if (!arg)
    return;
  if (m_argc < 0)
    m_argc = 0;
  ut_argv_insert(&m_argv, &m_argc, position, arg);
}

void UTCommand::replaceArg(int position, const char *arg) {
  if (!arg || position < 0 || position >= m_argc)
    return;
  gen_free_fn(m_argv[position]);
  m_argv[position] = gen_strdup(arg);
}

char **UTCommand::getArgv(int *argc) const {
  if (argc)
    *argc = m_argc;
  return m_argv;
}

const char *UTCommand::program() const { return m_argv ? m_argv[0] : nullptr; }

void UTCommand::setDirectory(const char *directory) { gen_strassign(&m_directory, directory); }

void UTCommand::setCollectStdout(bool flag) {
  m_collectStdout = flag;
  if (flag && !m_stdoutBuffer)
    m_stdoutBuffer = new UTByteBuffer();
  if (!flag) {
    delete m_stdoutBuffer;
    m_stdoutBuffer = nullptr;
  }
}

void UTCommand::setCollectStderr(bool flag) {
  m_collectStderr = flag;
  if (flag) {
    m_mergeStderr = false;
    if (!m_stderrBuffer)
      m_stderrBuffer = new UTByteBuffer();
  } else {
    delete m_stderrBuffer;
    m_stderrBuffer = nullptr;
  }
}

void UTCommand::setMergeStderr(bool flag) {
  m_mergeStderr = flag;
  if (flag)
    setCollectStderr(false);
}

void UTCommand::setEnv(const char *name, const char *value) {
  if (!m_envNames) {
    m_envNames = new UTStringList();
    m_envValues = new UTStringList();
  }
  m_envNames->append(name);
  m_envValues->append(value ? value : "");
}

// The program's directory joined to "LD_LIBRARY_PATH" of the child (an empty value counts as unset,
// so that no empty element names the working directory).
void UTCommand::addLibraryPath() {
  const char *program = m_argv[0];
  if (m_dashArgv0 && program[0] == '-')
    ++program;
  char *full =
      gen_path_is_absolute(program) ? gen_strdup(program) : gen_find_executable(program, false, true);
  char *dir = gen_dirname(full);
  gen_free_fn(full);
  if (!dir)
    return;
  const char *current = gen_getenv_nonempty("LD_LIBRARY_PATH");
  char *value = current ? gen_strcat3(current, ":", dir) : gen_strdup(dir);
  setEnv("LD_LIBRARY_PATH", value);
  gen_free_fn(value);
  gen_free_fn(dir);
}

bool UTCommand::start() {
  if (!m_argv || m_argc < 1 || m_executing || m_pid > 0)
    return false;
  if (m_addProgramDirToLibraryPath)
    addLibraryPath();
  bool savedQuote = gen_set_quote_ampersand(!m_noQuoteAmpersand);
  int pid = 0;
  bool started =
      ut_spawn_redirected_ex(m_argv, m_argc, &pid, m_provideStdin ? &m_stdin : nullptr,
                             m_collectStdout ? &m_stdout : nullptr, m_collectStderr ? &m_stderr : nullptr,
                             m_mergeStderr, m_directory, m_dashArgv0, m_envNames, m_envValues);
  gen_set_quote_ampersand(savedQuote);
  if (!started)
    return false;
  m_pid = pid;
  m_executing = true;
  m_waitMask = WAIT_PROCESS | (m_collectStdout ? WAIT_STDOUT : 0) | (m_collectStderr ? WAIT_STDERR : 0);
  m_pidfd = platform_pidfd_open(pid);
  if (m_stdin)
    m_stdin->setNonBlocking(true);
  return true;
}

void UTCommand::readPipe(int bit) {
  UTChannel *channel = bit == WAIT_STDOUT ? m_stdout : m_stderr;
  UTByteBuffer *buffer = bit == WAIT_STDOUT ? m_stdoutBuffer : m_stderrBuffer;
  if (!m_readBlock)
    m_readBlock = static_cast<uint8_t *>(gen_calloc_fn(kReadPiece + 1, 1));
  size_t got = 0;
  if (!channel || !channel->read(&got, m_readBlock, kReadPiece + 1)) {
    m_waitMask &= ~bit;
    if (channel)
      channel->markClosed();
    return;
  }
  if (!got || !buffer)
    return;
  size_t held = buffer->readable();
  size_t room = held < m_collectLimit ? m_collectLimit - held : 0;
  size_t kept = got < room ? got : room;
  m_dropped += got - kept;
  if (kept)
    buffer->appendText(m_readBlock, static_cast<uint32_t>(kept));
}

void UTCommand::noteProcessEnd() {
  int status = -1;
  platform_child_state state = platform_child_poll(m_pid, false, &status);
  if (state == PLATFORM_CHILD_RUNNING)
    return;
  m_waitMask &= ~WAIT_PROCESS;
  m_exitCode = state == PLATFORM_CHILD_ENDED ? platform_exit_code(status) : -1;
  m_haveExitCode = m_exitCode != -1;
}

void UTCommand::finishIfDone() {
  if (m_waitMask != 0 || !m_executing)
    return;
  m_executing = false;
  if (m_pidfd >= 0)
    close(m_pidfd);
  m_pidfd = -1;
  platform_child_release(m_pid);
  m_pid = -1;
}

bool UTCommand::pollOnce(int timeout) {
  if (m_waitMask == 0) {
    finishIfDone();
    return m_executing;
  }
  ++m_pollCounter;
  struct pollfd entries[4];
  int bits[4];
  int n = 0;
  int reads[2] = {WAIT_STDOUT, WAIT_STDERR};
  if (m_pollCounter % 2)  // neither pipe is always served first
    std::swap(reads[0], reads[1]);
  for (int bit : reads) {
    UTChannel *channel = bit == WAIT_STDOUT ? m_stdout : m_stderr;
    if ((m_waitMask & bit) && channel) {
      entries[n] = {channel->getFd(), POLLIN, 0};
      bits[n++] = bit;
    }
  }
  bool watch_process = (m_waitMask & WAIT_PROCESS) != 0;
  if (watch_process && m_pidfd >= 0) {
    entries[n] = {m_pidfd, POLLIN, 0};
    bits[n++] = WAIT_PROCESS;
  }
  if ((m_waitMask & WAIT_STDIN) && m_stdin && m_stdin->isOpen()) {
    entries[n] = {m_stdin->getFd(), POLLOUT, 0};
    bits[n++] = WAIT_STDIN;
  }
  if (watch_process && m_pidfd < 0 && (timeout < 0 || timeout > kProcessCheckMs))
    timeout = kProcessCheckMs;
  int ready = ::poll(entries, static_cast<nfds_t>(n), timeout);
  if (ready < 0 && errno != EINTR) {
    m_waitMask = 0;  // a failed wait ends the waiting
  } else if (ready > 0) {
    for (int i = 0; i < n; ++i) {
      if (!entries[i].revents)
        continue;
      if (bits[i] == WAIT_STDOUT || bits[i] == WAIT_STDERR)
        readPipe(bits[i]);
    }
  }
  // The pidfd, or the table without one; the reads above come first, so output is drained before
  // the end of the child is noticed.
  if (m_waitMask & WAIT_PROCESS)
    noteProcessEnd();
  finishIfDone();
  return m_executing;
}

bool UTCommand::poll(int timeout) { return pollOnce(timeout); }

bool UTCommand::wait(int timeout) {
  if (!m_executing)
    return false;
  if (timeout < 0) {
    while (poll(1000)) {
    }
    return true;
  }
  uint32_t start = platform_tick_ms();
  while (poll(remaining_ms(start, timeout) > 1000 ? 1000 : remaining_ms(start, timeout))) {
    if (remaining_ms(start, timeout) == 0)
      break;
  }
  poll(0);
  return !m_executing;
}

bool UTCommand::kill() {
  if (!m_executing || m_pid <= 0)
    return false;
  return platform_child_signal(m_pid, SIGKILL);
}

int UTCommand::getPid(bool) const { return m_pid; }

int UTCommand::exitStatus() {
  check(!m_executing, "!_is_executing", __LINE__);
  check(m_pid == -1, "_child_pid == -1", __LINE__);
  if (!m_haveExitCode) {
    gen_warning("Unable to get exit status of program");
    return -1;
  }
  return m_exitCode;
}

int UTCommand::exitCode() { return exitStatus(); }

const uint8_t *UTCommand::dataOf(UTByteBuffer *buffer, size_t *length) const {
  if (length)
    *length = buffer ? buffer->readable() : 0;
  return buffer && buffer->data() ? buffer->readPtr() : nullptr;
}

const uint8_t *UTCommand::stdoutData(size_t *length) {
  check(m_collectStdout, "_collect_stdout", __LINE__);
  return dataOf(m_stdoutBuffer, length);
}

const uint8_t *UTCommand::stderrData(size_t *length) {
  check(m_collectStderr, "_collect_stderr", __LINE__);
  return dataOf(m_stderrBuffer, length);
}

char *UTCommand::copyOf(UTByteBuffer *buffer, size_t *length) const {
  if (length)
    *length = 0;
  if (!buffer)
    return nullptr;
  size_t n = 0;
  const uint8_t *data = dataOf(buffer, &n);
  char *copy = static_cast<char *>(gen_calloc_fn(n + 1, 1));
  if (n)
    memcpy(copy, data, n);
  if (length)
    *length = n;
  return copy;
}

char *UTCommand::stdoutCopy(size_t *length) { return copyOf(m_stdoutBuffer, length); }
char *UTCommand::stderrCopy(size_t *length) { return copyOf(m_stderrBuffer, length); }

bool UTCommand::writeStdin(const void *bytes, size_t n) {
  if (!m_stdin)
    return false;
  m_waitMask |= WAIT_STDIN;
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  bool ok = true;
  while (n > 0) {
    size_t put = 0;
    if (!m_stdin->write(&put, p, n)) {
      ok = false;
      break;
    }
    p += put;
    n -= put;
    // The pipe is full: read the child's output meanwhile, so that neither side blocks.
    if (n > 0 && !poll(1000)) {
      ok = false;
      break;
    }
  }
  m_waitMask &= ~WAIT_STDIN;
  return ok;
}

bool UTCommand::writeStdin(const char *text) { return text && writeStdin(text, strlen(text)); }

char *UTCommand::readLine(int timeout, bool fromStderr) {
  UTByteBuffer *buffer = bufferFor(fromStderr);
  if (!buffer)
    return nullptr;
  if (char *line = buffer->readLine(false))
    return line;
  uint32_t start = platform_tick_ms();
  for (;;) {
    int slice = timeout < 0 ? -1 : remaining_ms(start, timeout);
    bool running = poll(slice);
    if (char *line = buffer->readLine(false))
      return line;
    if (!running || timeout == 0 || (timeout > 0 && remaining_ms(start, timeout) == 0))
      break;
  }
  return buffer->readLine(false);
}

char *UTCommand::readLineFinal(int timeout, bool fromStderr) {
  if (char *line = readLine(timeout, fromStderr))
    return line;
  UTByteBuffer *buffer = bufferFor(fromStderr);
  if (!buffer)
    return nullptr;
  poll(timeout);
  poll(0);
  return buffer->readLine(true);
}

void UTCommand::compactOutput() {
  if (m_stdoutBuffer)
    m_stdoutBuffer->compact();
  if (m_stderrBuffer)
    m_stderrBuffer->compact();
}

bool ut_run_and_capture(const char *commandLine, char **stdoutText, char **stderrText, size_t *stdoutLength,
                        size_t *stderrLength, int *exitStatus) {
  UTCommand command(commandLine);
  bool wantOut = stdoutText || stdoutLength;
  bool wantErr = stderrText || stderrLength;
  command.setCollectStdout(wantOut);
  command.setCollectStderr(wantErr);
  if (!command.start() || !command.wait(-1))
    return false;
  if (exitStatus)
    *exitStatus = command.exitStatus();
  size_t outLength = 0, errLength = 0;
  char *out = command.stdoutCopy(&outLength);
  char *err = command.stderrCopy(&errLength);
  if (stdoutText)
    *stdoutText = out;
  else
    gen_free_fn(out);
  if (stderrText)
    *stderrText = err;
  else
    gen_free_fn(err);
  if (stdoutLength)
    *stdoutLength = outLength;
  if (stderrLength)
    *stderrLength = errLength;
  return true;
}

bool ut_run_to_string(UTString &result, const char *commandLine, bool wantStdout, bool wantStderr,
                      bool *stderrNotEmpty, int *exitStatus) {
  char *out = nullptr, *err = nullptr;
  bool ran = ut_run_and_capture(commandLine, wantStdout ? &out : nullptr, wantStderr ? &err : nullptr,
                                nullptr, nullptr, exitStatus);
  result.clear();
  bool errText = err && *err;
  if (stderrNotEmpty)
    *stderrNotEmpty = errText;
  if (errText)
    result = err;
  if (out && *out)
    result.append(out);
  gen_free_fn(out);
  gen_free_fn(err);
  return ran;
}

bool ut_run_argv_to_string(UTString &result, char *const *argv, int limitMs, size_t keep, bool *timedOut,
                           uint64_t *dropped) {
  result.clear();
  *timedOut = false;
  if (dropped)
    *dropped = 0;
  UTCommand command(argv, -1);
  command.setCollectStdout(true);
  command.setCollectStderr(true);
  command.setCollectLimit(keep);
  if (!command.start())
    return false;
  uint32_t start = ut_get_tick_count();
  // Short real slices, so that the limit holds on a clock that tests run fast.
  while (command.poll(50))
    if (limitMs >= 0 && ut_tick_diff(ut_get_tick_count(), start) >= limitMs) {
      *timedOut = true;
      command.kill();
      // A descendant may still hold the pipes open: wait for the child alone.
      command.ignoreOutput();
      command.wait(1000);
      break;
    }
  if (dropped)
    *dropped = command.droppedBytes();
  char *err = command.stderrCopy(nullptr);
  char *out = command.stdoutCopy(nullptr);
  if (*err)
    result = err;
  if (*out)
    result.append(out);
  gen_free_fn(err);
  gen_free_fn(out);
  return !*timedOut;
}
