// WAL decoder on arbitrary image and palette bytes. The first byte times four
// is the palette's length; the palette's bytes follow, then the image's.
#include <algorithm>

#include "texture/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t paletteSize = std::min<std::size_t>(4u * data[0], size - 1);
  decoding::DecodeWal({data + 1 + paletteSize, size - 1 - paletteSize}, {data + 1, paletteSize});
  return 0;
}
