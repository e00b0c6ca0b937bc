/*
 * Reads regular files through a descriptor held in file_, with the errno of a failed open kept for
 * OpenError to put into words. Remaining, Read and Skip share the descriptor's own position, so
 * each goes on where the last one stopped; on a file that is not open they give 0 or false.
 */
#include "platform/base/FileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool FileExists(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

// Opens `name` for reading if it is a regular file: never waits on what is
// not (the open of a FIFO waits for a writer), and refuses it with EINVAL.
int OpenRegularFile(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  int error = 0;
  // Asking the descriptor rather than the name checks the very file that was opened. The last step
  // clears O_NONBLOCK, which was wanted for the open alone.
  if (fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode))
    error = EINVAL;
  else if (fcntl(fd, F_SETFL, 0) != 0)
    error = errno;
  if (error == 0) return fd;
  // close may change errno, so the saved error is stored after it.
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

InputFile::InputFile(const std::string& name) : file_(OpenRegularFile(name)) {
  if (file_ < 0) openError_ = static_cast<unsigned long>(errno);
}

InputFile::~InputFile() {
  if (Opened()) close(static_cast<int>(file_));
}

std::string InputFile::OpenError() const {
  switch (static_cast<int>(openError_)) {
    case ENOENT: return "File not found";
    case EACCES:
    case EPERM: return "File access denied";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EINVAL: return "Not a file";
    default: return std::strerror(static_cast<int>(openError_));
  }
}

std::uint64_t InputFile::Remaining() const {
  struct stat info {};
  if (!Opened() || fstat(static_cast<int>(file_), &info) != 0) return 0;
  const off_t position = lseek(static_cast<int>(file_), 0, SEEK_CUR);
  // A file cut short behind the position counts as finished instead of wrapping round: size 100 at
  // position 30 leaves 70, at position 120 leaves 0.
  return position < 0 || info.st_size < position ? 0 : static_cast<std::uint64_t>(info.st_size - position);
}

std::size_t InputFile::Read(void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (Opened() && done < size) {
    const ssize_t n = read(static_cast<int>(file_), p + done, size - done);
    // A read interrupted by a signal is tried again; end of file and other errors both end the
    // loop, and the caller sees a short count.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool InputFile::Skip(std::uint64_t size) {
  // lseek would go past the end without complaint, hence the check first: with 10 bytes left, a
  // skip of 11 returns false and the position stays.
  return Opened() && Remaining() >= size && lseek(static_cast<int>(file_), static_cast<off_t>(size), SEEK_CUR) >= 0;
}

}  // namespace platform
