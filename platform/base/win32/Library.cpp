/*
 * Loads a DLL by its UTF-8 name and finds its exports. A failed load leaves the handle null, and
 * then Symbol returns null and nothing is freed.
 */
#include "platform/base/Library.h"

#include <windows.h>

#include "platform/base/win32/Utf16.h"

namespace platform {

SharedLibrary::SharedLibrary(const std::string& name, Lifetime lifetime) : handle_(LoadLibraryW(Wide(name).c_str())) {
  // A pinned module stays until the process ends, whatever frees it.
  HMODULE pinned = nullptr;
  // FROM_ADDRESS makes the name argument an address inside the module; the handle is the module's
  // base address, so it serves.
  if (handle_ && lifetime == Lifetime::kProcess)
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(handle_), &pinned);
}

SharedLibrary::~SharedLibrary() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

}  // namespace platform
