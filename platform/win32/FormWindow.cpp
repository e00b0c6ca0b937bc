// A form's window on Windows: the window class and its procedure, the
// requests that show the form's properties, and teardown. Each does nothing
// while there is no system window.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/win32/Utf16.h"
#include "platform/forms/SystemHandles.h"
#include "platform/win32/Window.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"TextureDemoForm";
HICON bigIcon = nullptr, smallIcon = nullptr;
// Set by SetConnectionLostHandler and run from WM_ENDSESSION; while empty, the end of a session is
// left to the system.
std::function<void()> sessionEndHandler;

KeyModifiers HeldModifiers() {
  return {.shift = GetKeyState(VK_SHIFT) < 0, .alt = GetKeyState(VK_MENU) < 0, .ctrl = GetKeyState(VK_CONTROL) < 0};
}

LRESULT CALLBACK FormProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window's record, set once CreateWindowExW has returned.
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window || !window->owner) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      window->owner->KeyDown(static_cast<KeyCode>(wParam), HeldModifiers());
      // Alt and F10 still open the window menu, as the system does.
      return message == WM_SYSKEYDOWN ? DefWindowProcW(hwnd, message, wParam, lParam) : 0;
    case WM_CLOSE:  // the close button, Alt+F4, taskkill
      window->owner->CloseCommand();
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // The session ends once this returns: the forms go now, and so does
      // the process, through exit, whose handlers wait for the recording's
      // last writes while its threads still run (ExitProcess stops them).
      if (wParam && sessionEndHandler) {
        sessionEndHandler();
        std::exit(0);
      }
      return 0;
    case WM_SYSCOMMAND:  // the minimise button and the window menu's Minimize
      if ((wParam & 0xFFF0) == SC_MINIMIZE) KeepPicture(*window);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) window->kept.clear();
      return 0;
    case WM_ERASEBKGND: return 1;  // GL draws every pixel
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Runs once, at the first window. The class takes the icons as they are then, so SetWindowIcon has
// to come before the first CreateFormWindow to show on the forms.
void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;  // GL keeps one device context per window
    windowClass.lpfnWndProc = FormProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hIcon = bigIcon;
    windowClass.hIconSm = smallIcon;
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

// The outer rectangle of a window at `left`, `top` whose client area is the
// size the form wants.
RECT OuterRect(const Window& window, int left, int top) {
  RECT rect{left, top, left + std::max(window.clientWidth, 1), top + std::max(window.clientHeight, 1)};
  // This grows the rectangle outwards from the client area: with a border of 8 pixels, a left of
  // 100 becomes 92. The shift that follows moves it back to 100 and keeps the size.
  AdjustWindowRectEx(&rect, window.style, FALSE, 0);
  // The frame's corner goes where the form says.
  OffsetRect(&rect, left - rect.left, top - rect.top);
  return rect;
}

void Place(Window& window, int left, int top, UINT flags) {
  const RECT rect = OuterRect(window, left, top);
  SetWindowPos(window.hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The list holds images one after another, each as width, height and then its pixels. With a 16 x
// 16 image followed by a 32 x 32 one, the second starts at 2 + 16 * 16 = 258. Once the wanted
// width is found, a larger image no longer replaces it. Only the width is used for the icon made,
// so the images have to be square.
HICON IconOf(const std::vector<unsigned long>& icon, int wanted) {
  // The image of the size wanted, or the largest.
  std::size_t at = 0, best = icon.size();
  unsigned long bestSize = 0;
  while (at + 2 <= icon.size()) {
    const unsigned long size = icon[at];
    if (size == static_cast<unsigned long>(wanted) ||
        (bestSize != static_cast<unsigned long>(wanted) && size > bestSize))
      best = at, bestSize = size;
    at += 2 + size * icon[at + 1];
  }
  // An empty list leaves `best` at its end, and there is no icon.
  if (best >= icon.size()) return nullptr;
  const int size = static_cast<int>(bestSize);
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  // A negative height puts the top row first, so the pixels can be copied in the list's order.
  header.bV5Height = -size;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i)
    pixels[i] = static_cast<std::uint32_t>(icon[best + 2 + static_cast<std::size_t>(i)]);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON made = CreateIconIndirect(&info);
  // CreateIconIndirect makes its own copies of both bitmaps, so these are still ours to delete.
  DeleteObject(mask);
  DeleteObject(colour);
  return made;
}

}  // namespace

Window* WindowOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  wchar_t name[64]{};
  // Another class may keep anything in its user data, so the pointer is read only from windows of
  // the form class.
  if (!GetClassNameW(hwnd, name, 64) || std::wstring(name) != kClassName) return nullptr;
  return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void WindowDeleter::operator()(Window* window) const {
  DestroySystemWindow(*window);
  delete window;
}

