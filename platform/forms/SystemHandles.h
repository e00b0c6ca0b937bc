// The window system's handles as the program's own calls take them: a form's
// window as its HWND, a bitmap as its HBITMAP.
#pragma once

#include <cstdint>

#include "platform/forms/WindowSystem.h"
#include "platform/winapi/Types.h"

namespace platform {

inline HWND AsHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
inline WindowHandle AsWindowHandle(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}
inline HBITMAP AsHbitmap(BitmapHandle bitmap) { return reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(bitmap)); }
inline BitmapHandle AsBitmapHandle(HBITMAP bitmap) {
  return static_cast<BitmapHandle>(reinterpret_cast<std::uintptr_t>(bitmap));
}

}  // namespace platform
