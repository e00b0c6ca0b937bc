// Draws the program's texture, "fan3.jpg" (FanPicture.h).
//   make_fan3 OUTPUT.jpg
#include <cstdio>
#include <vector>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "app/FanPicture.h"

using fan_picture::kSize;

// Feeds the colours of fan_picture::Pixel to libjpeg one row at a time through a single buffer.
// The standard error handler ends the process on a fatal error, so no call below is checked for
// one.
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
  // Reads in_color_space, so that is set before; it also sets default quantization tables, so the
  // quality comes after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const fan_picture::Rgb p = fan_picture::Pixel(x, y);
      row[3 * x] = p.r, row[3 * x + 1] = p.g, row[3 * x + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Writes out what the compressor still holds, so it must come before fclose.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0 ? 0 : 1;
}
