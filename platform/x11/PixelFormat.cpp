/*
 * Offers the display's GLX configurations as numbered Windows pixel formats and presents windows
 * that use them. The list is built once and kept in the shared X state, unless scripted formats
 * are set, which then take its place. A format number is a position in that list counted from 1;
 * ChoosePixelFormat finds one by score, SetPixelFormat stores it in the window, and SwapBuffers
 * and the GL context code look it up again from there. A window's format can be set only once, and
 * setting it may make the X window anew.
 */
#include "platform/winapi/PixelFormat.h"

#include <bit>
#include <climits>
#include <map>

#include "platform/linux/PixelFormatMatch.h"
#include "platform/winapi/linux/GdiObjects.h"
#include "platform/x11/ConfigAttributes.h"
#include "platform/x11/PixelFormatTable.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {
namespace {

BYTE MaskBits(unsigned long mask) { return static_cast<BYTE>(std::popcount(mask)); }
// The position of the lowest set bit: 0xFF0000 has 8 bits and shift 16. A zero mask is answered
// apart, since counting its trailing zeros would give the width of the type.
BYTE MaskShift(unsigned long mask) { return mask ? static_cast<BYTE>(std::countr_zero(mask)) : 0; }

PIXELFORMATDESCRIPTOR Describe(const ConfigAttributes& config, const XVisualInfo& visual) {
  PIXELFORMATDESCRIPTOR d{};
  d.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  d.nVersion = 1;
  d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if (config.doubleBuffer) d.dwFlags |= PFD_DOUBLEBUFFER;
  if (visual.c_class == PseudoColor || visual.c_class == GrayScale) d.dwFlags |= PFD_NEED_PALETTE;
  const bool rgba = config.renderType & GLX_RGBA_BIT;
  d.iPixelType = rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
  // Without colour masks the sizes come from the configuration, and the shifts stay 0.
  if (visual.red_mask) {
    d.cRedBits = MaskBits(visual.red_mask);
    d.cRedShift = MaskShift(visual.red_mask);
    d.cGreenBits = MaskBits(visual.green_mask);
    d.cGreenShift = MaskShift(visual.green_mask);
    d.cBlueBits = MaskBits(visual.blue_mask);
    d.cBlueShift = MaskShift(visual.blue_mask);
  } else {
    d.cRedBits = static_cast<BYTE>(config.red);
    d.cGreenBits = static_cast<BYTE>(config.green);
    d.cBlueBits = static_cast<BYTE>(config.blue);
  }
  // Alpha is left out of the colour bits: 8 bits each of red, green, blue and alpha give 24, not
  // 32. A colour-index format reports its whole buffer size.
  d.cColorBits =
      rgba ? static_cast<BYTE>(d.cRedBits + d.cGreenBits + d.cBlueBits) : static_cast<BYTE>(config.bufferSize);
  d.cAlphaBits = static_cast<BYTE>(config.alpha);
  // The visual has no alpha mask to read, so alpha is taken to lie just above the colours: at
  // shift 24 for 8 bits of each.
  if (d.cAlphaBits) d.cAlphaShift = static_cast<BYTE>(d.cRedBits + d.cGreenBits + d.cBlueBits);
  d.cAccumRedBits = static_cast<BYTE>(config.accumRed);
  d.cAccumGreenBits = static_cast<BYTE>(config.accumGreen);
  d.cAccumBlueBits = static_cast<BYTE>(config.accumBlue);
  d.cAccumAlphaBits = static_cast<BYTE>(config.accumAlpha);
  d.cAccumBits = static_cast<BYTE>(d.cAccumRedBits + d.cAccumGreenBits + d.cAccumBlueBits + d.cAccumAlphaBits);
  d.cDepthBits = static_cast<BYTE>(config.depth);
  d.cStencilBits = static_cast<BYTE>(config.stencil);
  d.cAuxBuffers = static_cast<BYTE>(config.auxBuffers);
  d.iLayerType = PFD_MAIN_PLANE;
  return d;
}

// Every visual of the display by its id, the first where screens share one.
std::map<VisualID, XVisualInfo> VisualsById(Display* display) {
  std::map<VisualID, XVisualInfo> visuals;
  XVisualInfo pattern{};
  int count = 0;
  XVisualInfo* list = XGetVisualInfo(display, VisualNoMask, &pattern, &count);
  // The entries are copied by value, so the list can be freed before the map is used.
  for (int i = 0; i < count; ++i) visuals.emplace(list[i].visualid, list[i]);
  if (list) XFree(list);
  return visuals;
}

}  // namespace

