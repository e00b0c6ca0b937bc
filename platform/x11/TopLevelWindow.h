// What every top-level window of the layer does alike, the forms and the
// message box: its title, the close command of the window manager, and the
// input focus once mapped.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/Private.h"

namespace platform::x11 {

// The title in WM_NAME and, as UTF-8, in _NET_WM_NAME.
void SetWindowTitle(Display* display, ::Window window, const std::string& title);
// Asks the window manager to send WM_DELETE_WINDOW instead of killing the client.
void AcceptCloseCommand(Display* display, ::Window window);
// Whether the event is the window manager's close command.
bool IsCloseCommand(const XEvent& event);
// Gives a mapped window the input focus; a refusal is absorbed.
void TakeInputFocus(Display* display, ::Window window);
// Whether a window manager that follows the desktop's conventions runs
// (_NET_SUPPORTING_WM_CHECK on the root window names a live window of its own).
bool WindowManagerRunning(Display* display);
// A newly mapped window: the window manager gives it the focus where one
// runs; without one nobody else does, so the window takes it itself.
void FocusWhenMapped(Display* display, ::Window window);
// The type of window it is for the window manager (_NET_WM_WINDOW_TYPE).
void SetWindowType(Display* display, ::Window window, Atom type);
// Which process on which machine owns the window, so that a window manager
// can offer to end it when it hangs (_NET_WM_PID, WM_CLIENT_MACHINE).
void SetWindowOwner(Display* display, ::Window window);
// Whether a window of that size lies inside the edges of its screen (the
// parts outside cannot be read from the screen).
bool LiesWithinScreen(Display* display, ::Window window, int width, int height);
// Asks the window manager to show the window full screen or to end that.
void AskFullScreen(Display* display, ::Window window, bool on);

}  // namespace platform::x11
