#include "capture/PositionedWrite.h"

#include <unistd.h>

#include <cerrno>

namespace capture {

std::int64_t PositionedWrite(const platform::OwnedFile& file, std::uint64_t offset, const iovec* parts, int count) {
  return pwritev(file.Get(), parts, count, static_cast<off_t>(offset));
}

bool CutFile(const platform::OwnedFile& file, std::uint64_t size) {
  return ftruncate(file.Get(), static_cast<off_t>(size)) == 0;
}

// A file system that cannot sync (some FUSE ones) has nothing to make durable.
bool SyncFile(const platform::OwnedFile& file) {
  return fdatasync(file.Get()) == 0 || errno == EINVAL || errno == ENOSYS;
}

bool NoRoomLeft(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace capture
