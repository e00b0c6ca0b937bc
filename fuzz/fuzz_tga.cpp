// TGA decoder on arbitrary bytes, as the texture's loader runs it.
#include "texture/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decoding::MemorySource file({data, size});
  decoding::TgaHeader header;
  ByteArray pixels;
  static_cast<void>(decoding::DecodeTga(file, header, pixels));
  return 0;
}
