// Socket helpers of the POSIX layer: errno values mapped to the Windows Sockets error numbers
// that the STP transport's messages are keyed by, and descriptor flags.
#pragma once

enum : int {
  PLATFORM_WSAEWOULDBLOCK = 10035,
  PLATFORM_WSAEADDRINUSE = 10048,
  PLATFORM_WSAECONNREFUSED = 10061,
  PLATFORM_WSAENOTCONN = 10057,
  PLATFORM_WSA_UNKNOWN = 10000,  // an errno value without a Windows Sockets number
};

// The Windows Sockets number of an errno value (EAGAIN and EWOULDBLOCK give 10035).
int platform_wsa_error(int errnoValue);
// Non-blocking and close-on-exec; false when a flag could not be set.
bool platform_socket_nonblocking(int fd);
bool platform_socket_cloexec(int fd);
