// WAL loader on arbitrary image and palette files. The first byte times four
// is the palette's length; the palette's bytes follow, then the image's.
#include "fuzz/FuzzFile.h"
#include "platform/base/SysUtils.h"
#include "texture/GLTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t paletteSize = std::min<std::size_t>(4u * data[0], size - 1);
  const std::string palette = FuzzFile("palette.pal", data + 1, paletteSize);
  const std::string image = FuzzFile("image.wal", data + 1 + paletteSize, size - 1 - paletteSize);
  TTexture texture;
  try {
    texture.LoadWAL(image, palette);
  } catch (const EInOutError&) {
    // Files that end early are reported this way.
  }
  return 0;
}
