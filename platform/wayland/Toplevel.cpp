#include "platform/wayland/Toplevel.h"

#include <libdecor.h>

#include <cstdio>

#include "platform/wayland/State.h"
#include "platform/wayland/protocols/xdg-decoration-unstable-v1-client-protocol.h"
#include "platform/wayland/protocols/xdg-shell-client-protocol.h"

namespace platform::wayland {

constexpr const char* kAppId = "texture-demo";

struct ToplevelEvents {
  static constexpr xdg_surface_listener kSurface = {.configure = [](void* data, xdg_surface*, std::uint32_t serial) {
    static_cast<Toplevel*>(data)->Acknowledge(serial);
  }};
  // The window keeps its size whatever the compositor suggests.
  static constexpr xdg_toplevel_listener kToplevel = {
      .configure = [](void*, xdg_toplevel*, int, int, wl_array*) {},
      .close = [](void* data, xdg_toplevel*) { static_cast<Toplevel*>(data)->settings_.close(); },
      .configure_bounds = [](void*, xdg_toplevel*, int, int) {},
      .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
  };
  static constexpr zxdg_toplevel_decoration_v1_listener kDecoration = {
      .configure = [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
        static_cast<Toplevel*>(data)->serverDecorated_ = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
      }};

  // libdecor's tables, whose reserved members stay null.
  static libdecor_interface* Decorator() {
    static libdecor_interface events = [] {
      libdecor_interface table{};
      table.error = [](libdecor*, libdecor_error, const char* message) {
        std::fprintf(stderr, "%s: window decorations: %s\n", program_invocation_short_name, message);
      };
      return table;
    }();
    return &events;
  }
  static libdecor_frame_interface* Frame() {
    static libdecor_frame_interface events = [] {
      libdecor_frame_interface table{};
      table.configure = [](libdecor_frame*, libdecor_configuration* configuration, void* data) {
        static_cast<Toplevel*>(data)->CommitFrame(configuration);
      };
      table.close = [](libdecor_frame*, void* data) { static_cast<Toplevel*>(data)->settings_.close(); };
      table.commit = [](libdecor_frame*, void* data) { wl_surface_commit(static_cast<Toplevel*>(data)->surface_); };
      table.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
      return table;
    }();
    return &events;
  }
};

namespace {

// libdecor's context, made the first time a compositor without
// xdg-decoration needs one; null where it cannot be made.
libdecor* Decorator() {
  State& state = W();
  if (!state.decoratorTried) {
    state.decoratorTried = true;
    state.decorator = libdecor_new(state.display, ToplevelEvents::Decorator());
  }
  return state.decorator;
}

}  // namespace

Toplevel::Toplevel(wl_surface* surface, Settings settings) : surface_(surface), settings_(std::move(settings)) {
  State& state = W();
  libdecor* decorator = state.decorations ? nullptr : Decorator();
  if (decorator) {
    frame_ = libdecor_decorate(decorator, surface_, ToplevelEvents::Frame(), this);
    libdecor_frame_set_app_id(frame_, kAppId);
    libdecor_frame_set_title(frame_, settings_.title.c_str());
    if (settings_.fixed) {
      libdecor_frame_set_min_content_size(frame_, settings_.width, settings_.height);
      libdecor_frame_set_max_content_size(frame_, settings_.width, settings_.height);
      libdecor_frame_unset_capabilities(frame_, LIBDECOR_ACTION_RESIZE);
    }
    if (!settings_.minimize) libdecor_frame_unset_capabilities(frame_, LIBDECOR_ACTION_MINIMIZE);
    if (settings_.parent && settings_.parent->frame_) libdecor_frame_set_parent(frame_, settings_.parent->frame_);
    libdecor_frame_map(frame_);
  } else {
    xdgSurface_ = xdg_wm_base_get_xdg_surface(state.wmBase, surface_);
    xdg_surface_add_listener(xdgSurface_, &ToplevelEvents::kSurface, this);
    xdgToplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(xdgToplevel_, &ToplevelEvents::kToplevel, this);
    xdg_toplevel_set_app_id(xdgToplevel_, kAppId);
    xdg_toplevel_set_title(xdgToplevel_, settings_.title.c_str());
    if (settings_.fixed) {
      xdg_toplevel_set_min_size(xdgToplevel_, settings_.width, settings_.height);
      xdg_toplevel_set_max_size(xdgToplevel_, settings_.width, settings_.height);
    }
    if (settings_.parent && settings_.parent->xdgToplevel_)
      xdg_toplevel_set_parent(xdgToplevel_, settings_.parent->xdgToplevel_);
    if (state.decorations) {
      decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(state.decorations, xdgToplevel_);
      zxdg_toplevel_decoration_v1_add_listener(decoration_, &ToplevelEvents::kDecoration, this);
      zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(surface_);
  }
  while (!configured_ && !state.lost) RoundTrip();
}

Toplevel::~Toplevel() {
  if (frame_) libdecor_frame_unref(frame_);
  if (decoration_) zxdg_toplevel_decoration_v1_destroy(decoration_);
  if (xdgToplevel_) xdg_toplevel_destroy(xdgToplevel_);
  if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
  // The surface shows nothing until it has a role again.
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
}

void Toplevel::Acknowledge(std::uint32_t serial) {
  xdg_surface_ack_configure(xdgSurface_, serial);
  configured_ = true;
}

void Toplevel::CommitFrame(void* configuration) {
  libdecor_state* state = libdecor_state_new(settings_.width, settings_.height);
  libdecor_frame_commit(frame_, state, static_cast<libdecor_configuration*>(configuration));
  libdecor_state_free(state);
  configured_ = true;
}

void Toplevel::SetTitle(const std::string& title) {
  settings_.title = title;
  if (frame_) libdecor_frame_set_title(frame_, title.c_str());
  if (xdgToplevel_) xdg_toplevel_set_title(xdgToplevel_, title.c_str());
}

void Toplevel::SetMinimized() {
  if (frame_) libdecor_frame_set_minimized(frame_);
  if (xdgToplevel_) xdg_toplevel_set_minimized(xdgToplevel_);
}

void Toplevel::SetFullScreen(bool on) {
  if (frame_) on ? libdecor_frame_set_fullscreen(frame_, nullptr) : libdecor_frame_unset_fullscreen(frame_);
  if (xdgToplevel_)
    on ? xdg_toplevel_set_fullscreen(xdgToplevel_, nullptr) : xdg_toplevel_unset_fullscreen(xdgToplevel_);
}

}  // namespace platform::wayland
