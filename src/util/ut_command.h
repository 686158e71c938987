// UTCommand: one child process with an optional standard-input pipe, its standard output and error
// collected into byte buffers while it runs, added environment variables, a timed wait and its exit
// status.
//
// The command owns its argument vector, directory, buffers, channels and lists. Output is read in
// 8192-byte pieces inside pollOnce, which waits in one poll(2) over the read pipes, the child's
// pidfd and, while writing, the stdin pipe; the two pipes are served alternately. The child counts as
// ended once it has exited and both pipes are closed. Collected output has CR LF turned into LF;
// bytes written to stdin go unchanged. A command is started once. Time-outs are in milliseconds,
// negative meaning no limit. The exit status of a child that a signal ended is 128 + the signal.
#pragma once
#include <stddef.h>
#include <stdint.h>

class UTByteBuffer;
class UTChannel;
class UTString;
class UTStringList;

class UTCommand {
public:
  // Wait-mask bits: what the I/O loop still waits for.
  enum { WAIT_STDIN = 1, WAIT_STDOUT = 2, WAIT_STDERR = 4, WAIT_PROCESS = 8 };

  // Splits the line with ut_split_command_line (no dash, no escape decoding); null gives no argv.
  explicit UTCommand(const char *commandLine);
  // Copies n items (n -1: up to the null entry).
  UTCommand(char *const *argv, int n);
  // Kills a running child with killOnDestroy, waits with waitOnDestroy; a child still running is
  // reaped later by the process table.
  virtual ~UTCommand();
  UTCommand(const UTCommand &) = delete;
  UTCommand &operator=(const UTCommand &) = delete;

  void setCommandLine(const char *commandLine);
  void setArgv(char *const *argv, int n);
  void appendArg(const char *arg);
  void insertArg(int position, const char *arg);
  void replaceArg(int position, const char *arg);
  char **getArgv(int *argc) const;
  const char *program() const;

  void setKillOnDestroy(bool flag) { m_killOnDestroy = flag; }
  void setWaitOnDestroy(bool flag) { m_waitOnDestroy = flag; }
  void setDashArgv0(bool flag) { m_dashArgv0 = flag; }
  void setProvideStdin(bool flag) { m_provideStdin = flag; }
  void setAddProgramDirToLibraryPath(bool flag) { m_addProgramDirToLibraryPath = flag; }
  void setNoQuoteAmpersand(bool flag) { m_noQuoteAmpersand = flag; }
  void setDirectory(const char *directory);
  // On: an empty buffer for the stream; off: none. Collecting stderr turns merging off.
  void setCollectStdout(bool flag);
  void setCollectStderr(bool flag);
  // The child's stderr into its stdout pipe; turns stderr collection off.
  void setMergeStderr(bool flag);
  void setEnv(const char *name, const char *value);
  // Keeps at most bytes of each collected stream; what comes after is read and counted only.
  void setCollectLimit(size_t bytes) { m_collectLimit = bytes; }
  // Bytes read past the collect limit, both streams together.
  uint64_t droppedBytes() const { return m_dropped; }

  // True when the child runs.
  bool start();
  // One I/O step waiting up to timeout; whether the child still executes afterwards.
  bool pollOnce(int timeout);
  bool poll(int timeout);
  // True once the child has ended; slices of at most 1000 ms.
  bool wait(int timeout);
  // SIGKILL to a running child; false when none runs.
  bool kill();
  bool isExecuting() const { return m_executing; }
  // The child's pid (a process handle is the pid), -1 when there is none.
  int getPid(bool real = false) const;

  // The exit status of an ended child; -1, with the warning "Unable to get exit status of program",
  // when it could not be read.
  int exitStatus();
  int exitCode();

  // The collected bytes not yet read by readLine, in place.
  const uint8_t *stdoutData(size_t *length);
  const uint8_t *stderrData(size_t *length);
  // New NUL-terminated copies; null when the stream is not collected.
  char *stdoutCopy(size_t *length);
  char *stderrCopy(size_t *length);

