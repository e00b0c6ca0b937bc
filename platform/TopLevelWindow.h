// What every top-level window of the layer does alike, the forms and the
// message box: its title, the close command of the window manager, and the
// input focus once mapped. Internal to the platform layer.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform {

// The title in WM_NAME and, as UTF-8, in _NET_WM_NAME.
void SetWindowTitle(Display* display, ::Window window, const std::string& title);
// Asks the window manager to send WM_DELETE_WINDOW instead of killing the client.
void AcceptCloseCommand(Display* display, ::Window window);
// Whether the event is the window manager's close command.
bool IsCloseCommand(const XEvent& event);
// Gives a mapped window the input focus; a refusal is absorbed.
void TakeInputFocus(Display* display, ::Window window);

}  // namespace platform
