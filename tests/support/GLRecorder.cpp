#include "tests/support/GLRecorder.h"

namespace testing_support {

std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

GLRecording::GLRecording() {
  CallLog().clear();
#define SAVED_ENTRY(name) \
  saved_##name = ::gl::name.Get(); \
  RECORD_ENTRY(name);
#include "tests/support/RecordedEntries.inc"
#undef SAVED_ENTRY
}

GLRecording::~GLRecording() {
#define SAVED_ENTRY(name) ::gl::name = saved_##name;
#include "tests/support/RecordedEntries.inc"
#undef SAVED_ENTRY
}

}  // namespace testing_support
