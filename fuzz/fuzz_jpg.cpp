// JPEG loader on arbitrary files; its message box is silenced. Pictures of
// more than 2048 x 2048 pixels are passed over: a few bytes can claim up to
// the loader's limit of 16384 x 16384, and decoding a gigabyte of grey would
// keep the fuzzer from going anywhere. Unit tests cover the limit itself.
#include "fuzz/FuzzFile.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"
#include "texture/GLTexture.h"
#include "texture/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  JpegReader probe(std::vector<std::uint8_t>(data, data + size));
  if (probe.ReadHeader(UINT64_MAX) && std::uint64_t{probe.Width()} * probe.Height() > 2048u * 2048u) return 0;
  TTexture texture;
  try {
    texture.LoadJPG(FuzzFile("image.jpg", data, size));
  } catch (const Exception&) {
    // Fatal decoder errors are reported this way.
  }
  return 0;
}
