// The program's picture, a 256 x 256 fan of eight coloured blades with a
// white arrow pointing up at the top and a red bar along the left edge, so
// that its orientation shows on every face of the cube. No pixel is darker
// than a deep blue. Drawn into fan3.jpg and, scaled, into the icon. Drawn in
// whole numbers only, so that every build's generator (x87 or SSE, any
// processor) draws the same pixels.
#pragma once

#include <cstdlib>

namespace fan_picture {

constexpr int kSize = 256;

struct Rgb {
  unsigned char r, g, b;
};

// The blade at the direction (dx, dy) from the centre: eight sectors of 45
// degrees counted from the left edge's direction, through the top; a point
// on a diagonal belongs to the odd-numbered sector of the two.
inline Rgb Blade(int dx, int dy) {
  static constexpr Rgb kColours[8] = {{230, 60, 60},  {240, 160, 40}, {230, 220, 50}, {80, 200, 80},
                                      {50, 190, 200}, {70, 110, 230}, {150, 80, 220}, {230, 90, 170}};
  const int across = std::abs(dx), along = std::abs(dy);
  int sector;
  if (dy < 0)
    sector = dx < 0 ? (along >= across ? 1 : 0) : (along > across ? 2 : 3);
  else
    sector = dx > 0 ? (along >= across ? 5 : 4) : (along > across ? 6 : 7);
  return kColours[sector];
}

// The pixel at (x, y) of the 256 x 256 picture, top row first.
inline Rgb Pixel(int x, int y) {
  // Twice the distance from the centre, which lies between four pixels.
  const int dx = 2 * x - kSize + 1, dy = 2 * y - kSize + 1;
  // The arrow: a triangle with its tip near the top edge, over a shaft.
  const bool head = y >= 12 && y < 60 && 2 * std::abs(dx) <= 3 * (y - 12);
  const bool shaft = y >= 60 && y < 110 && std::abs(dx) <= 18;
  if (head || shaft) return {250, 250, 250};
  if (x < 24) return {220, 30, 40};       // the left edge
  const int radius2 = dx * dx + dy * dy;  // four times the squared radius
  if (radius2 < 4 * 14 * 14) return {250, 250, 250};
  if (radius2 > 4 * 120 * 120) return {40, 40, 110};
  return Blade(dx, dy);
}

}  // namespace fan_picture
