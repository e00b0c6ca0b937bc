/*
 * Reads files through a Windows handle kept as an integer in file_, with names converted from
 * UTF-8. Remaining, Read and Skip all work from the handle's file pointer, so each goes on where
 * the last one stopped. A failed open leaves its system error code for OpenError to translate.
 */
#include "platform/base/FileInput.h"

#include <windows.h>

#include <algorithm>

#include "platform/base/win32/Utf16.h"

namespace platform {
namespace {

HANDLE Handle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

bool FileExists(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Sharing all three kinds of access lets other programs write, rename or delete the file while it
// is open here.
InputFile::InputFile(const std::string& name)
    : file_(reinterpret_cast<std::intptr_t>(CreateFileW(Wide(name).c_str(), GENERIC_READ,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
  if (!Opened()) openError_ = GetLastError();
}

InputFile::~InputFile() {
  if (Opened()) CloseHandle(Handle(file_));
}

std::string InputFile::OpenError() const {
  switch (openError_) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "File not found";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return "File access denied";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    default: {
      wchar_t* text = nullptr;
      // With ALLOCATE_BUFFER the system stores the address of its own buffer through this
      // argument, hence the cast; LocalFree releases it. If there is no text for the code, the
      // pointer stays null and the message is empty.
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(openError_), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
      std::wstring message = text ? text : L"";
      LocalFree(text);
      // System messages end in a full stop and a line break, which are cut here.
      while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
      return Utf8(message);
    }
  }
}

std::uint64_t InputFile::Remaining() const {
  LARGE_INTEGER size{}, position{};
  // A move of zero bytes from the current position changes nothing and reports where the pointer
  // is.
  if (!Opened() || !GetFileSizeEx(Handle(file_), &size) ||
      !SetFilePointerEx(Handle(file_), LARGE_INTEGER{}, &position, FILE_CURRENT))
    return 0;
  return size.QuadPart < position.QuadPart ? 0 : static_cast<std::uint64_t>(size.QuadPart - position.QuadPart);
}

std::size_t InputFile::Read(void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (Opened() && done < size) {
    // ReadFile counts in 32 bits, so a large request goes in pieces of at most 1 GiB: 2.5 GiB
    // takes reads of 1, 1 and 0.5.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD n = 0;
    // Success with zero bytes means end of file.
    if (!ReadFile(Handle(file_), p + done, ask, &n, nullptr) || n == 0) break;
    done += n;
  }
  return done;
}

bool InputFile::Skip(std::uint64_t size) {
  LARGE_INTEGER step{};
  step.QuadPart = static_cast<LONGLONG>(size);
  // The file pointer may be set past the end, so the size is checked first.
  return Opened() && Remaining() >= size && SetFilePointerEx(Handle(file_), step, nullptr, FILE_CURRENT);
}

}  // namespace platform
