// JPEG loader on arbitrary files; its message box is silenced. Headers that
// claim more pixels than their data can hold are refused before decoding, so
// every input, however large its claim, goes through the loader.
#include "fuzz/FuzzFile.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"
#include "texture/GLTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  TTexture texture;
  try {
    texture.LoadJPG(FuzzFile("image.jpg", data, size));
  } catch (const Exception&) {
    // Fatal decoder errors are reported this way.
  }
  return 0;
}
