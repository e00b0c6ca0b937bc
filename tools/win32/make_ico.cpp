// Draws the program's icon (IconPicture.h) into a Windows icon file holding
// it at 16, 24, 32, 48, 64, 128 and 256 pixels, each as a 32-bit image with
// alpha and its mask, as the executable's icon resource takes it.
//   make_ico OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/IconPicture.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One image: its header (the height counts the colour rows and the mask's),
// the colours bottom row first in B, G, R, A, then the mask, 1 where the
// pixel is transparent, its rows padded to four bytes.
std::vector<std::uint8_t> Image(int size) {
  const auto side = static_cast<std::uint32_t>(size);
  const std::uint32_t maskRow = (side + 31) / 32 * 4;
  std::vector<std::uint8_t> image;
  Put32(image, 40);
  Put32(image, side);
  Put32(image, side * 2);
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);  // BI_RGB
  Put32(image, side * side * 4 + maskRow * side);
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  std::vector<std::uint8_t> mask;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskRow, 0);
    for (int x = 0; x < size; ++x) {
      const icon_picture::Rgba pixel = icon_picture::Pixel(size, x, y);
      image.insert(image.end(), {pixel.b, pixel.g, pixel.r, pixel.a});
      if (pixel.a == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    mask.insert(mask.end(), row.begin(), row.end());
  }
  image.insert(image.end(), mask.begin(), mask.end());
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  constexpr std::uint32_t kCount = sizeof sizes / sizeof *sizes;
  std::vector<std::uint8_t> directory, images;
  Put16(directory, 0);
  Put16(directory, 1);  // an icon
  Put16(directory, kCount);
  std::uint32_t offset = 6 + 16 * kCount;
  for (const int size : sizes) {
    const std::vector<std::uint8_t> image = Image(size);
    directory.push_back(static_cast<std::uint8_t>(size & 0xFF));  // 0 stands for 256
    directory.push_back(static_cast<std::uint8_t>(size & 0xFF));
    directory.push_back(0);  // no palette
    directory.push_back(0);
    Put16(directory, 1);   // planes
    Put16(directory, 32);  // bits per pixel
    Put32(directory, static_cast<std::uint32_t>(image.size()));
    Put32(directory, offset);
    offset += static_cast<std::uint32_t>(image.size());
    images.insert(images.end(), image.begin(), image.end());
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  const bool written = std::fwrite(directory.data(), 1, directory.size(), out) == directory.size() &&
                       std::fwrite(images.data(), 1, images.size(), out) == images.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
