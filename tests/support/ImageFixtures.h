// Builders of small image files for the texture tests, fuzzers and
// benchmarks: one builder per format, each field settable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct TgaHeader {
  std::uint8_t idLength = 0, colourMapType = 0, imageType = 2;
  std::uint16_t xOrigin = 0, yOrigin = 0;
  std::uint16_t width = 0, height = 0;
  std::uint8_t depth = 24, descriptor = 0;
};
// The header followed by the pixel bytes as given.
Bytes TgaFile(const TgaHeader& header, const Bytes& pixels);

struct BmpHeader {
  bool signature = true;
  std::int32_t headerSize = 40, width = 0, height = 0;
  std::uint16_t bitCount = 24;
  std::int32_t compression = 0;
  std::uint32_t sizeImage = 0, coloursUsed = 0;
};
// The two headers, coloursUsed table entries, then the pixel bytes as given.
Bytes BmpFile(const BmpHeader& header, const Bytes& pixels);

// A 100-byte WAL header with the size and the first mip offset, then the indices.
Bytes WalFile(std::int32_t width, std::int32_t height, const Bytes& indices, std::uint32_t firstMipOffset = 100);
// A palette file of `size` bytes, entry i being (i, 255 - i, i / 2) unless set.
Bytes PaletteFile(std::size_t size);

struct JpegOptions {
  int quality = 100;
  bool fullChroma = true;  // no chroma subsampling
  bool progressive = false;
  bool grayscale = false;
  bool cmyk = false;        // pixels then hold four inks (Adobe's inverted form)
  bool arithmetic = false;  // arithmetic coding instead of Huffman's
};
// A JPEG of the pixels (R, G, B; or one grey; or four inks), top row first.
Bytes JpegFile(int width, int height, const Bytes& pixels, const JpegOptions& options = {});
// The JPEG with its frame header's width and height replaced.
Bytes WithFrameSize(Bytes jpeg, std::uint16_t width, std::uint16_t height);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace testing_support
