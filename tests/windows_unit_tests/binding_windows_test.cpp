// The binding on Windows: OpenGL and GLU by their system DLLs' names, the
// platform's pixel-format chooser where opengl32.dll has none, and GLUT's
// entries null where no GLUT DLL is installed (as in a plain Wine prefix).
#include <gtest/gtest.h>

#include "glbinding/GLuTable.h"
#include "glbinding/GlutTable.h"
#include "glbinding/OpenGLTable.h"
#include "glbinding/Startup.h"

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

}  // namespace
