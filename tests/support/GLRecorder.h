// Recording functions for the entry-point tables: each call is written to a
// log as "name(arg, arg, ...)", so tests can check which GL calls a unit
// makes, in which order and with which arguments, without a GL context.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "glbinding/GLuTable.h"
#include "glbinding/OpenGLTable.h"

namespace testing_support {

std::vector<std::string>& CallLog();

// Stands for a non-null pointer argument in an expected call.
struct AnyPointer {};
inline constexpr AnyPointer ptr{};

template <typename T>
std::string FormatArgument(T value) {
  char text[64];
  if constexpr (std::is_same_v<T, AnyPointer>) {
    return "ptr";
  } else if constexpr (std::is_same_v<T, float>) {
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, double>) {
    std::snprintf(text, sizeof text, "%.17g", value);
  } else if constexpr (std::is_pointer_v<T>) {
    return value ? "ptr" : "null";
  } else {
    return std::to_string(+value);
  }
  return text;
}

// One call as the recorders log it: Call("glEnable", GL_DEPTH_TEST) is
// "glEnable(2929)".
template <typename... Args>
std::string Call(const char* name, Args... args) {
  std::string call = std::string(name) + "(";
  const char* separator = "";
  ((call += separator + FormatArgument(args), separator = ", "), ...);
  (void)separator;
  return call + ")";
}

template <std::size_t N>
struct EntryName {
  constexpr EntryName(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  char text[N];
};

template <EntryName Name, typename Pointer>
struct Recorder;

template <EntryName Name, typename Result, typename... Args>
struct Recorder<Name, Result (*)(Args...)> {
  static Result Call(Args... args) {
    CallLog().push_back(::testing_support::Call(Name.text, args...));
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
};

// Puts a recorder into one entry.
#define RECORD_ENTRY(name) ::gl::name = &::testing_support::Recorder<#name, ::gl::PFN_##name>::Call

// The bytes the last recorded upload (glTexImage2D or gluBuild2DMipmaps)
// reads from its pixels, under the unpack alignment that the recorded
// glPixelStorei calls left.
std::size_t TexImageBytesRead();

// The entries the program calls, recorded for the life of the object and
// restored afterwards; the log starts empty.
class GLRecording {
 public:
  GLRecording();
  ~GLRecording();
  GLRecording(const GLRecording&) = delete;
  GLRecording& operator=(const GLRecording&) = delete;

 private:
#define SAVED_ENTRY(name) ::gl::PFN_##name saved_##name;
#include "tests/support/RecordedEntries.inc"
#undef SAVED_ENTRY
};

}  // namespace testing_support
