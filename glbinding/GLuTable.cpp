/*
 * Defines the GLU entries and fills them by name at start-up; if loading fails they stay null and
 * calls do nothing.
 */
#include "glbinding/GLuTable.h"

#include "glbinding/EntryTable.h"

namespace gl {

#define GLU_ENTRY(result, name, parameters) Entry<PFN_##name> name;
#include "glbinding/GLuEntries.inc"
#undef GLU_ENTRY

namespace {
// Expands the same list again, so each entry's name is also the symbol looked up for it.
const EntrySlot kSlots[] = {
#define GLU_ENTRY(result, name, parameters) {#name, &name},
#include "glbinding/GLuEntries.inc"
#undef GLU_ENTRY
};
// Never destroyed: at shut-down nothing is unloaded.
EntryTable& table = *new EntryTable(kSlots, "Could not load GLu from ");
}  // namespace

void LoadGLu(const std::string& libraryName) { table.Load(libraryName); }

void CloseGLu() { table.Close(); }

void InitializeGLu() {
#ifdef _WIN32
  LoadQuietly(LoadGLu, "glu32.dll");
#else
  LoadQuietly(LoadGLu, "libGLU.so.1");
#endif
}

}  // namespace gl
