#include "capture/PositionedWrite.h"

#include <windows.h>

#include <cerrno>

#include "platform/base/win32/SystemError.h"

namespace capture {

// Windows gathers only whole pages (WriteFileGather): one positioned
// WriteFile per part, in order, stopping where one stops short.
std::int64_t PositionedWrite(const platform::OwnedFile& file, std::uint64_t offset, const iovec* parts, int count) {
  std::int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const auto* data = static_cast<const char*>(parts[i].iov_base);
    std::size_t left = parts[i].iov_len;
    while (left > 0) {
      OVERLAPPED at{};
      const std::uint64_t position = offset + static_cast<std::uint64_t>(total);
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      const DWORD ask = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(file.Get(), data, ask, &written, &at)) {
        if (total > 0) return total;
        platform::SetErrnoFromLastError();
        return -1;
      }
      total += written;
      if (written < ask) return total;
      data += written;
      left -= written;
    }
  }
  return total;
}

bool CutFile(const platform::OwnedFile& file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(file.Get(), FileEndOfFileInfo, &end, sizeof end)) return true;
  platform::SetErrnoFromLastError();
  return false;
}

bool SyncFile(const platform::OwnedFile& file) {
  if (FlushFileBuffers(file.Get())) return true;
  platform::SetErrnoFromLastError();
  return false;
}

bool NoRoomLeft(int error) { return error == ENOSPC; }

}  // namespace capture
