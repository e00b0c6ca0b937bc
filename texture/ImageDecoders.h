// The texture formats' decoders, with no GL, no message box and no file of
// their own: each reads a file's bytes from a source in the order its
// loader reads them (the texture's loaders hand them the file, the fuzz
// targets memory), fills in the header as it goes and tells how far it came.
// JPEG has its own decoder, JpegReader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "texture/ByteArray.h"

namespace decoding {

// Where a decoder reads a file's bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly `size` bytes; false when the source ends first.
  virtual bool ReadExact(void* into, std::size_t size) = 0;
  // Steps over `size` bytes; false when fewer remain.
  virtual bool Skip(std::uint64_t size) = 0;
  // Bytes from the read position to the end.
  virtual std::uint64_t Remaining() const = 0;
};

// Bytes in memory as a source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ReadExact(void* into, std::size_t size) override;
  bool Skip(std::uint64_t size) override;
  std::uint64_t Remaining() const override { return bytes_.size() - position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// How far a decoder came: the header is filled in from kUnsupported on, the
// pixels are whole at kDecoded only.
enum class Decoded {
  kNoHeader,     // the header is cut short or is not the format's
  kUnsupported,  // a header this decoder does not take
  kShort,        // the file holds fewer bytes than the header asks for
  kNoMemory,     // the pixels do not fit in memory
  kDecoded,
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
// The header, then the pixels into `pixels` (sized for them first, never
// past what the file holds), as R, G, B (, A).
[[nodiscard]] Decoded DecodeTga(ByteSource& file, TgaHeader& header, ByteArray& pixels);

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
// The headers whole, the colour table stepped over, then the pixel bytes
// into `pixels`, each row's pixels made R, G, B and its filler left as it is.
[[nodiscard]] Decoded DecodeBmp(ByteSource& file, BmpHeader& header, ByteArray& pixels);

// WAL: one byte a pixel, an index into the 256 R, G, B colours of a palette file.
struct WalHeader {
  static constexpr std::size_t kSize = 100;
  static constexpr std::size_t kPaletteSize = 768;
  std::int32_t width = 0, height = 0;

  // The bytes of the R, G, B picture; nothing when a size is negative or the
  // product does not fit 32 bits.
  std::optional<std::uint32_t> RgbBytes() const;
};
// The header; both files checked to hold what it asks for before anything
// is made; the index array and `rgb` sized; the indices read, then the
// palette; each index expanded to its colour in `rgb`.
[[nodiscard]] Decoded DecodeWal(ByteSource& file, ByteSource& palette, WalHeader& header, ByteArray& rgb);

}  // namespace decoding
