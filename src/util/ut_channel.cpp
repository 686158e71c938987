// Pipe channels to child processes.
#include "util/ut_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/platform_children.h"

UTChannel::UTChannel(int fd, bool noClose) : m_fd(fd), m_noClose(noClose), m_isOpen(true) {}

UTChannel::~UTChannel() {
  if (!m_noClose && m_fd >= 0)
    ::close(m_fd);
}

void UTChannel::close() {
  if (!m_noClose && m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
  m_isOpen = false;
}

bool UTChannel::read(size_t *count, void *buffer, size_t size) {
  if (count)
    *count = 0;
  if (!m_isOpen || m_fd < 0 || size == 0)
    return false;
  ssize_t got;
  do {
    got = ::read(m_fd, buffer, size - 1);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    static_cast<char *>(buffer)[0] = '\0';
    return true;
  }
  if (got <= 0) {
    m_isOpen = false;
    return false;
  }
  static_cast<char *>(buffer)[got] = '\0';
  if (count)
    *count = static_cast<size_t>(got);
  return true;
}

bool UTChannel::write(size_t *count, const void *bytes, size_t n) {
  if (count)
    *count = 0;
  if (!m_isOpen || m_fd < 0)
    return false;
  ssize_t put;
  do {
    put = platform_write_nosignal(m_fd, bytes, n);
  } while (put < 0 && errno == EINTR);
  if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    return true;
  if (put < 0) {
    m_isOpen = false;
    return false;
  }
  if (count)
    *count = static_cast<size_t>(put);
  return true;
}

bool UTChannel::hasData() const {
  struct pollfd entry = {m_fd, POLLIN, 0};
  int ready = poll(&entry, 1, 0);
  return ready != 0;
}

bool UTChannel::setNonBlocking(bool on) {
  int flags = fcntl(m_fd, F_GETFL);
  if (flags < 0)
    return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(m_fd, F_SETFL, flags) == 0;
}

int ut_make_pipe_pair(int *write_end, int *read_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *write_end = *read_end = -1;
    return -1;
  }
  *read_end = ends[0];
  *write_end = ends[1];
  return 0;
}
