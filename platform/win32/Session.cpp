// The session and the error box of the forms on Windows.
#include "platform/forms/WindowSystem.h"
#include "platform/winapi/MessageBox.h"

namespace platform {

bool DisplayAvailable() { return true; }

void ShowErrorBox(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR); }

}  // namespace platform
