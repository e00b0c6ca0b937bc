// The binding on Windows: OpenGL and GLU by their system DLLs' names, the
// platform's pixel-format chooser where opengl32.dll has none, GLUT's
// entries null where no GLUT DLL is installed (as in a plain Wine prefix),
// and every table's entries called with the system's calling convention.
#include <gtest/gtest.h>

#include <cstdint>

#include "glbinding/GLuTable.h"
#include "glbinding/GlutTable.h"
#include "glbinding/OpenGLTable.h"
#include "glbinding/Startup.h"
#include "tests/support/MaskedFloatingPoint.h"

namespace {

TEST(BindingOnWindows, GlAndGluLoadByTheirNamesAndAMissingGlutLeavesItsEntriesNull) {
  ASSERT_NO_THROW(gl::InitializeBindingUnits());
  EXPECT_TRUE(gl::glClear);
  EXPECT_TRUE(gl::glTexImage2D);
  EXPECT_EQ(reinterpret_cast<void*>(gl::glClear.Get()),
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"opengl32.dll"), "glClear")));
  EXPECT_TRUE(gl::ChoosePixelFormat);
  EXPECT_TRUE(gl::gluPerspective);
  EXPECT_TRUE(gl::gluErrorString);
  EXPECT_FALSE(gl::glutInit);
}

// Start-up sets the x87 control word whatever it was before (here the run
// time's default, 0x1332, which leaves three exceptions unmasked, and SSE's
// exceptions unmasked too), and every exception is masked after it.
TEST(BindingOnWindows, StartUpLeavesTheProgramsControlWord) {
  const std::uint16_t runTimeDefault = 0x1332;
  asm volatile("fclex\n\tfldcw %0" : : "m"(runTimeDefault));
  std::uint32_t mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~0x1F80u;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  gl::InitializeBindingUnits();
  testing_support::ExpectTheProgramsControlWord();
}

// Where the stack is now, in the function that reads it.
#if defined(__i386__)
#define READ_STACK_POINTER(into) asm volatile("mov %%esp, %0" : "=r"(into))
#else
#define READ_STACK_POINTER(into) asm volatile("mov %%rsp, %0" : "=r"(into))
#endif

// An entry of each table, called over and over from one loop, gives what
// the library's function computes of its arguments and leaves the stack
// where it was: with another convention than the library's, each call would
// take its arguments off the stack twice, or not at all.
TEST(BindingOnWindows, EveryTableCallsItsLibraryWithTheSystemsConvention) {
  gl::LoadOpenGL(SYSTEM_CONVENTION_LIBRARY);
  gl::LoadGLu(SYSTEM_CONVENTION_LIBRARY);
  gl::LoadGlut(SYSTEM_CONVENTION_LIBRARY);
  ASSERT_TRUE(gl::glGenLists && gl::gluScaleImage && gl::glutBitmapWidth);
  std::uintptr_t before = 0, after = 0;
  int wrong = 0;
  READ_STACK_POINTER(before);
  for (int i = 0; i < 1000; ++i) {
    wrong += gl::glGenLists(i) != static_cast<GLuint>(3 * i + 1);
    wrong += gl::gluScaleImage(1, i, 2, 3, nullptr, 4, 5, 6, nullptr) != 1 + 2 * i + 6 + 15 + 28 + 55 + 78 + 1;
    wrong += gl::glutBitmapWidth(&wrong, i) != 2 * i + 1;
  }
  READ_STACK_POINTER(after);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(after, before);
  gl::InitializeBindingUnits();  // the system's libraries again, for the other tests
}

}  // namespace
