#include "platform/winapi/MessageBox.h"

#include "platform/base/win32/Utf16.h"

namespace platform {

// A box without an owner disables the thread's windows while it is up (task
// modal), so that the forms take no input meanwhile, as a box with one does.
int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type) {
  return MessageBoxW(owner, Wide(text ? text : "").c_str(), Wide(caption ? caption : "").c_str(),
                     owner ? type : type | MB_TASKMODAL);
}

}  // namespace platform
