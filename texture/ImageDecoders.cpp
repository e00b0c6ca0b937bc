#include "texture/ImageDecoders.h"

#include <algorithm>
#include <cstring>
#include <new>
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

// Sizes the array; false when the memory cannot hold it.
bool TryResize(ByteArray& array, std::size_t size) {
  try {
    array.Resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

TgaHeader ReadTgaHeader(std::span<const std::uint8_t, TgaHeader::kSize> bytes) {
  static constexpr std::uint8_t kSignature[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return {.signature = std::equal(bytes.begin(), bytes.begin() + 12, kSignature),
          .width = U16(&bytes[12]),
          .height = U16(&bytes[14]),
          .bitsPerPixel = bytes[16]};
}

// B, G, R (, A) pixels to R, G, B (, A), in place.
void TgaToRgb(std::span<std::uint8_t> pixels, std::uint32_t bitsPerPixel) {
  const std::size_t bytes = bitsPerPixel / 8u;
  SwapRedBlue(pixels.data(), pixels.size() / bytes, bytes);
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

// Each row's B, G, R pixels to R, G, B in place, the filler stepped over.
void BmpToRgb(std::span<std::uint8_t> pixels, const BmpHeader& header) {
  // An empty picture has nothing to exchange, however many rows it claims.
  if (header.width == 0) return;
  const std::uint32_t stride = *platform::DibStride(header.width, 24);
  for (std::uint64_t row = 0; row < header.height; ++row) SwapRedBlue(pixels.data() + row * stride, header.width, 3);
}

WalHeader ReadWalHeader(std::span<const std::uint8_t, WalHeader::kSize> bytes) {
  return {.width = I32(&bytes[32]), .height = I32(&bytes[36])};
}

// The colours of `indices` into `rgb`, three bytes an index.
void WalToRgb(std::span<const std::uint8_t> indices, std::span<const std::uint8_t, WalHeader::kPaletteSize> palette,
              std::uint8_t* rgb) {
  for (const std::uint8_t index : indices) {
    std::memcpy(rgb, &palette[3u * index], 3);
    rgb += 3;
  }
}

}  // namespace

bool MemorySource::ReadExact(void* into, std::size_t size) {
  if (Remaining() < size) return false;
  if (size) std::memcpy(into, bytes_.data() + position_, size);
  position_ += size;
  return true;
}

bool MemorySource::Skip(std::uint64_t size) {
  if (Remaining() < size) return false;
  position_ += static_cast<std::size_t>(size);
  return true;
}

std::optional<std::uint32_t> TgaHeader::PixelBytes() const { return CheckedSize32(bitsPerPixel / 8u, width, height); }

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

std::optional<std::uint32_t> WalHeader::RgbBytes() const {
  if (width < 0 || height < 0) return std::nullopt;
  return CheckedSize32(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3);
}

Decoded DecodeTga(ByteSource& file, TgaHeader& header, ByteArray& pixels) {
  std::uint8_t bytes[TgaHeader::kSize];
  if (!file.ReadExact(bytes, sizeof bytes)) return Decoded::kNoHeader;
  header = ReadTgaHeader(bytes);
  if (!header.signature) return Decoded::kNoHeader;
  if (!header.HasPixels() || !header.DepthSupported()) return Decoded::kUnsupported;
  // Never more than the file holds: a header alone cannot make it allocate.
  const std::optional<std::uint32_t> size = header.PixelBytes();
  if (!size || file.Remaining() < *size) return Decoded::kShort;
  if (!TryResize(pixels, *size)) return Decoded::kNoMemory;
  if (!file.ReadExact(pixels.data(), *size)) return Decoded::kShort;
  TgaToRgb({pixels.data(), *size}, header.bitsPerPixel);
  return Decoded::kDecoded;
}

Decoded DecodeBmp(ByteSource& file, BmpHeader& header, ByteArray& pixels) {
  std::uint8_t bytes[BmpHeader::kSize];
  if (!file.ReadExact(bytes, sizeof bytes)) return Decoded::kNoHeader;
  header = ReadBmpHeader(bytes);
  if (!header.supported || !file.Skip(header.ColourTableBytes())) return Decoded::kUnsupported;
  const std::optional<std::uint32_t> size = header.PixelBytes();
  if (!size || file.Remaining() < *size) return Decoded::kShort;
  if (!TryResize(pixels, *size)) return Decoded::kNoMemory;
  if (!file.ReadExact(pixels.data(), *size)) return Decoded::kShort;
  BmpToRgb({pixels.data(), *size}, header);
  return Decoded::kDecoded;
}

Decoded DecodeWal(ByteSource& file, ByteSource& palette, WalHeader& header, ByteArray& rgb) {
  std::uint8_t bytes[WalHeader::kSize];
  if (!file.ReadExact(bytes, sizeof bytes)) return Decoded::kNoHeader;
  header = ReadWalHeader(bytes);
  // Sizes that are negative or do not fit are refused; sizes the files cannot
  // fill fail as their reads would, before anything is allocated.
  const std::optional<std::uint32_t> rgbSize = header.RgbBytes();
  if (!rgbSize) return Decoded::kUnsupported;
  const std::uint32_t pixels = *rgbSize / 3;
  if (file.Remaining() < pixels || palette.Remaining() < WalHeader::kPaletteSize) return Decoded::kShort;
  ByteArray indices;
  if (!TryResize(indices, pixels) || !TryResize(rgb, *rgbSize)) return Decoded::kNoMemory;
  if (!file.ReadExact(indices.data(), pixels)) return Decoded::kShort;
  std::uint8_t colours[WalHeader::kPaletteSize];
  if (!palette.ReadExact(colours, sizeof colours)) return Decoded::kShort;
  WalToRgb({indices.data(), pixels}, colours, rgb.data());
  return Decoded::kDecoded;
}

}  // namespace decoding
