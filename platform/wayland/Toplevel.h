// A surface's role as a top-level window: its title, its fixed size, its
// parent, and decorations drawn by the compositor where it offers them
// (xdg-decoration), else by libdecor in the client.
#pragma once

#include <wayland-client.h>

#include <functional>
#include <memory>
#include <string>

struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;
struct libdecor_frame;

namespace platform::wayland {

class Toplevel {
 public:
  struct Settings {
    std::string title;
    int width = 0, height = 0;  // of the content
    bool fixed = true;          // min = max size
    bool minimize = true;
    Toplevel* parent = nullptr;
    std::function<void()> close;  // the compositor's close request
  };
  // Gives `surface` the role and waits for the compositor's first
  // configuration, after which the surface may show buffers.
  Toplevel(wl_surface* surface, Settings settings);
  ~Toplevel();
  Toplevel(const Toplevel&) = delete;
  Toplevel& operator=(const Toplevel&) = delete;

  void SetTitle(const std::string& title);
  void SetMinimized();
  void SetFullScreen(bool on);
  // Whether the compositor draws the decorations.
  bool ServerDecorated() const { return serverDecorated_; }
  const Settings& Shown() const { return settings_; }

 private:
  void Acknowledge(std::uint32_t serial);
  void CommitFrame(void* configuration);

  wl_surface* surface_;
  Settings settings_;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* xdgToplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  bool configured_ = false;
  bool serverDecorated_ = false;

  friend struct ToplevelEvents;
};

}  // namespace platform::wayland
