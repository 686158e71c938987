// UTChannel: the parent's end of a pipe to a child process, and the making of pipe pairs.
//
// A channel wraps one descriptor (its "handle" is the same descriptor). It closes it on deletion
// unless noClose is set. A failed or ended read or write marks the channel closed for good; later
// operations then fail at once. Writes never raise SIGPIPE in this process.
#pragma once
#include <stddef.h>

class UTChannel {
public:
  UTChannel(int fd, bool noClose);
  ~UTChannel();
  UTChannel(const UTChannel &) = delete;
  UTChannel &operator=(const UTChannel &) = delete;

  // Reads at most size - 1 bytes and NUL-terminates them; false (closed) on an error or at the end.
  // A channel in non-blocking mode with nothing to read gives true with a count of 0.
  bool read(size_t *count, void *buffer, size_t size);
  // Writes what the pipe takes now (all, in blocking mode); false (closed) on an error, a reader
  // that has gone included. A non-blocking channel that is full gives true with a count of 0.
  bool write(size_t *count, const void *bytes, size_t n);
  // True when bytes wait, at the end of the stream, or when that cannot be told.
  bool hasData() const;
  // Non-blocking mode for the parent's writes and reads.
  bool setNonBlocking(bool on);

  bool isOpen() const { return m_isOpen; }
  void markClosed() { m_isOpen = false; }
  void setNoClose(bool noClose) { m_noClose = noClose; }
  int getFd() const { return m_fd; }
  int getHandle() const { return m_fd; }
  // Closes the descriptor now (unless noClose) and marks the channel closed.
  void close();

private:
  int m_fd;
  bool m_noClose;
  bool m_isOpen;
};

// A pipe whose ends are both close-on-exec (a child gets an end only as a standard handle): 0 with
// *write_end and *read_end set, or -1 with both -1.
int ut_make_pipe_pair(int *write_end, int *read_end);
