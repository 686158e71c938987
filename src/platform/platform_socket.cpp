#include "platform/platform_socket.h"

#include <errno.h>
#include <fcntl.h>

namespace {

struct ErrnoRow {
  int errnoValue;
  int wsa;
};

const ErrnoRow kRows[] = {
    {EINTR, 10004},       {EACCES, 10013},       {EFAULT, 10014},       {EINVAL, 10022},
    {EINPROGRESS, 10036}, {EALREADY, 10037},     {EBADF, 10038},        {ENOTSOCK, 10038},
    {EMSGSIZE, 10040},    {EOPNOTSUPP, 10045},   {EADDRINUSE, 10048},   {ENETDOWN, 10050},
    {ENETRESET, 10052},   {ECONNABORTED, 10053}, {ECONNRESET, 10054},   {ENOBUFS, 10055},
    {ENOMEM, 10055},      {ENOTCONN, 10057},     {EPIPE, 10058},        {ESHUTDOWN, 10058},
    {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065}, {EAGAIN, 10035},
};

}  // namespace

int platform_wsa_error(int errnoValue) {
  if (errnoValue == EWOULDBLOCK)
    return PLATFORM_WSAEWOULDBLOCK;
  for (const ErrnoRow &row : kRows)
    if (row.errnoValue == errnoValue)
      return row.wsa;
  return PLATFORM_WSA_UNKNOWN;
}

bool platform_socket_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool platform_socket_cloexec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}
