/*
 * Scores a pixel format against a request by adding penalties, whose sizes rank a shortfall above
 * any surplus.
 */
#include "platform/linux/PixelFormatMatch.h"

#include <climits>

namespace platform {

int Mismatch(const PIXELFORMATDESCRIPTOR& want, const PIXELFORMATDESCRIPTOR& d) {
  // Only these three flags can rule a format out; other requested flags are ignored.
  const DWORD required = want.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  if ((d.dwFlags & required) != required || d.iPixelType != want.iPixelType) return INT_MAX;
  int score = 0;
  if (!(want.dwFlags & PFD_DOUBLEBUFFER) && (d.dwFlags & PFD_DOUBLEBUFFER)) score += 1000;
  if (d.cDepthBits < want.cDepthBits) score += 100000;
  if (d.cStencilBits < want.cStencilBits) score += 100000;
  if (d.cColorBits < want.cColorBits) score += 10000;
  // The bit counts promote to int, so a shortfall goes negative and is clamped: 24 wanted and 32
  // offered adds 80.
  score += 10 * (d.cDepthBits - want.cDepthBits < 0 ? 0 : d.cDepthBits - want.cDepthBits);
  score += 10 * (d.cStencilBits > want.cStencilBits ? d.cStencilBits - want.cStencilBits : 0);
  score += d.cColorBits > want.cColorBits ? d.cColorBits - want.cColorBits : 0;
  score += d.cAlphaBits > want.cAlphaBits ? d.cAlphaBits - want.cAlphaBits : 0;
  score += 5 * (d.cAccumBits + d.cAuxBuffers);
  return score;
}

}  // namespace platform
