/*
 * Runs a small Windows reader under Wine on a recording and compares what it reports with the
 * bytes in the file itself. One function makes the run and passes back the reader's text and the
 * frames it dumped to a scratch file; the other turns them into expectations, taking the file's
 * side from RiffFile. When VFW_READ is not defined at build time, the run gives nullopt and the
 * check ends with a printed note.
 */
#include "tests/support/PlatformAviReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/Program.h"

namespace testing_support {

std::optional<std::string> ReadThroughPlatformAviServices(const std::string& path, std::uint32_t framesToRead,
                                                          std::vector<std::uint8_t>& frames) {
#ifndef VFW_READ
  static_cast<void>(path);
  static_cast<void>(framesToRead);
  static_cast<void>(frames);
  return std::nullopt;
#else
  // The process id keeps test processes that read the same recording at once from sharing a
  // scratch file.
  const std::string read = path + ".vfw_read_" + std::to_string(getpid());
  // Wine takes a Unix path on its drive Z:. No display: the prefix's
  // desktop is tied to the display of the first program its server runs,
  // and the server outlives a test's X server.
  const std::string output =
      CommandOutput("WINEPREFIX=" + ShellWord(WINE_PREFIX) + " DISPLAY= timeout -k 5 300 " + ShellWord(WINE_RUN) + " " +
                    ShellWord(VFW_READ) + " " + ShellWord("Z:" + path) + " " + ShellWord("Z:" + read) + " " +
                    std::to_string(framesToRead) + " 2>&1");
  std::ifstream in(read, std::ios::binary);
  // If the reader failed before writing, the stream never opened and `frames` ends up empty,
  // whatever it held before.
  frames.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(read);
  return output;
#endif
}

void ExpectReadByPlatformAviServices(const std::string& path, std::uint32_t framesToRead, RiffEnd end) {
  std::vector<std::uint8_t> read;
  const std::optional<std::string> output = ReadThroughPlatformAviServices(path, framesToRead, read);
  if (!output) {
    std::printf("not read through the platform's AVI services: the build found no mingw-w64 or Wine\n");
    return;
  }
  const RiffFile file(path, true, end);
  const auto onDisk = FramesOnDisk(file);
  // Both assertions guard the indexing below: `front()` needs one frame, and `framesToRead - 1`
  // must not wrap or pass the end.
  ASSERT_GE(onDisk.size(), framesToRead);
  ASSERT_GT(framesToRead, 0u);
  const std::string declared = std::to_string(file.U32(file.Part(0).Get("strh").offset + 32));
  EXPECT_EQ(*output, "length " + declared + " read " + std::to_string(framesToRead)) << path;
  std::vector<std::uint8_t> expected = file.Bytes(onDisk.front().offset, onDisk.front().size);
  // The dump holds the first and the last frame only: for 3 frames, frames 0 and 2; for 1, that
  // frame once.
  if (framesToRead > 1) {
    const IndexedFrame& last = onDisk[framesToRead - 1];
    const auto bytes = file.Bytes(last.offset, last.size);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(read == expected) << "the first and the last frame read, " << read.size() << " bytes, against the file's "
                                << expected.size();
}

}  // namespace testing_support
