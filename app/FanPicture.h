// The program's picture, a 256 x 256 fan of eight coloured blades with a
// white arrow pointing up at the top and a red bar along the left edge, so
// that its orientation shows on every face of the cube. No pixel is darker
// than a deep blue. Drawn into fan3.jpg and, scaled, into the icon.
#pragma once

#include <cmath>
#include <numbers>

namespace fan_picture {

constexpr int kSize = 256;

struct Rgb {
  unsigned char r, g, b;
};

inline Rgb Blade(double angle) {
  static constexpr Rgb kColours[8] = {{230, 60, 60},  {240, 160, 40}, {230, 220, 50}, {80, 200, 80},
                                      {50, 190, 200}, {70, 110, 230}, {150, 80, 220}, {230, 90, 170}};
  const double turn = (angle + std::numbers::pi) / (2 * std::numbers::pi);
  return kColours[static_cast<int>(turn * 8) % 8];
}

// The pixel at (x, y) of the 256 x 256 picture, top row first.
inline Rgb Pixel(int x, int y) {
  const double cx = x - kSize / 2.0 + 0.5, cy = y - kSize / 2.0 + 0.5;
  // The arrow: a triangle with its tip near the top edge, over a shaft.
  const bool head = y >= 12 && y < 60 && std::abs(cx) <= (y - 12) * 0.75;
  const bool shaft = y >= 60 && y < 110 && std::abs(cx) <= 9;
  if (head || shaft) return {250, 250, 250};
  if (x < 24) return {220, 30, 40};  // the left edge
  const double radius = std::hypot(cx, cy);
  if (radius < 14) return {250, 250, 250};
  if (radius > 120) return {40, 40, 110};
  return Blade(std::atan2(cy, cx));
}

}  // namespace fan_picture
