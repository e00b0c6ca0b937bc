// The texture formats decoded from bytes in memory, with no GL, no message
// box and no file. Each format comes as its steps (its header, then the
// pixels that follow it), which the texture's loaders take between their
// reads, and as one call on a whole file in memory. JPEG has its own
// decoder, JpegReader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "texture/ByteArray.h"

namespace decoding {

// A decoded picture: rows as handed to OpenGL, row 0 first.
struct DecodedImage {
  std::uint32_t width = 0, height = 0, bytesPerPixel = 0;
  ByteArray pixels;
};

// TGA: uncompressed true colour of 24 or 32 bits, stored B, G, R (, A).
struct TgaHeader {
  static constexpr std::size_t kSize = 18;
  bool signature = false;  // the twelve bytes of an uncompressed true-colour image
  std::uint32_t width = 0, height = 0, bitsPerPixel = 0;

  bool HasPixels() const { return width != 0 && height != 0; }
  bool DepthSupported() const { return bitsPerPixel == 24 || bitsPerPixel == 32; }
  // The bytes of the pixels; nothing when they do not fit 32 bits.
  std::optional<std::uint32_t> PixelBytes() const;
};
TgaHeader ReadTgaHeader(std::span<const std::uint8_t, TgaHeader::kSize> bytes);
// B, G, R (, A) pixels to R, G, B (, A), in place.
void TgaToRgb(std::span<std::uint8_t> pixels, std::uint32_t bitsPerPixel);
std::optional<DecodedImage> DecodeTga(std::span<const std::uint8_t> file);

// BMP: bottom-up, uncompressed, 24 bits a pixel, the 40-byte info header;
// rows padded to 4 bytes.
struct BmpHeader {
  static constexpr std::size_t kSize = 54;  // file header and info header
  bool supported = false;
  std::uint32_t width = 0, height = 0, coloursUsed = 0, sizeImage = 0;

  // The bytes of the colour table before the pixels.
  std::uint64_t ColourTableBytes() const { return 4ull * coloursUsed; }
  // The bytes of pixels to read (sizeImage, or all rows when it is 0);
  // nothing when the sizes do not fit 32 bits or cannot hold every row.
  std::optional<std::uint32_t> PixelBytes() const;
};
BmpHeader ReadBmpHeader(std::span<const std::uint8_t, BmpHeader::kSize> bytes);
// Each row's B, G, R pixels to R, G, B in place, the filler stepped over.
void BmpToRgb(std::span<std::uint8_t> pixels, const BmpHeader& header);
std::optional<DecodedImage> DecodeBmp(std::span<const std::uint8_t> file);

// WAL: one byte a pixel, an index into the 256 R, G, B colours of a palette file.
struct WalHeader {
  static constexpr std::size_t kSize = 100;
  static constexpr std::size_t kPaletteSize = 768;
  std::int32_t width = 0, height = 0;

  // The bytes of the R, G, B picture; nothing when a size is negative or the
  // product does not fit 32 bits.
  std::optional<std::uint32_t> RgbBytes() const;
};
WalHeader ReadWalHeader(std::span<const std::uint8_t, WalHeader::kSize> bytes);
// The colours of `indices` into `rgb`, three bytes an index.
void WalToRgb(std::span<const std::uint8_t> indices, std::span<const std::uint8_t, WalHeader::kPaletteSize> palette,
              std::uint8_t* rgb);
std::optional<DecodedImage> DecodeWal(std::span<const std::uint8_t> file, std::span<const std::uint8_t> palette);

}  // namespace decoding
