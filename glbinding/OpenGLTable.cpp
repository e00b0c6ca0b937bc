/*
 * Defines the OpenGL entries, loads them by name and supplies the platform's pixel-format chooser
 * where the library has none.
 */
#include "glbinding/OpenGLTable.h"

#include "glbinding/EntryTable.h"
#include "platform/base/SysUtils.h"
#include "platform/winapi/PixelFormat.h"

namespace gl {

#define GL_ENTRY(result, name, parameters) Entry<PFN_##name> name;
#include "glbinding/GLEntries.inc"
#undef GL_ENTRY

namespace {
const EntrySlot kSlots[] = {
#define GL_ENTRY(result, name, parameters) {#name, &name},
#include "glbinding/GLEntries.inc"
#undef GL_ENTRY
};
// Never destroyed: at shut-down nothing is unloaded.
EntryTable& table = *new EntryTable(kSlots, "Could not load OpenGL from ");
}  // namespace

void LoadOpenGL(const std::string& libraryName) {
  table.Load(libraryName);
  // Must follow the load, which overwrites every slot. If the load raises, this is skipped and the
  // entry stays null.
  if (!ChoosePixelFormat) ChoosePixelFormat = &::ChoosePixelFormat;
}

void CloseOpenGL() { table.Close(); }

void InitializeGL() {
  // Set before the load and kept even when the library is missing.
  platform::SetFPUControlWord(ProgramControlWord);
#ifdef _WIN32
  LoadQuietly(LoadOpenGL, "opengl32.dll");
#else
  LoadQuietly(LoadOpenGL, "libGL.so.1");
#endif
}

}  // namespace gl
