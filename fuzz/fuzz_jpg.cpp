// JPEG decoder on arbitrary bytes, with the loader's limit. A picture above
// four megapixels is not decoded in full, so that the fuzzer keeps its pace
// (one such decode takes seconds under the sanitizers).
#include "platform/base/SysUtils.h"
#include "texture/GLTexture.h"
#include "texture/JpegReader.h"

namespace {
constexpr std::uint64_t kLargestDecoded = 4ull << 20;  // pixels
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JpegReader jpeg(std::vector<std::uint8_t>(data, data + size));
  if (!jpeg.ReadHeader(TTexture::kMaxJpegPixels) || std::uint64_t{jpeg.Width()} * jpeg.Height() > kLargestDecoded)
    return 0;
  ByteArray pixels;
  try {
    jpeg.DecodeTo(pixels);
  } catch (const Exception&) {
    // Fatal decoder errors are reported this way.
  }
  return 0;
}
