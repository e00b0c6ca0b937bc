// Draws the program's icon: its picture (FanPicture.h) scaled to SIZE x SIZE
// pixels, in a square with rounded corners, as a PNG with alpha.
//   make_icon SIZE OUTPUT.png
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/FanPicture.h"

namespace {

constexpr int kSamples = 4;  // per side of a pixel, for smooth edges and corners

// Whether a point of the unit square lies inside the rounded square.
bool Inside(double u, double v) {
  constexpr double kRadius = 0.18;
  const double du = std::max({kRadius - u, u - (1 - kRadius), 0.0});
  const double dv = std::max({kRadius - v, v - (1 - kRadius), 0.0});
  return du * du + dv * dv <= kRadius * kRadius;
}

// R, G, B, A of the icon's pixel (x, y), averaged over its samples.
void IconPixel(int size, int x, int y, png_byte* out) {
  int r = 0, g = 0, b = 0, covered = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      const double u = (x + (sx + 0.5) / kSamples) / size, v = (y + (sy + 0.5) / kSamples) / size;
      if (!Inside(u, v)) continue;
      const fan_picture::Rgb p =
          fan_picture::Pixel(static_cast<int>(u * fan_picture::kSize), static_cast<int>(v * fan_picture::kSize));
      r += p.r, g += p.g, b += p.b, ++covered;
    }
  const int samples = kSamples * kSamples;
  out[0] = static_cast<png_byte>(covered ? r / covered : 0);
  out[1] = static_cast<png_byte>(covered ? g / covered : 0);
  out[2] = static_cast<png_byte>(covered ? b / covered : 0);
  out[3] = static_cast<png_byte>(covered * 255 / samples);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int size = std::atoi(argv[1]);
  if (size < 1 || size > 1024) return 2;
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  std::vector<png_byte> row(static_cast<std::size_t>(size) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return 1;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) IconPixel(size, x, y, &row[static_cast<std::size_t>(x) * 4]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 ? 0 : 1;
}
