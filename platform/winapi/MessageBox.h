// The system message box: a small modal dialog with the text and an OK button.
// On Windows the system's own; elsewhere implemented in platform/x11/MessageBox.cpp.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace platform {
// MessageBoxW with the program's UTF-8 texts.
int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type);
}  // namespace platform
// The program's calls by the platform's name take UTF-8, not the ANSI code page.
#define MessageBoxA platform::MessageBoxUtf8
#else

#include <functional>
#include <string>

#include "platform/winapi/Types.h"

// Shows the box and waits until it is dismissed (Enter, Space, Escape, a click
// on OK, or the window's close command). Without a display the caption and the
// text go to standard error. Returns IDOK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace platform {

using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;

// Routes every message box to the handler instead (for tests); an empty
// handler restores the real box.
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform

#endif  // _WIN32
