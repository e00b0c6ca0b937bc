// One entry point of a table: a function pointer that may be null. Calling a
// null entry does nothing and gives a zero result, so a missing library or
// function never crashes the program.
#pragma once

#include <cstddef>
#include <type_traits>

// The calling convention of the functions the tables hold, which the
// system's OpenGL, GLU and GLUT libraries (and its GDI) export: the system's
// own (stdcall) on 32-bit Windows, the only one elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define GL_ENTRY_CALL __stdcall
#else
#define GL_ENTRY_CALL
#endif

namespace gl {

template <typename Pointer>
class Entry;

template <typename Result, typename... Args>
class Entry<Result(GL_ENTRY_CALL*)(Args...)> {
 public:
  using Pointer = Result(GL_ENTRY_CALL*)(Args...);

  constexpr Entry() = default;
  Entry& operator=(Pointer function) {
    function_ = function;
    return *this;
  }

  Result operator()(Args... args) const {
    if (function_) return function_(args...);
    if constexpr (!std::is_void_v<Result>) return Result{};
  }

  explicit operator bool() const { return function_ != nullptr; }
  Pointer Get() const { return function_; }
  friend bool operator==(const Entry& entry, std::nullptr_t) { return entry.function_ == nullptr; }

 private:
  Pointer function_ = nullptr;
};

}  // namespace gl
