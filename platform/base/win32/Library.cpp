#include "platform/base/Library.h"

#include <windows.h>

#include "platform/base/win32/Utf16.h"

namespace platform {

SharedLibrary::SharedLibrary(const std::string& name) : handle_(LoadLibraryW(Wide(name).c_str())) {}

SharedLibrary::~SharedLibrary() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

}  // namespace platform
