// BMP loader on arbitrary files.
#include "fuzz/FuzzFile.h"
#include "texture/GLTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTexture texture;
  texture.LoadBMP(FuzzFile("image.bmp", data, size));
  return 0;
}
