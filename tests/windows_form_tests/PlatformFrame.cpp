/*
 * Opens a recording's video stream through Video for Windows, reads one raw frame and reorders its
 * bytes for the caller.
 */
#include "tests/windows_form_tests/PlatformFrame.h"

#include <windows.h>
// The AVI file services', after the system's base header.
#include <vfw.h>

namespace testing_support {

std::vector<std::uint8_t> PlatformFrame(const std::string& path, int n) {
  // A row is 320 * 3 = 960 bytes, a multiple of four, so the DIB rows carry no padding.
  constexpr LONG kBytes = 320 * 240 * 3;
  std::vector<std::uint8_t> rgb;
  AVIFileInit();
  PAVISTREAM stream = nullptr;
  if (AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) == 0) {
    std::vector<std::uint8_t> bgr(kBytes);
    LONG read = 0;
    // A frame of fewer bytes also leaves rgb empty.
    if (AVIStreamRead(stream, n, 1, bgr.data(), kBytes, &read, nullptr) == 0 && read == kBytes)
      for (int y = 239; y >= 0; --y)  // bottom row first in the file
        for (int x = 0; x < 320; ++x) {
          const std::uint8_t* pixel = &bgr[(static_cast<std::size_t>(y) * 320 + x) * 3];
          rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }
    AVIStreamRelease(stream);
  }
  AVIFileExit();
  return rgb;
}

}  // namespace testing_support
