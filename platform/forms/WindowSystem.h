// What the forms need of a window system, in the forms' own terms: the
// session, a form's window and its requests, the loop's dispatch and wait,
// reading what a window shows, bitmaps, and the error box. Implemented by
// platform/x11/ for the Linux stand-in and by platform/win32/ on Windows; the
// forms reach either through this alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class CloseSignals;

// A virtual-key code (VK_F1, VK_ESCAPE, ...), as a form's key events pass it on.
using KeyCode = std::uint16_t;
// A form's window and a bitmap by the values the program's own calls take
// them by (its HWND and HBITMAP, platform/forms/SystemHandles.h): opaque to
// the forms, which hand them on as they are.
enum class WindowHandle : std::uintptr_t {};
enum class BitmapHandle : std::uintptr_t {};

// Whether the program can show windows: on Linux whether the window system
// chosen at start (Wayland or X11) can be reached; always, on Windows.
bool DisplayAvailable();
// The window system in use, for the user: "Wayland (WAYLAND_DISPLAY=...)",
// "X11 (DISPLAY=...)", "Windows"; empty where none can be (NoDisplayReason
// says why).
std::string WindowSystemInUse();
// Why DisplayAvailable() is false, as a sentence for standard error.
std::string NoDisplayReason();

// The modifier keys held during a key event.
struct KeyModifiers {
  bool shift = false, alt = false, ctrl = false;
};

// The object a window belongs to (a form): told of the close command and of
// keys, and asked to make the window again.
class WindowOwner {
 public:
  virtual void CloseCommand() = 0;
  virtual void KeyDown(KeyCode key, KeyModifiers modifiers) = 0;
  // Makes the system's window (after Destroy) with the owner's settings.
  virtual void MakeWindow() = 0;

 protected:
  ~WindowOwner() = default;
};

// What the user may do with the window, and how it is decorated.
struct WindowFrame {
  bool decorated = true;      // border and title bar
  bool systemMenu = true;     // the window menu
  bool minimize = true;       // minimize button and command
  bool maximize = true;       // maximize button and command
  bool resize = true;         // the window manager may resize it
  bool resizeHandles = true;  // the user may drag its edges
};

// What the forms keep of a form's window; the system's record of the window
// (Window) holds it with the rest.
struct FormWindowState {
  int clientWidth = 0, clientHeight = 0;  // as the owner wants the client area
  bool shown = false;
  bool fullScreen = false;  // shown full screen
  WindowOwner* owner = nullptr;
};

struct Window;
struct WindowDeleter {
  void operator()(Window* window) const;
};
using WindowPtr = std::unique_ptr<Window, WindowDeleter>;

// A record for a form's window; the system's window is made later
// (CreateFormWindow) and destroyed with the record.
WindowPtr NewWindow();
FormWindowState& StateOf(Window& window);
// Whether the system's window exists.
bool HasSystemWindow(const Window& window);
// The handle the program knows the window by.
WindowHandle HandleOf(Window& window);

// Requests on the window; each does nothing while there is no system window.
// Makes the system's window at `left`, `top` with the client size wanted.
void CreateFormWindow(Window& window, int left, int top);
// Destroys the system's window, if there is one.
void DestroySystemWindow(Window& window);
// The place and size the window should have; `fixed` keeps the user from
// resizing and maximizing it.
void SetSizeHints(Window& window, int left, int top, bool fixed);
void SetFrame(Window& window, const WindowFrame& frame);
void SetTitle(Window& window, const std::string& title);
void ResizeToClient(Window& window);
void MoveTo(Window& window, int left, int top);
void MoveResizeToClient(Window& window, int left, int top);
// Whether the window can be shown full screen.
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

// The icon every form's window shows: for each image its width, its height
// and its 0xAARRGGBB pixels, top row first.
void SetWindowIcon(std::vector<unsigned long> icon);

// Reads a rectangle of what the window shows (the frame GL presented last
// where one is kept, else the screen) as 0x00RRGGBB pixels into `out`, rows
// `stride` pixels apart, top row first; false, leaving `out` alone, when
// nothing of the window can be read.
bool ReadWindowPicture(Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride);
// Gives `bitmap`, of the window's client size, the window's whole picture as
// ReadWindowPicture would copy it, without a copy where the window system
// keeps the frame (the bitmap then shares it); false, leaving the bitmap
// alone, where it cannot: the caller copies.
bool TakeWindowPicture(Window& window, BitmapHandle bitmap);

// The loop: hands the pending events to the windows they concern; waits for
// events, or a close signal, until `until` (monotonic microseconds; 0: no
// limit); whether any event can come at all.
void DispatchPendingEvents();
void WaitForEvents(std::uint64_t until, const CloseSignals& signals);
bool EventsCanCome();
// Timer ticks: on Windows the system's own timers (WM_TIMER), which any
// message loop delivers, a message box's included, call `tick` with the
// timer's key every `interval` milliseconds; elsewhere the application's
// loop fires the timers that are due, and these do nothing.
bool SystemTimers();
void StartSystemTimer(const void* key, unsigned interval, void (*tick)(const void* key));
void StopSystemTimer(const void* key);
// The loop that runs while a message box is up, where the system does not
// run one of its own: the application's, until `dismissed` holds or the
// program ends.
using ModalLoop = std::function<void(const std::function<bool()>& dismissed)>;
void SetModalLoop(ModalLoop loop);
// What to do when the window system goes away (the X server's connection
// breaks; on Windows the session ends), before the process ends; an empty
// function unsets it.
void SetConnectionLostHandler(std::function<void()> handler);

// Bitmaps in the screen's format, 32 bits a pixel, 0x00RRGGBB, top row first.
// An empty bitmap may have no handle (null) on Windows.
BitmapHandle NewBitmap();
void DeleteBitmap(BitmapHandle bitmap);
// The bitmap at a new size, every pixel black: the same handle, or on
// Windows a new one in its place (the old one is deleted). Raises
// std::bad_alloc where the pixels do not fit in memory.
BitmapHandle ResizeBitmap(BitmapHandle bitmap, int width, int height);
struct BitmapPixels {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
};
BitmapPixels PixelsOf(BitmapHandle bitmap);

// Shows `text` in a box with an error sign and an OK button, titled
// `caption`, until the user dismisses it (the loop runs meanwhile).
void ShowErrorBox(const char* text, const char* caption);

}  // namespace platform
