// The program's icon: its picture (FanPicture.h) scaled into a square with
// rounded corners, with alpha. Drawn by the build into the icon files of the
// install and into the icon the window shows in task bars and switchers
// (tools/make_window_icon.cpp). Whole numbers only, as the picture.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/FanPicture.h"

namespace icon_picture {

struct Rgba {
  unsigned char r, g, b, a;
};

constexpr int kSamples = 4;  // per side of a pixel, for smooth edges and corners

// Whether a point (u, v) / scale of the unit square lies inside the square
// whose corners are rounded with a radius of 0.18.
inline bool Inside(std::int64_t u, std::int64_t v, std::int64_t scale) {
  const std::int64_t radius = 18 * scale, far = 82 * scale;  // in hundredths
  const std::int64_t du = std::max({radius - 100 * u, 100 * u - far, std::int64_t{0}});
  const std::int64_t dv = std::max({radius - 100 * v, 100 * v - far, std::int64_t{0}});
  return du * du + dv * dv <= radius * radius;
}

// The pixel (x, y) of the icon at `size` x `size`, top row first, averaged
// over its samples.
inline Rgba Pixel(int size, int x, int y) {
  int r = 0, g = 0, b = 0, covered = 0;
  // A sample's place, in units of 1 / (2 * kSamples * size) of the side.
  const int scale = 2 * kSamples * size;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      const int u = 2 * kSamples * x + 2 * sx + 1, v = 2 * kSamples * y + 2 * sy + 1;
      if (!Inside(u, v, scale)) continue;
      const fan_picture::Rgb p = fan_picture::Pixel(u * fan_picture::kSize / scale, v * fan_picture::kSize / scale);
      r += p.r, g += p.g, b += p.b, ++covered;
    }
  constexpr int kAll = kSamples * kSamples;
  return {static_cast<unsigned char>(covered ? r / covered : 0), static_cast<unsigned char>(covered ? g / covered : 0),
          static_cast<unsigned char>(covered ? b / covered : 0), static_cast<unsigned char>(covered * 255 / kAll)};
}

}  // namespace icon_picture
