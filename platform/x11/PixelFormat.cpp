#include "platform/winapi/PixelFormat.h"

#include <bit>
#include <climits>

#include "platform/winapi/linux/GdiObjects.h"
#include "platform/x11/PixelFormatTable.h"
#include "platform/x11/PresentedFrame.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform {
namespace {

BYTE MaskBits(unsigned long mask) { return static_cast<BYTE>(std::popcount(mask)); }
BYTE MaskShift(unsigned long mask) { return mask ? static_cast<BYTE>(std::countr_zero(mask)) : 0; }

int Attribute(Display* display, GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(display, config, attribute, &value);
  return value;
}

PIXELFORMATDESCRIPTOR Describe(Display* display, GLXFBConfig config, const XVisualInfo& visual) {
  auto bits = [&](int attribute) { return static_cast<BYTE>(Attribute(display, config, attribute)); };
  PIXELFORMATDESCRIPTOR d{};
  d.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  d.nVersion = 1;
  d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if (Attribute(display, config, GLX_DOUBLEBUFFER)) d.dwFlags |= PFD_DOUBLEBUFFER;
  if (visual.c_class == PseudoColor || visual.c_class == GrayScale) d.dwFlags |= PFD_NEED_PALETTE;
  const bool rgba = Attribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT;
  d.iPixelType = rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
  if (visual.red_mask) {
    d.cRedBits = MaskBits(visual.red_mask);
    d.cRedShift = MaskShift(visual.red_mask);
    d.cGreenBits = MaskBits(visual.green_mask);
    d.cGreenShift = MaskShift(visual.green_mask);
    d.cBlueBits = MaskBits(visual.blue_mask);
    d.cBlueShift = MaskShift(visual.blue_mask);
  } else {
    d.cRedBits = bits(GLX_RED_SIZE);
    d.cGreenBits = bits(GLX_GREEN_SIZE);
    d.cBlueBits = bits(GLX_BLUE_SIZE);
  }
  d.cColorBits = rgba ? static_cast<BYTE>(d.cRedBits + d.cGreenBits + d.cBlueBits) : bits(GLX_BUFFER_SIZE);
  d.cAlphaBits = bits(GLX_ALPHA_SIZE);
  if (d.cAlphaBits) d.cAlphaShift = static_cast<BYTE>(d.cRedBits + d.cGreenBits + d.cBlueBits);
  d.cAccumRedBits = bits(GLX_ACCUM_RED_SIZE);
  d.cAccumGreenBits = bits(GLX_ACCUM_GREEN_SIZE);
  d.cAccumBlueBits = bits(GLX_ACCUM_BLUE_SIZE);
  d.cAccumAlphaBits = bits(GLX_ACCUM_ALPHA_SIZE);
  d.cAccumBits = static_cast<BYTE>(d.cAccumRedBits + d.cAccumGreenBits + d.cAccumBlueBits + d.cAccumAlphaBits);
  d.cDepthBits = bits(GLX_DEPTH_SIZE);
  d.cStencilBits = bits(GLX_STENCIL_SIZE);
  d.cAuxBuffers = bits(GLX_AUX_BUFFERS);
  d.iLayerType = PFD_MAIN_PLANE;
  return d;
}

// The window-capable configurations of the default screen that have a visual.
std::vector<PixelFormatEntry> LoadRealFormats() {
  std::vector<PixelFormatEntry> formats;
  Display* display = XDisplay();
  if (!display) return formats;
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
  for (int i = 0; i < count; ++i) {
    if (!(Attribute(display, configs[i], GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) continue;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
    if (!visual) continue;
    formats.push_back({Describe(display, configs[i], *visual), configs[i], *visual});
    XFree(visual);
  }
  if (configs) XFree(configs);
  return formats;
}

const std::vector<PixelFormatEntry>& Formats() {
  XState& state = X();
  if (!state.scriptedFormats.empty()) return state.scriptedFormats;
  if (!state.realFormats) state.realFormats = LoadRealFormats();
  return *state.realFormats;
}

// Lower is better; INT_MAX rules the format out.
int Mismatch(const PIXELFORMATDESCRIPTOR& want, const PixelFormatEntry& have, VisualID windowVisual) {
  const PIXELFORMATDESCRIPTOR& d = have.descriptor;
  const DWORD required = want.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  if ((d.dwFlags & required) != required || d.iPixelType != want.iPixelType) return INT_MAX;
  int score = 0;
  if (!(want.dwFlags & PFD_DOUBLEBUFFER) && (d.dwFlags & PFD_DOUBLEBUFFER)) score += 1000;
  if (d.cDepthBits < want.cDepthBits) score += 100000;
  if (d.cStencilBits < want.cStencilBits) score += 100000;
  if (d.cColorBits < want.cColorBits) score += 10000;
  score += 10 * (d.cDepthBits - want.cDepthBits < 0 ? 0 : d.cDepthBits - want.cDepthBits);
  score += 10 * (d.cStencilBits > want.cStencilBits ? d.cStencilBits - want.cStencilBits : 0);
  score += d.cColorBits > want.cColorBits ? d.cColorBits - want.cColorBits : 0;
  score += d.cAlphaBits > want.cAlphaBits ? d.cAlphaBits - want.cAlphaBits : 0;
  score += 5 * (d.cAccumBits + d.cAuxBuffers);
  // The window's own visual spares making the window anew.
  if (have.config && have.visual.visualid != windowVisual) score += 50;
  return score;
}

}  // namespace

const PixelFormatEntry* PixelFormatAt(int format) {
  const auto& formats = Formats();
  if (format < 1 || format > static_cast<int>(formats.size())) return nullptr;
  return &formats[static_cast<std::size_t>(format - 1)];
}

void UseScriptedPixelFormats(std::vector<PIXELFORMATDESCRIPTOR> formats) {
  std::vector<PixelFormatEntry>& scripted = X().scriptedFormats;
  scripted.clear();
  for (const auto& descriptor : formats) scripted.push_back({descriptor, nullptr, {}});
}

}  // namespace platform

using platform::PixelFormatAt;
using platform::PixelFormatEntry;

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  platform::DeviceContext* context = platform::LiveDC(dc);
  if (!context || !request) return 0;
  const VisualID windowVisual =
      context->window && context->window->visual ? XVisualIDFromVisual(context->window->visual) : 0;
  int best = 0, bestScore = INT_MAX;
  for (int format = 1; const PixelFormatEntry* entry = PixelFormatAt(format); ++format) {
    const int score = platform::Mismatch(*request, *entry, windowVisual);
    if (score < bestScore) best = format, bestScore = score;
  }
  return best;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  platform::DeviceContext* context = platform::LiveDC(dc);
  const PixelFormatEntry* entry = PixelFormatAt(format);
  if (!context || !context->window || !entry) return 0;
  platform::Window& window = *context->window;
  if (window.pixelFormat != 0) return window.pixelFormat == format;
  // An X window's visual is fixed when it is made, so a format with another
  // visual makes the window anew; nothing has drawn into it yet.
  if (entry->config && window.xid && XVisualIDFromVisual(window.visual) != entry->visual.visualid)
    window.Recreate(entry->visual.visual, entry->visual.depth);
  window.pixelFormat = format;
  return 1;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* description) {
  if (!platform::LiveDC(dc)) return 0;
  const PixelFormatEntry* entry = PixelFormatAt(format);
  if (!entry) return 0;
  if (description && size >= sizeof(PIXELFORMATDESCRIPTOR)) *description = entry->descriptor;
  int count = 0;
  while (PixelFormatAt(count + 1)) ++count;
  return count;
}

BOOL SwapBuffers(HDC dc) {
  platform::DeviceContext* context = platform::LiveDC(dc);
  if (!context || !context->window || !context->window->xid) return 0;
  const PixelFormatEntry* entry = PixelFormatAt(context->window->pixelFormat);
  if (!entry || !entry->config) return 0;
  platform::KeepFrameBeforeSwap(*context->window);
  glXSwapBuffers(platform::XDisplay(), context->window->xid);
  return 1;
}
