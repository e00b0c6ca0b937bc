// Pango and Cairo, which only a message box uses, bound by name the first
// time a box is drawn instead of linked: loading them and the libraries
// they need (some twenty) took about 5 ms of every start, on X11 too.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>

#include "platform/base/Library.h"

namespace platform::wayland {

// CALL(library, function) for each function the box calls.
#define TEXTURE_DEMO_BOX_CALLS(CALL)                            \
  CALL("libcairo.so.2", cairo_image_surface_create)             \
  CALL("libcairo.so.2", cairo_image_surface_create_for_data)    \
  CALL("libcairo.so.2", cairo_surface_flush)                    \
  CALL("libcairo.so.2", cairo_surface_destroy)                  \
  CALL("libcairo.so.2", cairo_create)                           \
  CALL("libcairo.so.2", cairo_destroy)                          \
  CALL("libcairo.so.2", cairo_set_source_rgb)                   \
  CALL("libcairo.so.2", cairo_paint)                            \
  CALL("libcairo.so.2", cairo_move_to)                          \
  CALL("libcairo.so.2", cairo_set_line_width)                   \
  CALL("libcairo.so.2", cairo_rectangle)                        \
  CALL("libcairo.so.2", cairo_stroke)                           \
  CALL("libpango-1.0.so.0", pango_font_description_from_string) \
  CALL("libpango-1.0.so.0", pango_font_description_free)        \
  CALL("libpango-1.0.so.0", pango_layout_set_font_description)  \
  CALL("libpango-1.0.so.0", pango_layout_set_wrap)              \
  CALL("libpango-1.0.so.0", pango_layout_set_width)             \
  CALL("libpango-1.0.so.0", pango_layout_set_text)              \
  CALL("libpango-1.0.so.0", pango_layout_get_pixel_size)        \
  CALL("libpangocairo-1.0.so.0", pango_cairo_create_layout)     \
  CALL("libpangocairo-1.0.so.0", pango_cairo_show_layout)       \
  CALL("libgobject-2.0.so.0", g_object_unref)

struct BoxCalls {
#define TEXTURE_DEMO_BOX_POINTER(library, function) decltype(&::function) function = nullptr;
  TEXTURE_DEMO_BOX_CALLS(TEXTURE_DEMO_BOX_POINTER)
#undef TEXTURE_DEMO_BOX_POINTER
  std::map<std::string, std::unique_ptr<SharedLibrary>> libraries;  // by name, kept loaded for the calls
};

// The calls, bound on first use; null where a library or a function is missing.
const BoxCalls* BoxLibraries();

}  // namespace platform::wayland
