// A form's X window: creation with the window-manager hints, the requests
// that show the form's properties on it, recreation and teardown. Each does
// nothing while the window has no X window or there is no display.
#pragma once

#include <string>
#include <vector>

#include "platform/x11/Private.h"
#include "platform/x11/Window.h"

namespace platform {

// What the window manager lets the user do with the window, and how it
// decorates it.
struct WindowFrame {
  bool decorated = true;      // border and title bar
  bool systemMenu = true;     // the window menu
  bool minimize = true;       // minimize button and command
  bool maximize = true;       // maximize button and command
  bool resize = true;         // the window manager may resize it
  bool resizeHandles = true;  // the user may drag its edges
};

// The icon every form's window shows, as _NET_WM_ICON holds it: for each
// image its width, its height and its 0xAARRGGBB pixels, top row first. Set
// on the windows there are and on those made later.
void SetWindowIcon(std::vector<unsigned long> icon);
// Makes the X window at `left`, `top` with the client size the window wants.
void CreateFormWindow(Window& window, int left, int top);
// The place and size the window manager should give the window; `fixed`
// keeps the user from resizing and maximizing it.
void SetSizeHints(Window& window, int left, int top, bool fixed);
void SetFrame(Window& window, const WindowFrame& frame);
void SetTitle(Window& window, const std::string& title);
void ResizeToClient(Window& window);
void MoveTo(Window& window, int left, int top);
void MoveResizeToClient(Window& window, int left, int top);
// Whether a window manager runs that can show a window full screen.
bool FullScreenAvailable();
void RequestFullScreen(Window& window, bool on);
void Minimize(Window& window);
void FillScreen(Window& window);
void Map(Window& window);
void MapRaised(Window& window);
void Unmap(Window& window);
// Raises the window and, once shown, gives it the focus.
void Raise(Window& window);
// Sends the requests made so far.
void Flush();

}  // namespace platform
