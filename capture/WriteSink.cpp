#include "capture/WriteSink.h"

#include <cerrno>

#include "capture/FileRelease.h"

namespace capture {

bool FileSink::MakeRoom() { return AwaitReleases(); }

bool FileSink::RoomMadeAfterShortWrite(ssize_t result) {
  return (result >= 0 || errno == ENOSPC || errno == EDQUOT) && MakeRoom();
}

bool FileSink::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd_.Get(), p, size, static_cast<off_t>(offset));
    if (n <= 0) {
      if (RoomMadeAfterShortWrite(n)) continue;
      return false;
    }
    p += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileSink::WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) {
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].iov_len;
  for (;;) {
    const ssize_t written = pwritev(fd_.Get(), parts, count, static_cast<off_t>(offset));
    if (written >= 0 && static_cast<std::size_t>(written) == total) return true;
    if (!RoomMadeAfterShortWrite(written)) return false;
  }
}

void FileSink::CutTo(std::uint64_t size) {
  if (ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0) return;
}

}  // namespace capture
