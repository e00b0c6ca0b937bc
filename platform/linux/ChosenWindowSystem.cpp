// The window system the Linux build runs on, chosen once, at the first call
// that needs one: Wayland where WAYLAND_DISPLAY names a compositor that
// answers, else X11; TEXTURE_DEMO_WINDOW_SYSTEM=wayland or =x11 forces
// either. The calls of both systems' list forward to the chosen one's table;
// what the two share (the forms' record, the test hooks, the message box's
// fallback) is here.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/forms/SystemHandles.h"
#include "platform/linux/WindowSystemCalls.h"
#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/GLContext.h"
#include "platform/winapi/MessageBox.h"
#include "platform/winapi/PixelFormat.h"
#include "platform/winapi/Session.h"

namespace platform {

namespace x11 {
const WindowSystemCalls& Calls();
}
namespace wayland {
const WindowSystemCalls& Calls();
// Connects to the compositor WAYLAND_DISPLAY names (wayland-0 where it is
// unset), keeping the connection; whether that worked.
bool Connect();
}  // namespace wayland

namespace {

constexpr const char* kForceVariable = "TEXTURE_DEMO_WINDOW_SYSTEM";

enum class System { kX11, kWayland, kUnknown };

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The system chosen, and whether WAYLAND_DISPLAY named a compositor that did
// not answer before X11 was taken instead.
struct Choice {
  System system = System::kX11;
  bool waylandUnanswered = false;
};

Choice Choose() {
  if (const char* forced = Variable(kForceVariable)) {
    const std::string_view name = forced;
    if (name == "x11") return {};
    if (name == "wayland") return wayland::Connect(), Choice{.system = System::kWayland};
    return {.system = System::kUnknown};
  }
  if (!Variable("WAYLAND_DISPLAY")) return {};
  return wayland::Connect() ? Choice{.system = System::kWayland} : Choice{.waylandUnanswered = true};
}

const Choice& Chosen() {
  static const Choice choice = Choose();
  return choice;
}

const WindowSystemCalls& Calls() { return Chosen().system == System::kWayland ? wayland::Calls() : x11::Calls(); }

// What the tests put in place of the message box and the display modes.
struct Replacements {
  MessageBoxHandler messageBox;
  DisplaySettings* displaySettings = nullptr;
};
Replacements& Replaced() {
  static Replacements replacements;
  return replacements;
}

}  // namespace

std::string WindowSystemInUse() {
  const auto named = [](const char* system, const char* variable) {
    const char* value = Variable(variable);
    return std::string(system) + " (" + variable + "=" + (value ? value : "") + ")";
  };
  switch (Chosen().system) {
    case System::kWayland: return named("Wayland", "WAYLAND_DISPLAY");
    case System::kX11: return named("X11", "DISPLAY");
    case System::kUnknown: break;
  }
  return "";
}

std::string NoDisplayReason() {
  switch (Chosen().system) {
    case System::kWayland: return "cannot connect to the Wayland compositor (is WAYLAND_DISPLAY set?)";
    case System::kX11:
      if (Chosen().waylandUnanswered)
        return std::string("the Wayland compositor WAYLAND_DISPLAY=") + Variable("WAYLAND_DISPLAY") +
               " names does not answer, and the X display cannot be opened either (is DISPLAY set?)";
      return "cannot open the X display (is DISPLAY set?)";
    case System::kUnknown: break;
  }
  return std::string(kForceVariable) + "=" + Variable(kForceVariable) + " names no window system (x11 or wayland)";
}

#define TEXTURE_DEMO_FORWARD(result, name, parameters, arguments) \
  result name parameters { return ::platform::Calls().name arguments; }
TEXTURE_DEMO_PLATFORM_CALLS(TEXTURE_DEMO_FORWARD)

bool DisplayAvailable() { return Chosen().system != System::kUnknown && Calls().Connected(); }

void WindowDeleter::operator()(Window* window) const { delete window; }
FormWindowState& StateOf(Window& window) { return window; }
WindowHandle HandleOf(Window& window) { return AsWindowHandle(&window); }

bool SystemTimers() { return false; }
void StartSystemTimer(const void*, unsigned, void (*)(const void*)) {}
void StopSystemTimer(const void*) {}

void SetMessageBoxHandler(MessageBoxHandler handler) { Replaced().messageBox = std::move(handler); }
void SetDisplaySettings(DisplaySettings* service) { Replaced().displaySettings = service; }

}  // namespace platform

TEXTURE_DEMO_SURFACE_CALLS(TEXTURE_DEMO_FORWARD)
#undef TEXTURE_DEMO_FORWARD

BOOL EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODEA* mode) {
  if (device || !mode) return 0;
  platform::DisplaySettings* replaced = platform::Replaced().displaySettings;
  return (replaced ? *replaced : platform::DisplayModes()).Mode(modeNum, *mode) ? 1 : 0;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  platform::DisplaySettings* replaced = platform::Replaced().displaySettings;
  return (replaced ? *replaced : platform::DisplayModes()).Change(mode, flags);
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string body = text ? text : "";
  const std::string title = caption ? caption : "Error";
  if (const platform::MessageBoxHandler& handler = platform::Replaced().messageBox)
    return handler(owner, body, title, type);
  if (!platform::DisplayAvailable())
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
  else
    platform::ShowMessageBox(owner, body, title);
  return IDOK;
}
