// Display modes on Wayland, where no client may change them: the one mode
// listed is the output's current one, and a request for any other fails.
#include "platform/winapi/DisplaySettings.h"

#include <memory>

#include "platform/wayland/State.h"

namespace platform::wayland {
namespace {

class CurrentModeOnly final : public DisplaySettings {
 public:
  bool Mode(DWORD modeNum, DEVMODEA& mode) override {
    const State& state = W();
    if ((modeNum != 0 && modeNum != ENUM_CURRENT_SETTINGS) || state.outputWidth <= 0) return false;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // Compositors show 8 bits a channel: 32 bits a pixel, as on Windows.
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = static_cast<DWORD>(state.outputWidth);
    mode.dmPelsHeight = static_cast<DWORD>(state.outputHeight);
    mode.dmDisplayFrequency = static_cast<DWORD>((state.outputRefresh + 500) / 1000);
    return true;
  }

  LONG Change(const DEVMODEA* mode, DWORD) override {
    DEVMODEA current{};
    // Back to the mode the program started in, which is the one in force.
    if (!mode) return DISP_CHANGE_SUCCESSFUL;
    if (!Mode(ENUM_CURRENT_SETTINGS, current)) return DISP_CHANGE_FAILED;
    const bool same = (!(mode->dmFields & DM_BITSPERPEL) || mode->dmBitsPerPel == current.dmBitsPerPel) &&
                      (!(mode->dmFields & DM_PELSWIDTH) || mode->dmPelsWidth == current.dmPelsWidth) &&
                      (!(mode->dmFields & DM_PELSHEIGHT) || mode->dmPelsHeight == current.dmPelsHeight);
    return same ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
  }
};

}  // namespace

DisplaySettings& DisplayModes() {
  State& state = W();
  if (!state.displayModes) state.displayModes = std::make_unique<CurrentModeOnly>();
  return *state.displayModes;
}

}  // namespace platform::wayland
