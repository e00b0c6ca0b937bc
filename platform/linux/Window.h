// What stands behind a window handle and a GL context handle on Linux: the
// forms' part, which the chosen window system's own records extend.
#pragma once

#include "platform/forms/WindowSystem.h"

namespace platform {

struct Window : FormWindowState {
  Window() = default;
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
};

struct RenderingContext {
  RenderingContext() = default;
  virtual ~RenderingContext() = default;
  RenderingContext(const RenderingContext&) = delete;
  RenderingContext& operator=(const RenderingContext&) = delete;
};

}  // namespace platform
