#include "glbinding/GlutTable.h"

#include "glbinding/EntryTable.h"

namespace gl {

#define GLUT_ENTRY(result, name, parameters) Entry<PFN_##name> name;
#include "glbinding/GlutEntries.inc"
#undef GLUT_ENTRY

namespace {
const EntrySlot kSlots[] = {
#define GLUT_ENTRY(result, name, parameters) {#name, &name},
#include "glbinding/GlutEntries.inc"
#undef GLUT_ENTRY
};
// Never destroyed: at shut-down nothing is unloaded.
EntryTable& table = *new EntryTable(kSlots, "Could not load Glut from ");
}  // namespace

void LoadGlut(const std::string& libraryName) { table.Load(libraryName); }

void CloseGlut() { table.Close(); }

void InitializeGlut() {
#ifdef _WIN32
  // freeglut's name, then the original GLUT's (64-bit builds keep it).
  if (!LoadQuietly(LoadGlut, "freeglut.dll")) LoadQuietly(LoadGlut, "glut32.dll");
#else
  if (!LoadQuietly(LoadGlut, "libglut.so.3")) LoadQuietly(LoadGlut, "libglut.so.3.12");
#endif
}

}  // namespace gl