  // Writes all bytes to the child's stdin, reading its output between pieces; false without a stdin
  // channel, on a failed write or when the child has gone.
  bool writeStdin(const void *bytes, size_t n);
  bool writeStdin(const char *text);

  // The next complete line (new string), waiting up to timeout (0: one step); null when none came.
  char *readLine(int timeout, bool fromStderr);
  char *readStdoutLine(int timeout) { return readLine(timeout, false); }
  char *readStderrLine(int timeout) { return readLine(timeout, true); }
  // The same; when no line is complete, after one more step with the time-out and one without, also
  // an unterminated last line.
  char *readStdoutLineFinal(int timeout) { return readLineFinal(timeout, false); }
  char *readStderrLineFinal(int timeout) { return readLineFinal(timeout, true); }

  UTChannel *getStdinChannel() const { return m_stdin; }
  UTChannel *getStdoutChannel() const { return m_stdout; }
  UTChannel *getStderrChannel() const { return m_stderr; }

  // Only the end of the process is waited for from now on.
  void ignoreOutput() { m_waitMask &= WAIT_PROCESS; }
  // Drops what readLine has consumed from both buffers.
  void compactOutput();
  int waitMask() const { return m_waitMask; }

private:
  char *readLineFinal(int timeout, bool fromStderr);
  void addLibraryPath();
  void readPipe(int bit);
  void noteProcessEnd();
  void finishIfDone();
  UTByteBuffer *bufferFor(bool fromStderr) const { return fromStderr ? m_stderrBuffer : m_stdoutBuffer; }
  const uint8_t *dataOf(UTByteBuffer *buffer, size_t *length) const;
  char *copyOf(UTByteBuffer *buffer, size_t *length) const;

  char **m_argv = nullptr;
  int m_argc = -1;
  bool m_mergeStderr = false;
  char *m_directory = nullptr;
  bool m_killOnDestroy = true;
  bool m_waitOnDestroy = false;
  bool m_dashArgv0 = false;
  bool m_provideStdin = false;
  bool m_collectStdout = false;
  bool m_collectStderr = false;
  bool m_addProgramDirToLibraryPath = false;
  int m_pid = -1;
  bool m_executing = false;
  UTByteBuffer *m_stdoutBuffer = nullptr;
  UTByteBuffer *m_stderrBuffer = nullptr;
  UTChannel *m_stdin = nullptr;
  UTChannel *m_stdout = nullptr;
  UTChannel *m_stderr = nullptr;
  UTStringList *m_envNames = nullptr;
  UTStringList *m_envValues = nullptr;
  int m_waitMask = 0;
  bool m_haveExitCode = false;
  int m_exitCode = -1;
  uint32_t m_pollCounter = 0;
  int m_pidfd = -1;
  uint8_t *m_readBlock = nullptr;  // 8193 bytes, made at the first read
  bool m_noQuoteAmpersand = false;
  size_t m_collectLimit = SIZE_MAX;
  uint64_t m_dropped = 0;
};

// Runs the line to its end collecting the streams asked for (a stream is asked for when its text or
// length pointer is given); true when it ran to its end, with new NUL-terminated copies, their
// lengths and the exit status through the pointers given.
bool ut_run_and_capture(const char *commandLine, char **stdoutText, char **stderrText, size_t *stdoutLength,
                        size_t *stderrLength, int *exitStatus);
// result: the stderr text (when wanted and not empty, which sets *stderrNotEmpty) followed by the
// stdout text (when wanted and not empty); the null string when both are missing.
bool ut_run_to_string(UTString &result, const char *commandLine, bool wantStdout, bool wantStderr,
                      bool *stderrNotEmpty, int *exitStatus);
// Runs argv (argv[0] the program's path; no shell) to its end, at most limitMs of ut_tick_fn's
// clock: past that the child is killed and *timedOut set. result: the stderr text followed by the
// stdout text, at most keep bytes of each; *dropped (when given) counts the bytes not kept. True
// when the child was started and ended within the limit.
bool ut_run_argv_to_string(UTString &result, char *const *argv, int limitMs, size_t keep, bool *timedOut,
                           uint64_t *dropped);
