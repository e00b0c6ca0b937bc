// Reading files: an open file owned by an object, exact reads, and the
// messages of the I/O error exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/SysUtils.h"

namespace platform {

// True when the name is an existing file that is not a directory.
bool FileExists(const std::string& name);

class InputFile {
 public:
  // Opens the file for reading; Opened() tells whether it worked.
  explicit InputFile(const std::string& name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool Opened() const { return file_ != kNoFile; }
  // The reason the open failed, as the I/O error exception words it.
  std::string OpenError() const;
  // Bytes from the read position to the end of the file.
  std::uint64_t Remaining() const;
  // Reads up to `size` bytes; returns how many arrived.
  std::size_t Read(void* buffer, std::size_t size);
  // Reads exactly `size` bytes; false when the file ends first.
  bool ReadExact(void* buffer, std::size_t size) { return Read(buffer, size) == size; }
  // Reads exactly `size` bytes or raises EInOutError("Read beyond end of file").
  void ReadOrRaise(void* buffer, std::size_t size) {
    if (!ReadExact(buffer, size)) throw EInOutError("Read beyond end of file");
  }
  bool Skip(std::uint64_t size);

 private:
  static constexpr std::intptr_t kNoFile = -1;
  // The descriptor, or on Windows the handle (whose invalid value is also -1).
  std::intptr_t file_;
  // Why the open failed: errno, or on Windows the system's error code.
  unsigned long openError_ = 0;
};

}  // namespace platform
