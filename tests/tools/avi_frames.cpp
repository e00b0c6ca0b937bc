// Writes frames of a known pattern straight through the AVI writer into a
// new file, so that the Linux and the Windows builds can be compared byte for
// byte (the same frames must give the same file on both).
//   avi_frames PATH WIDTH HEIGHT FRAMES
// 24-bit rows, bottom row first, padded to 4 bytes, as a DIB holds them.
#ifdef _WIN32
#include <windows.h>

#include "platform/base/Utf16.h"
#else
#include <fcntl.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/AviWriter.h"
#include "tests/support/FramePattern.h"

namespace {

platform::OwnedFile NewFile(const std::string& path) {
#ifdef _WIN32
  return platform::OwnedFile(CreateFileW(platform::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
#else
  return platform::OwnedFile(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
#endif
}

void Put32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), frames = std::atoi(argv[4]);
  if (width <= 0 || height <= 0 || frames < 0) return 2;
  platform::OwnedFile file = NewFile(argv[1]);
  if (!file) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
  capture::AviWriter writer(std::make_unique<capture::FileSink>(std::move(file)));
  writer.SetStreamHeader({.type = capture::FourCC('v', 'i', 'd', 's'),
                          .scale = 1,
                          .rate = 24,
                          .suggestedBufferSize = imageSize,
                          .frame = {0, 0, width, height}});
  std::uint8_t format[40] = {40};
  Put32(format + 4, static_cast<std::uint32_t>(width));
  Put32(format + 8, static_cast<std::uint32_t>(height));
  format[12] = 1;   // planes
  format[14] = 24;  // bits a pixel
  Put32(format + 20, imageSize);
  if (!writer.SetFormat(format, sizeof format)) return 1;
  std::vector<std::uint8_t> frame(imageSize);
  for (int k = 0; k < frames; ++k) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t colour = testing_support::PatternColour(x, y, k);
        std::uint8_t* pixel =
            &frame[static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3];
        pixel[0] = static_cast<std::uint8_t>(colour >> 16);
        pixel[1] = static_cast<std::uint8_t>(colour >> 8);
        pixel[2] = static_cast<std::uint8_t>(colour);
      }
    if (!writer.WriteFrame(frame.data(), imageSize)) {
      std::fprintf(stderr, "frame %d could not be written\n", k);
      return 1;
    }
  }
  writer.Finish();
  return 0;
}
