// Draws the installer's pictures from the program's icon (IconPicture.h), as
// 24-bit bitmaps in the sizes its pages take: the side picture of the
// welcome and finish pages (164 x 314: the icon on the program's deep blue)
// and the header picture of the other pages (150 x 57: the icon on white,
// at the left, where the pages show the picture).
//   make_installer_pictures SIDE.bmp HEADER.bmp
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/IconPicture.h"
#include "tools/win32/LittleEndian.h"

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

using little_endian::Put16;
using little_endian::Put32;

// A picture of `width` x `height` on `background`, with the icon at
// `iconSize` pixels, its top left corner at (left, top), laid over it.
bool WriteBitmap(const char* path, int width, int height, Rgb background, int iconSize, int left, int top) {
  const auto rowBytes = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> file;
  file.insert(file.end(), {'B', 'M'});
  Put32(file, 14 + 40 + pixelBytes);
  Put32(file, 0);
  Put32(file, 14 + 40);
  Put32(file, 40);
  Put32(file, static_cast<std::uint32_t>(width));
  Put32(file, static_cast<std::uint32_t>(height));
  Put16(file, 1);
  Put16(file, 24);
  Put32(file, 0);  // BI_RGB
  Put32(file, pixelBytes);
  for (int i = 0; i < 4; ++i) Put32(file, 0);
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < width; ++x) {
      Rgb pixel = background;
      const int ix = x - left, iy = y - top;
      if (ix >= 0 && iy >= 0 && ix < iconSize && iy < iconSize) {
        const icon_picture::Rgba icon = icon_picture::Pixel(iconSize, ix, iy);
        const auto blend = [&](std::uint8_t over, std::uint8_t under) {
          return static_cast<std::uint8_t>((over * icon.a + under * (255 - icon.a)) / 255);
        };
        pixel = {blend(icon.r, pixel.r), blend(icon.g, pixel.g), blend(icon.b, pixel.b)};
      }
      file.insert(file.end(), {pixel.b, pixel.g, pixel.r});
    }
    file.resize(file.size() + rowBytes - static_cast<std::uint32_t>(width * 3), 0);
  }
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool side = WriteBitmap(argv[1], 164, 314, {40, 40, 110}, 128, 18, 40);
  const bool header = WriteBitmap(argv[2], 150, 57, {255, 255, 255}, 48, 6, 4);
  return side && header ? 0 : 1;
}
