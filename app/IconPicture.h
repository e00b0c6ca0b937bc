// The program's icon: its picture (FanPicture.h) scaled into a square with
// rounded corners, with alpha. Drawn by the build into the icon files of the
// install and into the icon the window shows in task bars and switchers
// (tools/make_window_icon.cpp).
#pragma once

#include <algorithm>

#include "app/FanPicture.h"

namespace icon_picture {

struct Rgba {
  unsigned char r, g, b, a;
};

constexpr int kSamples = 4;  // per side of a pixel, for smooth edges and corners

// Whether a point of the unit square lies inside the rounded square.
inline bool Inside(double u, double v) {
  constexpr double kRadius = 0.18;
  const double du = std::max({kRadius - u, u - (1 - kRadius), 0.0});
  const double dv = std::max({kRadius - v, v - (1 - kRadius), 0.0});
  return du * du + dv * dv <= kRadius * kRadius;
}

// The pixel (x, y) of the icon at `size` x `size`, top row first, averaged
// over its samples.
inline Rgba Pixel(int size, int x, int y) {
  int r = 0, g = 0, b = 0, covered = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      const double u = (x + (sx + 0.5) / kSamples) / size, v = (y + (sy + 0.5) / kSamples) / size;
      if (!Inside(u, v)) continue;
      const fan_picture::Rgb p =
          fan_picture::Pixel(static_cast<int>(u * fan_picture::kSize), static_cast<int>(v * fan_picture::kSize));
      r += p.r, g += p.g, b += p.b, ++covered;
    }
  constexpr int kAll = kSamples * kSamples;
  return {static_cast<unsigned char>(covered ? r / covered : 0), static_cast<unsigned char>(covered ? g / covered : 0),
          static_cast<unsigned char>(covered ? b / covered : 0), static_cast<unsigned char>(covered * 255 / kAll)};
}

}  // namespace icon_picture