WindowPtr NewWindow() { return WindowPtr(new Window); }
FormWindowState& StateOf(Window& window) { return window; }
bool HasSystemWindow(const Window& window) { return window.hwnd != nullptr; }
WindowHandle HandleOf(Window& window) { return AsWindowHandle(window.hwnd); }

void DestroySystemWindow(Window& window) {
  if (!window.hwnd) return;
  // DestroyWindow sends messages to FormProcedure before it returns; with the pointer cleared
  // first, none of them reaches the owner during teardown.
  SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 0);
  DestroyWindow(window.hwnd);
  window.hwnd = nullptr;
}

void SetWindowIcon(std::vector<unsigned long> icon) {
  bigIcon = IconOf(icon, GetSystemMetrics(SM_CXICON));
  smallIcon = IconOf(icon, GetSystemMetrics(SM_CXSMICON));
}

void SetConnectionLostHandler(std::function<void()> handler) { sessionEndHandler = std::move(handler); }

void CreateFormWindow(Window& window, int left, int top) {
  if (window.hwnd) return;
  RegisterFormClass();
  const RECT rect = OuterRect(window, left, top);
  window.hwnd = CreateWindowExW(0, kClassName, L"", window.style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // The system window now holds this record's address, so the record must not move or be freed
  // before DestroySystemWindow; WindowDeleter keeps that order.
  if (window.hwnd) SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
}

// Whether the user may resize the window is its frame's (SetFrame): the
// system keeps no hints beside it.
void SetSizeHints(Window&, int, int, bool) {}

void SetFrame(Window& window, const WindowFrame& frame) {
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (window.style & WS_VISIBLE);
  if (frame.decorated) style |= WS_CAPTION | WS_BORDER;
  if (frame.decorated && frame.systemMenu) style |= WS_SYSMENU;
  if (frame.decorated && frame.minimize) style |= WS_MINIMIZEBOX;
  if (frame.decorated && frame.maximize) style |= WS_MAXIMIZEBOX;
  if (frame.resizeHandles) style |= WS_THICKFRAME;
  if (!frame.decorated) style |= WS_POPUP;
  window.style = style;
  // In full screen the style is only recorded; RequestFullScreen applies it on the way back.
  if (!window.hwnd || window.fullScreen) return;
  // Visibility comes from the live window, because ShowWindow changes it there and not in
  // window.style.
  SetWindowLongPtrW(window.hwnd, GWL_STYLE, style | (GetWindowLongPtrW(window.hwnd, GWL_STYLE) & WS_VISIBLE));
  SetWindowPos(window.hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SetTitle(Window& window, const std::string& title) {
  if (window.hwnd) SetWindowTextW(window.hwnd, Wide(title).c_str());
}

void ResizeToClient(Window& window) {
  if (!window.hwnd) return;
  RECT now{};
  GetWindowRect(window.hwnd, &now);
  Place(window, now.left, now.top, SWP_NOMOVE);
}

void MoveTo(Window& window, int left, int top) {
  if (window.hwnd) Place(window, left, top, SWP_NOSIZE);
}

void MoveResizeToClient(Window& window, int left, int top) {
  if (window.hwnd) Place(window, left, top, SWP_FRAMECHANGED);
}

bool FullScreenAvailable() { return true; }

void RequestFullScreen(Window& window, bool on) {
  if (!window.hwnd) return;
  if (!on) {
    // Only the style goes back here. The place and size are left to a call such as
    // MoveResizeToClient, whose SWP_FRAMECHANGED also makes Windows work out the frame anew.
    SetWindowLongPtrW(window.hwnd, GWL_STYLE, window.style | WS_VISIBLE);
    return;
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  // window.style is left alone, so the form's own frame is still known when full screen ends.
  SetWindowLongPtrW(window.hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  const RECT& screen = monitor.rcMonitor;
  SetWindowPos(window.hwnd, HWND_TOP, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
               SWP_FRAMECHANGED);
}

void Minimize(Window& window) {
  if (!window.hwnd) return;
  // ShowWindow sends no WM_SYSCOMMAND, so the picture must be kept here too, while the window
  // still has its pixels.
  KeepPicture(window);
  ShowWindow(window.hwnd, SW_MINIMIZE);
}

void FillScreen(Window& window) {
  if (window.hwnd) ShowWindow(window.hwnd, SW_MAXIMIZE);
}

void Map(Window& window) {
  if (window.hwnd) ShowWindow(window.hwnd, SW_RESTORE);
}

void MapRaised(Window& window) {
  if (!window.hwnd) return;
  ShowWindow(window.hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(window.hwnd);
}

void Unmap(Window& window) {
  if (window.hwnd) ShowWindow(window.hwnd, SW_HIDE);
}

void Raise(Window& window) {
  if (!window.hwnd) return;
  BringWindowToTop(window.hwnd);
  SetForegroundWindow(window.hwnd);
}

// GDI gathers a thread's drawing calls into batches; this carries out those still waiting.
void Flush() { GdiFlush(); }

}  // namespace platform