std::vector<PixelFormatEntry> DescribeFormats(Display* display, ServerConfigs* server) {
  std::vector<PixelFormatEntry> formats;
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
  // With no `server` this empty map makes every lookup below miss, so each configuration is asked
  // for its attributes through GLX.
  static const std::map<int, ConfigAttributes> kNone;
  const std::map<int, ConfigAttributes>& described = server ? server->Read() : kNone;
  const std::map<VisualID, XVisualInfo> visuals = VisualsById(display);
  for (int i = 0; i < count; ++i) {
    int id = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_FBCONFIG_ID, &id);
    const auto found = described.find(id);
    const ConfigAttributes attributes =
        found != described.end() ? found->second : AskConfigAttributes(display, configs[i]);
    // Skipped configurations take no number: if the first of three is skipped, the second becomes
    // format 1.
    if (!(attributes.drawableType & GLX_WINDOW_BIT)) continue;
    const auto visual = visuals.find(static_cast<VisualID>(attributes.visualId));
    if (visual == visuals.end()) continue;
    formats.push_back({Describe(attributes, visual->second), configs[i], visual->second});
  }
  // Frees only the array; the configuration handles copied into the entries stay valid.
  if (configs) XFree(configs);
  return formats;
}

namespace {

// Scripted formats win while there are any; setting an empty list brings the real ones back. The
// real list is filled on first use and kept, even when it is empty for want of a display.
const std::vector<PixelFormatEntry>& Formats() {
  XState& state = X();
  if (!state.scriptedFormats.empty()) return state.scriptedFormats;
  if (!state.realFormats) {
    Display* display = XDisplay();
    if (!display) return *(state.realFormats = std::vector<PixelFormatEntry>{});
    ServerConfigs server(display, DefaultScreen(display));
    state.realFormats = DescribeFormats(display, &server);
  }
  return *state.realFormats;
}

// Lower is better; INT_MAX rules the format out.
int Mismatch(const PIXELFORMATDESCRIPTOR& want, const PixelFormatEntry& have, VisualID windowVisual) {
  // A real format on another visual pays 50: a score of 10 becomes 60 and loses to a 55 on the
  // window's own visual. INT_MAX is passed on unchanged, as adding to it would overflow and let a
  // ruled-out format back in.
  const int score = platform::Mismatch(want, have.descriptor);
  // The window's own visual spares making the window anew.
  return score != INT_MAX && have.config && have.visual.visualid != windowVisual ? score + 50 : score;
}

}  // namespace

// Format 1 is the first entry. Format 0, which a window holds until one is set, gives null, as do
// negative numbers and those past the end. The pointer leads into the shared list, so do not keep
// it across UseScriptedPixelFormats.
const PixelFormatEntry* PixelFormatAt(int format) {
  const auto& formats = Formats();
  if (format < 1 || format > static_cast<int>(formats.size())) return nullptr;
  return &formats[static_cast<std::size_t>(format - 1)];
}

void UseScriptedPixelFormats(std::vector<PIXELFORMATDESCRIPTOR> formats) {
  std::vector<PixelFormatEntry>& scripted = X().scriptedFormats;
  scripted.clear();
  // The null config marks the format as having no GLX side: it can be chosen and set, but creating
  // a context or swapping buffers with it fails.
  for (const auto& descriptor : formats) scripted.push_back({descriptor, nullptr, {}});
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  DeviceContext* context = LiveDC(dc);
  if (!context || !request) return 0;
  const Window* window = Own(context->window);
  // An id of 0 matches no real visual, so every real format then pays the same 50 and the order
  // rests on the descriptors alone.
  const VisualID windowVisual = window && window->visual ? XVisualIDFromVisual(window->visual) : 0;
  return BestFormat(PixelFormatAt,
                    [&](const PixelFormatEntry& entry) { return Mismatch(*request, entry, windowVisual); });
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  DeviceContext* context = LiveDC(dc);
  const PixelFormatEntry* entry = PixelFormatAt(format);
  if (!context || !context->window || !entry) return 0;
  Window& window = *Own(context->window);
  // Setting the same format again succeeds and does nothing; another one is refused.
  if (window.pixelFormat != 0) return window.pixelFormat == format;
  // An X window's visual is fixed when it is made, so a format with another
  // visual makes the window anew; nothing has drawn into it yet.
  if (entry->config && window.xid && XVisualIDFromVisual(window.visual) != entry->visual.visualid)
    window.Recreate(entry->visual.visual, entry->visual.depth);
  window.pixelFormat = format;
  return 1;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* description) {
  return LiveDC(dc) ? DescribeFormat(PixelFormatAt, format, size, description) : 0;
}

BOOL SwapBuffers(HDC dc) {
  DeviceContext* context = LiveDC(dc);
  if (!context || !context->window) return 0;
  Window& window = *Own(context->window);
  const PixelFormatEntry* entry = PixelFormatAt(window.pixelFormat);
  if (!window.xid || !entry || !entry->config) return 0;
  // This comes before the swap because GL leaves the back buffer undefined after it. A frame is
  // kept only if the current context draws into this very window; otherwise the earlier one is
  // dropped, so that no outdated picture is handed out.
  if (window.presented.Wanted(window.Sizes(), window.WhollyVisible()) && glXGetCurrentDrawable() == window.xid)
    window.presented.Keep(window.Sizes());
  else
    window.presented.Forget();
  glXSwapBuffers(XDisplay(), window.xid);
  return 1;
}

}  // namespace platform::x11
