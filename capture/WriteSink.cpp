#include "capture/WriteSink.h"

#include <unistd.h>

namespace capture {

FileSink::~FileSink() { close(fd_); }

bool FileSink::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileSink::WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) {
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].iov_len;
  const ssize_t written = pwritev(fd_, parts, count, static_cast<off_t>(offset));
  return written >= 0 && static_cast<std::size_t>(written) == total;
}

void FileSink::CutTo(std::uint64_t size) {
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return;
}

}  // namespace capture
