// Draws the program's texture, "fan3.jpg": a fan of eight coloured blades,
// a white arrow pointing up at the top and a red bar along the left edge, so
// that the picture's orientation shows on every face of the cube. No pixel
// is darker than a deep blue.
//   make_fan3 OUTPUT.jpg
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

constexpr int kSize = 256;

struct Rgb {
  unsigned char r, g, b;
};

Rgb Blade(double angle) {
  static constexpr Rgb kColours[8] = {{230, 60, 60},  {240, 160, 40}, {230, 220, 50}, {80, 200, 80},
                                      {50, 190, 200}, {70, 110, 230}, {150, 80, 220}, {230, 90, 170}};
  const double turn = (angle + std::numbers::pi) / (2 * std::numbers::pi);
  return kColours[static_cast<int>(turn * 8) % 8];
}

Rgb Pixel(int x, int y) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = kSize;
  info.image_height = kSize;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Rgb p = Pixel(x, y);
      row[3 * x] = p.r, row[3 * x + 1] = p.g, row[3 * x + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0 ? 0 : 1;
}
