// The forms' error box: the system's message box with the error sign.
#include "platform/forms/WindowSystem.h"
#include "platform/winapi/MessageBox.h"

namespace platform {

void ShowErrorBox(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR); }

}  // namespace platform
