// Shared-library loading: LoadLibrary/GetProcAddress/FreeLibrary, on dlopen
// (the Windows build: on the system's own).
#pragma once

#include <string>

namespace platform {

// Owns one loaded library (dlopen: RTLD_LOCAL); it is released with the object.
class SharedLibrary {
 public:
  // How long the library's code stays: until the object is released, or
  // until the process ends (for libraries that cannot be unloaded safely,
  // such as GLib's type system, or whose caches must stay reachable).
  enum class Lifetime { kObject, kProcess };
  // Loads the library; Loaded() tells whether it worked.
  explicit SharedLibrary(const std::string& name, Lifetime lifetime = Lifetime::kObject);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_;
};

}  // namespace platform
