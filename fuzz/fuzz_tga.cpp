// TGA loader on arbitrary files.
#include "fuzz/FuzzFile.h"
#include "texture/GLTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTexture texture;
  texture.LoadTGA(FuzzFile("image.tga", data, size));
  return 0;
}
