#include "tests/support/PlatformAviReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/Program.h"

namespace testing_support {

void ExpectReadByPlatformAviServices(const std::string& path, std::uint32_t framesToRead, RiffEnd end) {
#ifndef VFW_READ
  std::printf("not read through the platform's AVI services: the build found no mingw-w64 or Wine\n");
  static_cast<void>(path);
  static_cast<void>(framesToRead);
  static_cast<void>(end);
#else
  const std::string frames = path + ".vfw_read_" + std::to_string(getpid());
  // Wine takes a Unix path on its drive Z:. No display: the prefix's
  // desktop is tied to the display of the first program its server runs,
  // and the server outlives a test's X server.
  const std::string output =
      CommandOutput("WINEPREFIX=" + ShellWord(WINE_PREFIX) + " DISPLAY= timeout -k 5 300 " + ShellWord(WINE_RUN) + " " +
                    ShellWord(VFW_READ) + " " + ShellWord("Z:" + path) + " " + ShellWord("Z:" + frames) + " " +
                    std::to_string(framesToRead) + " 2>&1");
  std::ifstream in(frames, std::ios::binary);
  const std::vector<std::uint8_t> read{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(frames);

  const RiffFile file(path, true, end);
  const auto onDisk = FramesOnDisk(file);
  ASSERT_GE(onDisk.size(), framesToRead);
  ASSERT_GT(framesToRead, 0u);
  const std::string declared = std::to_string(file.U32(file.Part(0).Get("strh").offset + 32));
  EXPECT_EQ(output, "length " + declared + " read " + std::to_string(framesToRead)) << path;
  std::vector<std::uint8_t> expected = file.Bytes(onDisk.front().offset, onDisk.front().size);
  if (framesToRead > 1) {
    const IndexedFrame& last = onDisk[framesToRead - 1];
    const auto bytes = file.Bytes(last.offset, last.size);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(read == expected) << "the first and the last frame read, " << read.size() << " bytes, against the file's "
                                << expected.size();
#endif
}

}  // namespace testing_support
