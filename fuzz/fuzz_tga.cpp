// TGA decoder on arbitrary bytes, as the texture's loader runs it.
#include "fuzz/DecodeBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeBytes(data, size, decoding::DecodeTga);
  return 0;
}
