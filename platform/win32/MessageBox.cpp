#include "platform/winapi/MessageBox.h"

#include "platform/base/Utf16.h"

namespace platform {

int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type) {
  return MessageBoxW(owner, Wide(text ? text : "").c_str(), Wide(caption ? caption : "").c_str(), type);
}

}  // namespace platform
