/*
 * Reads a file through one POSIX descriptor, opened and closed by its object. A failed open keeps
 * its errno for the message, and later reads then give 0 bytes. Reads and skips share the kernel's
 * file offset, so each continues where the last ended.
 */
#include "platform/base/FileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/SysUtils.h"

namespace platform {

bool FileExists(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

InputFile::InputFile(const std::string& name) : fd_(open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) openErrno_ = errno;
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

std::string InputFile::OpenError() const {
  switch (openErrno_) {
    case ENOENT: return "File not found";
    case EACCES:
    case EPERM: return "File access denied";
    case EMFILE:
    case ENFILE: return "Too many open files";
    default: return std::strerror(openErrno_);
  }
}

std::uint64_t InputFile::Remaining() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return 0;
  const off_t position = lseek(fd_, 0, SEEK_CUR);
  // An offset past the end, as after the file shrank, gives 0 instead of wrapping to a huge
  // unsigned count.
  return position < 0 || info.st_size < position ? 0 : static_cast<std::uint64_t>(info.st_size - position);
}

std::size_t InputFile::Read(void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t n = read(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // End of file and errors other than EINTR both end here, so callers see just a short count.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void InputFile::ReadOrRaise(void* buffer, std::size_t size) {
  if (!ReadExact(buffer, size)) throw EInOutError("Read beyond end of file");
}

bool InputFile::Skip(std::uint64_t size) {
  // lseek accepts offsets past the end, hence the check first: with 10 bytes left, Skip(11) fails
  // and moves nothing.
  return fd_ >= 0 && Remaining() >= size && lseek(fd_, static_cast<off_t>(size), SEEK_CUR) >= 0;
}

}  // namespace platform
