// The calls a Linux window system (platform/x11/, platform/wayland/)
// implements, one list expanded into the table each fills and into the
// functions the program calls, which forward to the table of the system
// chosen at start (ChosenWindowSystem.cpp). A system's functions take its
// own Window record; the table takes them by the common one.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/CloseSignals.h"
#include "platform/forms/WindowSystem.h"
#include "platform/linux/Window.h"
#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/Types.h"

namespace platform {

// CALL(result, name, (parameters), (arguments)) for each call: first those
// of namespace platform (the forms' seam, WindowSystem.h, and the services
// behind the Windows-shaped surface), then that surface's own functions.
#define TEXTURE_DEMO_WINDOW_SYSTEM_CALLS(CALL) \
  TEXTURE_DEMO_PLATFORM_CALLS(CALL)            \
  TEXTURE_DEMO_SURFACE_CALLS(CALL)

#define TEXTURE_DEMO_PLATFORM_CALLS(CALL)                                                                 \
  CALL(bool, Connected, (), ())                                                                           \
  CALL(WindowPtr, NewWindow, (), ())                                                                      \
  CALL(bool, HasSystemWindow, (const Window& window), (window))                                           \
  CALL(void, CreateFormWindow, (Window & window, int left, int top), (window, left, top))                 \
  CALL(void, DestroySystemWindow, (Window & window), (window))                                            \
  CALL(void, SetSizeHints, (Window & window, int left, int top, bool fixed), (window, left, top, fixed))  \
  CALL(void, SetFrame, (Window & window, const WindowFrame& frame), (window, frame))                      \
  CALL(void, SetTitle, (Window & window, const std::string& title), (window, title))                      \
  CALL(void, ResizeToClient, (Window & window), (window))                                                 \
  CALL(void, MoveTo, (Window & window, int left, int top), (window, left, top))                           \
  CALL(void, MoveResizeToClient, (Window & window, int left, int top), (window, left, top))               \
  CALL(bool, FullScreenAvailable, (), ())                                                                 \
  CALL(void, RequestFullScreen, (Window & window, bool on), (window, on))                                 \
  CALL(void, Minimize, (Window & window), (window))                                                       \
  CALL(void, FillScreen, (Window & window), (window))                                                     \
  CALL(void, Map, (Window & window), (window))                                                            \
  CALL(void, MapRaised, (Window & window), (window))                                                      \
  CALL(void, Unmap, (Window & window), (window))                                                          \
  CALL(void, Raise, (Window & window), (window))                                                          \
  CALL(void, Flush, (), ())                                                                               \
  CALL(void, SetWindowIcon, (std::vector<unsigned long> icon), (std::move(icon)))                         \
  CALL(bool, ReadWindowPicture,                                                                           \
       (Window & window, int x, int y, int width, int height, std::uint32_t* out, int stride),            \
       (window, x, y, width, height, out, stride))                                                        \
  CALL(bool, TakeWindowPicture, (Window & window, BitmapHandle bitmap), (window, bitmap))                 \
  CALL(void, DispatchPendingEvents, (), ())                                                               \
  CALL(void, WaitForEvents, (std::uint64_t until, const CloseSignals& signals), (until, signals))         \
  CALL(bool, EventsCanCome, (), ())                                                                       \
  CALL(void, SetModalLoop, (ModalLoop loop), (std::move(loop)))                                           \
  CALL(void, SetConnectionLostHandler, (std::function<void()> handler), (std::move(handler)))             \
  CALL(void, UseScriptedPixelFormats, (std::vector<PIXELFORMATDESCRIPTOR> formats), (std::move(formats))) \
  CALL(DisplaySettings&, DisplayModes, (), ())                                                            \
  CALL(void, ShowMessageBox, (HWND owner, const std::string& text, const std::string& caption), (owner, text, caption))

#define TEXTURE_DEMO_SURFACE_CALLS(CALL)                                                                        \
  CALL(HGLRC, wglCreateContext, (HDC dc), (dc))                                                                 \
  CALL(BOOL, wglMakeCurrent, (HDC dc, HGLRC context), (dc, context))                                            \
  CALL(BOOL, wglDeleteContext, (HGLRC context), (context))                                                      \
  CALL(HGLRC, wglGetCurrentContext, (), ())                                                                     \
  CALL(int, ChoosePixelFormat, (HDC dc, const PIXELFORMATDESCRIPTOR* request), (dc, request))                   \
  CALL(BOOL, SetPixelFormat, (HDC dc, int format, const PIXELFORMATDESCRIPTOR* request), (dc, format, request)) \
  CALL(int, DescribePixelFormat, (HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* description),           \
       (dc, format, size, description))                                                                         \
  CALL(BOOL, SwapBuffers, (HDC dc), (dc))                                                                       \
  CALL(HWND, GetFocus, (), ())

struct WindowSystemCalls {
#define TEXTURE_DEMO_CALL_POINTER(result, name, parameters, arguments) result(*name) parameters;
  TEXTURE_DEMO_WINDOW_SYSTEM_CALLS(TEXTURE_DEMO_CALL_POINTER)
#undef TEXTURE_DEMO_CALL_POINTER
};

// A parameter as the table takes it: a system's own window record by the
// common one, anything else as it is.
template <class Parameter>
struct TableParameter {
  using type = Parameter;
};
template <class Own>
requires(std::derived_from<Own, Window> &&
         !std::same_as<std::remove_const_t<Own>, Window>) struct TableParameter<Own&> {
  using type = std::conditional_t<std::is_const_v<Own>, const Window&, Window&>;
};

// A system's function as the table's entry: the common record is the
// system's own, since only the chosen system makes records.
template <auto function>
struct TableEntry;
template <class Result, class... Parameters, Result (*function)(Parameters...)>
struct TableEntry<function> {
  static Result Call(typename TableParameter<Parameters>::type... arguments) {
    return function(static_cast<Parameters&&>(arguments)...);
  }
};

// In a system's namespace: its functions of the list, on its own Window
// record, and the table of them.
#define TEXTURE_DEMO_DECLARE_CALL(result, name, parameters, arguments) result name parameters;
#define TEXTURE_DEMO_TABLE_ENTRY(result, name, parameters, arguments) &::platform::TableEntry<&name>::Call,
#define TEXTURE_DEMO_WINDOW_SYSTEM_DECLARATIONS() TEXTURE_DEMO_WINDOW_SYSTEM_CALLS(TEXTURE_DEMO_DECLARE_CALL)
#define TEXTURE_DEMO_WINDOW_SYSTEM_TABLE() \
  ::platform::WindowSystemCalls { TEXTURE_DEMO_WINDOW_SYSTEM_CALLS(TEXTURE_DEMO_TABLE_ENTRY) }

}  // namespace platform
