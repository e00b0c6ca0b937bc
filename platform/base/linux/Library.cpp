/*
 * Loads a shared library with its symbols resolved at once and kept out of the global scope; under
 * Lifetime::kProcess, dlclose leaves it in memory.
 */
#include "platform/base/Library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const std::string& name, Lifetime lifetime)
    : handle_(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | (lifetime == Lifetime::kProcess ? RTLD_NODELETE : 0))) {}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace platform
