/*
 * Swaps the GL entry points for functions that log their calls, and puts the old pointers back
 * when the GLRecording ends. Three entries get recorders of their own, which log like the others
 * and also follow the unpack alignment and the size of the last upload. The log and these two
 * values are shared by the whole process, so a new GLRecording resets them.
 */
#include "tests/support/GLRecorder.h"

namespace testing_support {

// A local static is built on first use, so the log exists whatever the order of static
// initialisation.
std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

namespace {

GLint unpackAlignment = 4;
std::size_t texImageBytesRead = 0;

// As GL reads rows: each starts at a multiple of the unpack alignment.
std::size_t BytesRead(GLsizei width, GLsizei height, GLenum format) {
  if (width <= 0 || height <= 0) return 0;
  const std::size_t row = static_cast<std::size_t>(width) * (format == GL_RGBA ? 4u : 3u);
  const auto alignment = static_cast<std::size_t>(unpackAlignment);
  // The last row counts without its filler: 5 x 2 RGB pixels at alignment 4 have rows of 15 bytes
  // padded to 16, so 16 + 15 = 31 bytes are read.
  return (row + alignment - 1) / alignment * alignment * static_cast<std::size_t>(height - 1) + row;
}

void RecordPixelStore(GLenum name, GLint value) {
  Recorder<"glPixelStorei", gl::PFN_glPixelStorei>::Call(name, value);
  if (name == GL_UNPACK_ALIGNMENT) unpackAlignment = value;
}

void RecordTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const GLvoid* pixels) {
  Recorder<"glTexImage2D", gl::PFN_glTexImage2D>::Call(target, level, internalFormat, width, height, border, format,
                                                       type, pixels);
  texImageBytesRead = BytesRead(width, height, format);
}

GLint RecordBuildMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                         const void* data) {
  Recorder<"gluBuild2DMipmaps", gl::PFN_gluBuild2DMipmaps>::Call(target, components, width, height, format, type, data);
  texImageBytesRead = BytesRead(width, height, format);
  // Zero is GLU's answer for success.
  return 0;
}

}  // namespace

std::size_t TexImageBytesRead() { return texImageBytesRead; }

GLRecording::GLRecording() {
  CallLog().clear();
// Each entry's pointer is saved before its recorder replaces it; the destructor expands the same
// list to restore them.
#define SAVED_ENTRY(name)          \
  saved_##name = ::gl::name.Get(); \
  RECORD_ENTRY(name);
#include "tests/support/RecordedEntries.inc"
#undef SAVED_ENTRY
  // GL's own initial value, so nothing carries over from an earlier recording.
  unpackAlignment = 4;
  texImageBytesRead = 0;
  // These come after the list, which could otherwise overwrite them with plain recorders.
  gl::glPixelStorei = &RecordPixelStore;
  gl::glTexImage2D = &RecordTexImage;
  gl::gluBuild2DMipmaps = &RecordBuildMipmaps;
}

GLRecording::~GLRecording() {
#define SAVED_ENTRY(name) ::gl::name = saved_##name;
#include "tests/support/RecordedEntries.inc"
#undef SAVED_ENTRY
}

}  // namespace testing_support
