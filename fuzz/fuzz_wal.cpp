// WAL decoder on arbitrary image and palette bytes, as the texture's loader
// runs it. The first byte times four is the palette's length; the palette's
// bytes follow, then the image's.
#include <algorithm>

#include "texture/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t paletteSize = std::min<std::size_t>(4u * data[0], size - 1);
  decoding::MemorySource image({data + 1 + paletteSize, size - 1 - paletteSize});
  decoding::MemorySource palette({data + 1, paletteSize});
  decoding::WalHeader header;
  ByteArray rgb;
  static_cast<void>(decoding::DecodeWal(image, palette, header, rgb));
  return 0;
}
