// BMP decoder on arbitrary bytes.
#include "texture/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decoding::DecodeBmp({data, size});
  return 0;
}
