#include "texture/ImageDecoders.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/CheckedSize.h"
#include "platform/winapi/DibStride.h"

namespace decoding {

using platform::CheckedSize32;

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Exchanges the first and third byte of `pixels` pixels of `bytes` bytes each.
void SwapRedBlue(std::uint8_t* data, std::size_t pixels, std::size_t bytes) {
  for (std::size_t i = 0; i < pixels * bytes; i += bytes) std::swap(data[i], data[i + 2]);
}

// `size` bytes of `file` from `offset` into a new image; nothing when the file is shorter.
std::optional<DecodedImage> Copied(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint32_t size) {
  if (file.size() < offset || file.size() - offset < size) return std::nullopt;
  DecodedImage image;
  image.pixels.Resize(size);
  if (size) std::memcpy(image.pixels.data(), file.data() + offset, size);
  return image;
}

}  // namespace

std::optional<std::uint32_t> TgaHeader::PixelBytes() const { return CheckedSize32(bitsPerPixel / 8u, width, height); }

TgaHeader ReadTgaHeader(std::span<const std::uint8_t, TgaHeader::kSize> bytes) {
  static constexpr std::uint8_t kSignature[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return {.signature = std::equal(bytes.begin(), bytes.begin() + 12, kSignature),
          .width = U16(&bytes[12]),
          .height = U16(&bytes[14]),
          .bitsPerPixel = bytes[16]};
}

void TgaToRgb(std::span<std::uint8_t> pixels, std::uint32_t bitsPerPixel) {
  const std::size_t bytes = bitsPerPixel / 8u;
  SwapRedBlue(pixels.data(), pixels.size() / bytes, bytes);
}

std::optional<DecodedImage> DecodeTga(std::span<const std::uint8_t> file) {
  if (file.size() < TgaHeader::kSize) return std::nullopt;
  const TgaHeader header = ReadTgaHeader(file.first<TgaHeader::kSize>());
  if (!header.signature || !header.HasPixels() || !header.DepthSupported()) return std::nullopt;
  const std::optional<std::uint32_t> size = header.PixelBytes();
  std::optional<DecodedImage> image = size ? Copied(file, TgaHeader::kSize, *size) : std::nullopt;
  if (!image) return std::nullopt;
  TgaToRgb({image->pixels.data(), image->pixels.size()}, header.bitsPerPixel);
  image->width = header.width;
  image->height = header.height;
  image->bytesPerPixel = header.bitsPerPixel / 8u;
  return image;
}

std::optional<std::uint32_t> BmpHeader::PixelBytes() const {
  // What the exchange and the upload read: every row but the last with its
  // filler, and the last row's pixels.
  const std::optional<std::uint32_t> rowBytes = CheckedSize32(width, 3);
  const std::optional<std::uint32_t> stride = platform::DibStride(width, 24);
  const std::optional<std::uint32_t> whole = CheckedSize32(width, height, 3);
  if (!rowBytes || !stride || !whole) return std::nullopt;
  std::uint32_t needed = 0;
  if (width != 0 && height != 0) {
    const std::optional<std::uint32_t> before = CheckedSize32(height - 1, *stride);
    if (!before || *before > UINT32_MAX - *rowBytes) return std::nullopt;
    needed = *before + *rowBytes;
  }
  const std::uint32_t size = sizeImage != 0 ? sizeImage : *whole;
  if (size < needed) return std::nullopt;
  return size;
}

BmpHeader ReadBmpHeader(std::span<const std::uint8_t, BmpHeader::kSize> bytes) {
  // The file header is not used.
  const std::uint8_t* info = bytes.data() + 14;
  const std::int32_t headerSize = I32(info), width = I32(info + 4), height = I32(info + 8);
  const std::uint16_t bitCount = U16(info + 14);
  const std::int32_t compression = I32(info + 16);
  return {.supported = headerSize == 40 && bitCount == 24 && compression == 0 && width >= 0 && height >= 0,
          .width = static_cast<std::uint32_t>(width),
          .height = static_cast<std::uint32_t>(height),
          .coloursUsed = static_cast<std::uint32_t>(I32(info + 32)),
          .sizeImage = static_cast<std::uint32_t>(I32(info + 20))};
}

void BmpToRgb(std::span<std::uint8_t> pixels, const BmpHeader& header) {
  // An empty picture has nothing to exchange, however many rows it claims.
  if (header.width == 0) return;
  const std::uint32_t stride = *platform::DibStride(header.width, 24);
  for (std::uint64_t row = 0; row < header.height; ++row) SwapRedBlue(pixels.data() + row * stride, header.width, 3);
}

std::optional<DecodedImage> DecodeBmp(std::span<const std::uint8_t> file) {
  if (file.size() < BmpHeader::kSize) return std::nullopt;
  const BmpHeader header = ReadBmpHeader(file.first<BmpHeader::kSize>());
  if (!header.supported) return std::nullopt;
  const std::optional<std::uint32_t> size = header.PixelBytes();
  std::optional<DecodedImage> image =
      size ? Copied(file, BmpHeader::kSize + header.ColourTableBytes(), *size) : std::nullopt;
  if (!image) return std::nullopt;
  if (header.height != 0) BmpToRgb({image->pixels.data(), image->pixels.size()}, header);
  image->width = header.width;
  image->height = header.height;
  image->bytesPerPixel = 3;
  return image;
}

std::optional<std::uint32_t> WalHeader::RgbBytes() const {
  if (width < 0 || height < 0) return std::nullopt;
  return CheckedSize32(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3);
}

WalHeader ReadWalHeader(std::span<const std::uint8_t, WalHeader::kSize> bytes) {
  return {.width = I32(&bytes[32]), .height = I32(&bytes[36])};
}

void WalToRgb(std::span<const std::uint8_t> indices, std::span<const std::uint8_t, WalHeader::kPaletteSize> palette,
              std::uint8_t* rgb) {
  for (const std::uint8_t index : indices) {
    std::memcpy(rgb, &palette[3u * index], 3);
    rgb += 3;
  }
}

std::optional<DecodedImage> DecodeWal(std::span<const std::uint8_t> file, std::span<const std::uint8_t> palette) {
  if (file.size() < WalHeader::kSize || palette.size() < WalHeader::kPaletteSize) return std::nullopt;
  const WalHeader header = ReadWalHeader(file.first<WalHeader::kSize>());
  const std::optional<std::uint32_t> rgbSize = header.RgbBytes();
  if (!rgbSize || file.size() - WalHeader::kSize < *rgbSize / 3) return std::nullopt;
  DecodedImage image;
  image.pixels.Resize(*rgbSize);
  WalToRgb(file.subspan(WalHeader::kSize, *rgbSize / 3), palette.first<WalHeader::kPaletteSize>(), image.pixels.data());
  image.width = static_cast<std::uint32_t>(header.width);
  image.height = static_cast<std::uint32_t>(header.height);
  image.bytesPerPixel = 3;
  return image;
}

}  // namespace decoding
