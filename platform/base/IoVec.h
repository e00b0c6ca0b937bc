// One part of a gathered write: the system's iovec, declared on Windows,
// whose own gathered write takes whole pages only.
#pragma once

#ifdef _WIN32
#include <cstddef>
struct iovec {
  void* iov_base;
  std::size_t iov_len;
};
#else
#include <sys/uio.h>
#endif
