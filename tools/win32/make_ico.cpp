// Draws the program's icon (IconPicture.h) into a Windows icon file holding
// it at 16, 24, 32, 48, 64, 128 and 256 pixels, as the executable's icon
// resource takes it: each as a 32-bit image with alpha and its mask, but the
// 256-pixel one as a PNG, as Windows' own icons store it.
//   make_ico OUTPUT.ico
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/IconPicture.h"
#include "tools/win32/LittleEndian.h"

namespace {

using little_endian::Put16;
using little_endian::Put32;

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

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBigEndian32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// One image as a PNG: 8-bit RGBA, top row first, each row unfiltered, the
// whole compressed at zlib's best; empty where zlib fails.
std::vector<std::uint8_t> PngImage(int size) {
  const auto side = static_cast<std::uint32_t>(size);
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < size; ++y) {
    rows.push_back(0);  // filter: none
    for (int x = 0; x < size; ++x) {
      const icon_picture::Rgba pixel = icon_picture::Pixel(size, x, y);
      rows.insert(rows.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  packed.resize(packedSize);
  std::vector<std::uint8_t> header;
  PutBigEndian32(header, side);
  PutBigEndian32(header, side);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, no interlace
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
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
    const std::vector<std::uint8_t> image = size == 256 ? PngImage(size) : Image(size);
    if (image.empty()) return 1;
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
