// The entry-point tables: binding by name, failures, the chooser fallback,
// reloading, and the floating-point setting of start-up.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>

#include "glbinding/EntryTable.h"
#include "glbinding/GLuTable.h"
#include "glbinding/GlutTable.h"
#include "glbinding/OpenGLTable.h"
#include "glbinding/Startup.h"
#include "platform/base/SysUtils.h"
#include "platform/winapi/PixelFormat.h"
#include "tests/support/MaskedFloatingPoint.h"

namespace {

// Names whose entry is null in the GL table (ChoosePixelFormat aside).
std::vector<std::string> NullGLEntries() {
  std::vector<std::string> missing;
// The included list expands this once per entry, so the check follows the list without a second
// copy of the names. The chooser is left out because it has a fallback of its own.
#define GL_ENTRY(result, name, parameters) \
  if (!gl::name && std::string(#name) != "ChoosePixelFormat") missing.push_back(#name);
#include "glbinding/GLEntries.inc"
#undef GL_ENTRY
  return missing;
}

// Counts every entry in the list, the chooser included, so a table holding only the fallback
// counts 1.
int BoundGLEntries() {
  int bound = 0;
#define GL_ENTRY(result, name, parameters) bound += gl::name ? 1 : 0;
#include "glbinding/GLEntries.inc"
#undef GL_ENTRY
  return bound;
}

// Each entry of a table against what the library itself exports.
template <typename Check>
void ForEachGLuAndGlutEntry(Check check) {
#define GLU_ENTRY(result, name, parameters) check("libGLU.so.1", #name, reinterpret_cast<void*>(gl::name.Get()));
#include "glbinding/GLuEntries.inc"
#undef GLU_ENTRY
#define GLUT_ENTRY(result, name, parameters) check("libglut.so.3.12", #name, reinterpret_cast<void*>(gl::name.Get()));
#include "glbinding/GlutEntries.inc"
#undef GLUT_ENTRY
}

// RTLD_NOLOAD gives a handle only where the library is already loaded. That handle is a reference
// of its own and has to be closed, or this query would itself keep the library resident and spoil
// later checks.
bool LibraryResident(const char* path) {
  void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(Binding, StartUpBindsTheRealLibraries) {
  EXPECT_NO_THROW(gl::InitializeBindingUnits());
  EXPECT_EQ(NullGLEntries(), std::vector<std::string>{});
  EXPECT_EQ(gl::ChoosePixelFormat.Get(), &::ChoosePixelFormat);
  std::string nullNames;
  // An ASSERT in this lambda leaves the lambda only, so the walk goes on to the next entry.
  ForEachGLuAndGlutEntry([&](const char* library, const char* name, void* bound) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << library;
    // An entry may be null, but only where dlsym finds no such name either; those names are
    // collected and reported without failing the test.
    EXPECT_EQ(bound, dlsym(handle, name)) << name;
    if (!bound) nullNames += std::string(" ") + name;
    dlclose(handle);
  });
  RecordProperty("null_entries", nullNames);
  std::printf("entries the libraries leave null:%s\n", nullNames.c_str());
}

TEST(Binding, PartialLibraryBindsJustItsNames) {
  gl::LoadOpenGL(PARTIAL_GL);
  EXPECT_TRUE(gl::glBegin);
  EXPECT_TRUE(gl::glEnd);
  EXPECT_TRUE(gl::glClear);
  // Three names and the platform's chooser; everything else stays null.
  EXPECT_EQ(BoundGLEntries(), 4);
  EXPECT_EQ(gl::ChoosePixelFormat.Get(), &::ChoosePixelFormat);
  gl::CloseOpenGL();
}

TEST(Binding, LibraryChooserWinsOverTheFallback) {
  gl::LoadOpenGL(GL_WITH_CHOOSER);
  ASSERT_TRUE(gl::ChoosePixelFormat);
  EXPECT_NE(gl::ChoosePixelFormat.Get(), &::ChoosePixelFormat);
  // The chooser in this test library answers 42, which shows that the call reaches it through the
  // table.
  EXPECT_EQ(gl::ChoosePixelFormat(nullptr, nullptr), 42);
  gl::CloseOpenGL();
}

TEST(Binding, SecondLoadFreesTheFirstLibrary) {
  gl::LoadOpenGL(PARTIAL_GL);
  ASSERT_TRUE(LibraryResident(PARTIAL_GL));
  gl::LoadOpenGL(GL_WITH_CHOOSER);
  // glBegin was bound by the first library. It must be null now: a pointer left over from the
  // earlier load would lead into unmapped code.
  EXPECT_FALSE(LibraryResident(PARTIAL_GL));
  EXPECT_FALSE(gl::glBegin);
  EXPECT_TRUE(gl::glClear);
  // A failed load frees the library held before and leaves the table null.
  EXPECT_THROW(gl::LoadOpenGL("/nonexistent/libGL.so.1"), Exception);
  EXPECT_FALSE(LibraryResident(GL_WITH_CHOOSER));
  EXPECT_EQ(BoundGLEntries(), 0);
}

TEST(Binding, UnloadableLibraryRaisesTheExactMessageAndLeavesTheTableNull) {
  struct Case {
    void (*load)(const std::string&);
    const char* message;
  };
  const Case cases[] = {{gl::LoadOpenGL, "Could not load OpenGL from /no/such/lib.so"},
                        {gl::LoadGLu, "Could not load GLu from /no/such/lib.so"},
                        {gl::LoadGlut, "Could not load Glut from /no/such/lib.so"}};
  // Fills the tables first, so that the null entries checked below come from the failed loads and
  // not from tables that were never bound.
  gl::InitializeBindingUnits();
  for (const Case& c : cases) {
    try {
      c.load("/no/such/lib.so");
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // Zero includes the chooser: after a failed load not even the platform's fallback is put in.
  EXPECT_EQ(BoundGLEntries(), 0);
  EXPECT_FALSE(gl::ChoosePixelFormat);
  EXPECT_FALSE(gl::gluPerspective);
  EXPECT_FALSE(gl::glutInit);
  // A null entry called does nothing.
  gl::glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(gl::glGetError(), GL_NO_ERROR);
}

TEST(Binding, StartUpLoadingNeverRaises) {
  // The same kind of path that makes LoadGLu throw gives false here, and a later load still binds
  // the table.
  EXPECT_FALSE(gl::LoadQuietly(gl::LoadGLu, "/no/such/libGLU.so"));
  EXPECT_TRUE(gl::LoadQuietly(gl::LoadGLu, "libGLU.so.1"));
  EXPECT_TRUE(gl::gluPerspective);
}

TEST(Binding, StartUpMasksFloatingPointExceptions) {
  // Unmasks three exceptions first. A process normally starts with all of them masked, and the
  // check below would then pass even if start-up did nothing.
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  gl::InitializeBindingUnits();
  EXPECT_EQ(fegetexcept(), 0);
  testing_support::ExpectTheProgramsControlWord();
}

}  // namespace
