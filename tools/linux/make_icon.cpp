// Draws the program's icon (IconPicture.h) at SIZE x SIZE pixels, as a PNG
// with alpha.
//   make_icon SIZE OUTPUT.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/IconPicture.h"

// Takes each pixel from icon_picture::Pixel, gathers a row in one reused buffer and lets libpng
// compress it into the file. Returns 2 for bad arguments, 1 when the file or libpng fails.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int size = std::atoi(argv[1]);
  if (size < 1 || size > 1024) return 2;
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  std::vector<png_byte> row(static_cast<std::size_t>(size) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A fatal libpng error in a later call jumps back here, so this branch cleans up for those too.
  // `info` is tested first because png_jmpbuf needs a live `png`.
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
    for (int x = 0; x < size; ++x) {
      const icon_picture::Rgba pixel = icon_picture::Pixel(size, x, y);
      png_byte* rgba = &row[static_cast<std::size_t>(x) * 4];
      rgba[0] = pixel.r, rgba[1] = pixel.g, rgba[2] = pixel.b, rgba[3] = pixel.a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  return std::fclose(out) == 0 ? 0 : 1;
}
