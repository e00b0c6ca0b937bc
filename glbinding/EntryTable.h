// Loading and clearing one table of entry points by name.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/base/Library.h"

namespace gl {

// One entry: the name looked up and the function-pointer variable it fills.
struct EntrySlot {
  const char* name;
  void* variable;  // an Entry, which holds one function pointer
};

class EntryTable {
 public:
  EntryTable(std::span<const EntrySlot> slots, const char* failureText) : slots_(slots), failureText_(failureText) {}

  // Clears the table (freeing the earlier library), loads the library and
  // looks every name up; raises Exception(failure text + name) when the
  // library cannot be loaded, leaving the table clear.
  void Load(const std::string& libraryName);
  // Clears every entry and frees the library.
  void Close();

 private:
  std::span<const EntrySlot> slots_;
  const char* failureText_;
  std::unique_ptr<platform::SharedLibrary> library_;
};

// Runs a start-up load, discarding whatever it raises; true when it loaded.
bool LoadQuietly(void (*load)(const std::string&), const std::string& libraryName);

}  // namespace gl
