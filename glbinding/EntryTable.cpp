/*
 * Fills a table of function pointers from a library and empties it again, keeping the library
 * loaded while entries point into it.
 */
#include "glbinding/EntryTable.h"

#include <cstring>

#include "platform/base/SysUtils.h"

namespace gl {

namespace {
void Store(void* variable, void* address) { std::memcpy(variable, &address, sizeof address); }
}  // namespace

void EntryTable::Load(const std::string& libraryName) {
  // Runs before the load, so a failed load leaves null entries rather than the previous library's
  // addresses.
  Close();
  auto library = std::make_unique<platform::SharedLibrary>(libraryName);
  if (!library->Loaded()) throw Exception(failureText_ + libraryName);
  library_ = std::move(library);
  for (const EntrySlot& slot : slots_) Store(slot.variable, library_->Symbol(slot.name));
}

void EntryTable::Close() {
  // Entries are nulled before the library goes, so none dangles.
  for (const EntrySlot& slot : slots_) Store(slot.variable, nullptr);
  library_.reset();
}

bool LoadQuietly(void (*load)(const std::string&), const std::string& libraryName) {
  try {
    load(libraryName);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace gl
