// Writes the fuzzers' seed files, made with the tests' fixture builders:
//   make_fuzz_seeds DIRECTORY  (creates DIRECTORY/{tga,bmp,wal,jpg})
#include <filesystem>
#include <string>

#include "tests/support/ImageFixtures.h"

using namespace testing_support;

// Takes one root folder, makes a subfolder per format first because the writes below go into them,
// then has a fixture builder turn small fixed pixel arrays into each file. Any other argument
// count exits with 2 before anything is created.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string root = argv[1];
  for (const char* format : {"tga", "bmp", "wal", "jpg"}) std::filesystem::create_directories(root + "/" + format);
  // Twelve bytes fill three shapes: 2x2 and 4x1 at 3 bytes a pixel, and 1x3 at 4.
  const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  WriteFile(root + "/tga/24.tga", TgaFile({.width = 2, .height = 2}, rgb));
  WriteFile(root + "/tga/32.tga", TgaFile({.width = 1, .height = 3, .depth = 32}, rgb));
  WriteFile(root + "/bmp/plain.bmp", BmpFile({.width = 4, .height = 1}, rgb));
  // A 3-pixel row takes 9 bytes, padded to 12, so two rows need 24.
  WriteFile(root + "/bmp/filler.bmp", BmpFile({.width = 3, .height = 2, .sizeImage = 24}, Bytes(24, 7)));
  WriteFile(root + "/bmp/table.bmp", BmpFile({.width = 2, .height = 1, .sizeImage = 8, .coloursUsed = 2}, Bytes(8, 9)));
  // For the WAL fuzzer: one byte (palette length / 4), the palette, the image.
  Bytes wal = {192};
  // 768 bytes is 256 entries of 3, and 768 / 4 = 192 still fits the leading byte.
  const Bytes palette = PaletteFile(768);
  wal.insert(wal.end(), palette.begin(), palette.end());
  const Bytes image = WalFile(4, 2, {0, 1, 2, 3, 252, 253, 254, 255});
  wal.insert(wal.end(), image.begin(), image.end());
  WriteFile(root + "/wal/4x2.seed", wal);
  Bytes colour;
  // i ends at 63, so the ramps stop at 252 and 3 without wrapping.
  for (int i = 0; i < 8 * 8; ++i) colour.insert(colour.end(), {std::uint8_t(i * 4), std::uint8_t(255 - i * 4), 90});
  WriteFile(root + "/jpg/baseline.jpg", JpegFile(8, 8, colour, {.quality = 90, .fullChroma = false}));
  WriteFile(root + "/jpg/progressive.jpg", JpegFile(8, 8, colour, {.progressive = true}));
  WriteFile(root + "/jpg/grey.jpg", JpegFile(8, 8, Bytes(64, 99), {.grayscale = true}));
  // 4x4 pixels of four channels take 64 bytes, as 8x8 grey ones do.
  WriteFile(root + "/jpg/cmyk.jpg", JpegFile(4, 4, Bytes(64, 200), {.cmyk = true}));
  return 0;
}
