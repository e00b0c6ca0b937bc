// Draws the icon the program's window shows (IconPicture.h) at the sizes it
// takes, into a C++ source file of 0xAARRGGBB pixels, top row first, that
// the program compiles: drawn once by the build, not at every start.
//   make_window_icon FILE
#include <cstdio>

#include "app/IconPicture.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  constexpr int kSizes[] = {16, 32, 48, 64};
  std::fprintf(out, "// Drawn by tools/make_window_icon.cpp.\n#include \"app/WindowIcon.h\"\n\nnamespace {\n");
  for (const int size : kSizes) {
    std::fprintf(out, "constexpr std::uint32_t kPixels%d[] = {\n", size);
    for (int y = 0; y < size; ++y) {
      std::fprintf(out, "    ");
      for (int x = 0; x < size; ++x) {
        const icon_picture::Rgba p = icon_picture::Pixel(size, x, y);
        const unsigned long argb = static_cast<unsigned long>(p.a) << 24 | static_cast<unsigned long>(p.r) << 16 |
                                   static_cast<unsigned long>(p.g) << 8 | p.b;
        std::fprintf(out, "0x%08lX,", argb);
      }
      std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
  }
  std::fprintf(out, "}  // namespace\n\nconst std::array<WindowIconImage, 4> kWindowIcon = {{");
  for (const int size : kSizes) std::fprintf(out, "{%d, kPixels%d}, ", size, size);
  std::fprintf(out, "}};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
