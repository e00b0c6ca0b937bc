// JPEG loader on arbitrary files; its message box is silenced. Every header
// goes through the loader's own checks; a picture above four megapixels that
// passes them is not decoded in full, so that the fuzzer keeps its pace
// (one such decode takes seconds under the sanitizers).
#include "fuzz/FuzzFile.h"
#include "platform/winapi/MessageBox.h"
#include "platform/base/SysUtils.h"
#include "texture/GLTexture.h"
#include "texture/JpegReader.h"

namespace {
constexpr std::uint64_t kLargestDecoded = 4ull << 20;  // pixels
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  JpegReader header(std::vector<std::uint8_t>(data, data + size));
  if (header.ReadHeader(TTexture::kMaxJpegPixels) &&
      std::uint64_t{header.Width()} * header.Height() > kLargestDecoded)
    return 0;
  TTexture texture;
  try {
    texture.LoadJPG(FuzzFile("image.jpg", data, size));
  } catch (const Exception&) {
    // Fatal decoder errors are reported this way.
  }
  return 0;
}
