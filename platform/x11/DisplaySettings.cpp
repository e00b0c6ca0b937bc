/*
 * Reads and changes the screen's display mode through RandR, in the terms of the Windows
 * display-settings calls. The constructor picks one output with the CRTC that drives it and
 * records the mode in force; without them, Mode and Change only report failure. Each later call
 * fetches the screen resources again and looks modes up in them by identifier. Change works out a
 * size, finds a mode of that size on the output and hands it to SetMode, as it does the recorded
 * mode when asked to restore. DisplayModes makes the single instance on first use and keeps it in
 * the shared X state.
 */
#include "platform/winapi/DisplaySettings.h"

#include <X11/extensions/Xrandr.h>

#include <memory>

#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {
namespace {

// Display modes on the X RandR extension: the modes of the screen's first
// connected output. The mode it has at first use is the one restored.
class RandRDisplaySettings : public DisplaySettings {
 public:
  // Each early return leaves crtc_ at None, the value by which Change knows that there is nothing
  // to act on.
  RandRDisplaySettings() {
    Display* display = XDisplay();
    if (!display) return;
    root_ = DefaultRootWindow(display);
    bitsPerPixel_ = ScreenBitsPerPixel(display);
    Resources resources(display, root_);
    if (!resources) return;
    FindOutput(display, resources.get());
    if (crtc_) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources.get(), crtc_);
      if (crtc) startMode_ = crtc->mode;
      XRRFreeCrtcInfo(crtc);
    }
  }

  // Fails once modeNum passes the output's last mode, so a caller can count up from 0 until it
  // gets false.
  bool Mode(DWORD modeNum, DEVMODEA& mode) override {
    Display* display = XDisplay();
    if (!display || !output_) return false;
    Resources resources(display, root_);
    return resources && DescribeMode(display, resources.get(), modeNum, mode);
  }

  LONG Change(const DEVMODEA* mode, DWORD) override {
    Display* display = XDisplay();
    if (!display || !crtc_) return DISP_CHANGE_FAILED;
    Resources resources(display, root_);
    if (!resources) return DISP_CHANGE_FAILED;
    // A null mode asks for the mode recorded by the constructor.
    if (!mode) return SetMode(display, resources.get(), startMode_);
    // Fields the caller did not flag come from the mode in force: with 1920x1080 current and only
    // DM_PELSWIDTH set to 1280, the mode looked for is 1280x1080.
    DEVMODEA current{};
    if (!DescribeMode(display, resources.get(), ENUM_CURRENT_SETTINGS, current)) return DISP_CHANGE_FAILED;
    const DWORD bits = mode->dmFields & DM_BITSPERPEL ? mode->dmBitsPerPel : current.dmBitsPerPel;
    const DWORD width = mode->dmFields & DM_PELSWIDTH ? mode->dmPelsWidth : current.dmPelsWidth;
    const DWORD height = mode->dmFields & DM_PELSHEIGHT ? mode->dmPelsHeight : current.dmPelsHeight;
    // The colour depth of an X screen is fixed.
    if (bits != bitsPerPixel_) return DISP_CHANGE_BADMODE;
    const RRMode id = FindOutputMode(display, resources.get(), width, height);
    if (id == None) return DISP_CHANGE_BADMODE;
    return SetMode(display, resources.get(), id);
  }

 private:
  struct ResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
  };
  // Screen resources fetched anew, so that modes added meanwhile are seen;
  // as the server knows them, without making it probe the outputs (which
  // on a real display reads each monitor's description again), unless it
  // knows of none yet.
  struct Resources : std::unique_ptr<XRRScreenResources, ResourcesDeleter> {
    Resources(Display* display, ::Window root)
        : std::unique_ptr<XRRScreenResources, ResourcesDeleter>(XRRGetScreenResourcesCurrent(display, root)) {
      // The slower call, which probes the outputs, is made only when the first gave no resources
      // or no outputs.
      if (!get() || get()->noutput == 0) reset(XRRGetScreenResources(display, root));
    }
  };

  // Mode `modeNum` of the output, or the one in force.
  bool DescribeMode(Display* display, XRRScreenResources* resources, DWORD modeNum, DEVMODEA& mode) const {
    // Stays None if the query fails or modeNum is past the list; FindMode then finds no entry and
    // the method returns false with `mode` untouched.
    RRMode id = None;
    if (modeNum == ENUM_CURRENT_SETTINGS) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, crtc_);
      if (crtc) id = crtc->mode;
      XRRFreeCrtcInfo(crtc);
    } else {
      XRROutputInfo* output = XRRGetOutputInfo(display, resources, output_);
      if (output && modeNum < static_cast<DWORD>(output->nmode)) id = output->modes[modeNum];
      XRRFreeOutputInfo(output);
    }
    const XRRModeInfo* info = FindMode(resources, id);
    if (!info) return false;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = bitsPerPixel_;
    mode.dmPelsWidth = info->width;
    mode.dmPelsHeight = info->height;
    mode.dmDisplayFrequency = RefreshRate(*info);
    return true;
  }

  // Depth counts the bits that carry colour, while the result counts the bits a pixel takes in
  // storage: a screen of depth 24 commonly has 32 bits per pixel. The depth itself is the answer
  // when no format lists it.
  static DWORD ScreenBitsPerPixel(Display* display) {
    const int depth = DefaultDepth(display, DefaultScreen(display));
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    DWORD bits = static_cast<DWORD>(depth);
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = static_cast<DWORD>(formats[i].bits_per_pixel);
    if (formats) XFree(formats);
    return bits;
  }

  static DWORD RefreshRate(const XRRModeInfo& info) {
    // Pixel clock over the pixels of a whole frame, blanking included, rounded to the nearest:
    // 148500000 / (2200 * 1125) gives 60. A mode with a zero total reports 0 rather than dividing
    // by it.
    const double pixels = static_cast<double>(info.hTotal) * info.vTotal;
    return pixels > 0 ? static_cast<DWORD>(static_cast<double>(info.dotClock) / pixels + 0.5) : 0;
  }

  // The result points into `resources` and is valid only as long as they are.
  static const XRRModeInfo* FindMode(const XRRScreenResources* resources, RRMode id) {
    for (int i = 0; i < resources->nmode; ++i)
      if (resources->modes[i].id == id) return &resources->modes[i];
    return nullptr;
  }

  // Takes an output only if it is connected and has a CRTC, and sets output_ and crtc_ together.
  // With no primary output the first such one wins. With a primary, the others are passed over
  // except the last in the list: of A, B, C with B primary and lit, A is skipped and B ends the
  // loop.
  void FindOutput(Display* display, XRRScreenResources* resources) {
    const RROutput primary = XRRGetOutputPrimary(display, root_);
    for (int i = 0; i < resources->noutput && !crtc_; ++i) {
      XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
      if (output && output->connection == RR_Connected && output->crtc &&
          (primary == None || resources->outputs[i] == primary || i == resources->noutput - 1)) {
        output_ = resources->outputs[i];
        crtc_ = output->crtc;
      }
      XRRFreeOutputInfo(output);
    }
  }

  // Output modes are bare identifiers, so each size is looked up in the screen's resources. Of
  // several modes with the same size, the first in the output's list wins, whatever its refresh
  // rate.
  RRMode FindOutputMode(Display* display, XRRScreenResources* resources, DWORD width, DWORD height) {
    RRMode found = None;
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, output_);
    for (int i = 0; output && i < output->nmode && found == None; ++i) {
      const XRRModeInfo* info = FindMode(resources, output->modes[i]);
      if (info && info->width == width && info->height == height) found = info->id;
    }
    XRRFreeOutputInfo(output);
    return found;
  }

  LONG SetMode(Display* display, XRRScreenResources* resources, RRMode id) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, crtc_);
    if (!crtc) return DISP_CHANGE_FAILED;
    // The mode in force already is left alone: setting it again may make the screen flicker.
    if (crtc->mode == id) {
      XRRFreeCrtcInfo(crtc);
      return DISP_CHANGE_SUCCESSFUL;
    }
    // The screen keeps its size: a mode larger than the screen is refused.
    XErrorTrap trap;
    // Only the mode changes: position, rotation and outputs are passed back as the CRTC has them.
    Status status = XRRSetCrtcConfig(display, resources, crtc_, CurrentTime, crtc->x, crtc->y, id, crtc->rotation,
                                     crtc->outputs, crtc->noutput);
    // Not freed earlier, because the request above reads the position, rotation and output list
    // from it.
    XRRFreeCrtcInfo(crtc);
    // Failure can show in two ways, as an X error caught by the trap or as a status in the reply,
    // and either one counts.
    const bool failed = trap.SyncFailed() || status != RRSetConfigSuccess;
    return failed ? DISP_CHANGE_FAILED : DISP_CHANGE_SUCCESSFUL;
  }

  ::Window root_ = 0;
  DWORD bitsPerPixel_ = 0;
  RROutput output_ = None;
  RRCrtc crtc_ = None;
  // Written only by the constructor, so later mode changes do not alter what a restore goes back
  // to.
  RRMode startMode_ = None;
};

}  // namespace

// The first call fixes which mode a restore returns to, so it has to come before anything changes
// the mode.
DisplaySettings& DisplayModes() {
  XState& state = X();
  if (!state.randrSettings) state.randrSettings = std::make_unique<RandRDisplaySettings>();
  return *state.randrSettings;
}

}  // namespace platform::x11
