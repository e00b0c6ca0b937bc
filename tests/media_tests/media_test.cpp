// Files written by the recorder, read by readers nobody here wrote: ffprobe,
// ffmpeg and GStreamer. Also a failed write, a writer killed midway or at any
// step of a replacement, and a recording past 4 GiB.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/DecodedFrames.h"
#include "tests/support/FramePattern.h"
#include "tests/support/PlatformAviReader.h"
#include "tests/support/Program.h"
#include "tests/support/RiffReader.h"

namespace {

using testing_support::CommandBytes;
using testing_support::CommandOutput;
using testing_support::PatternColour;
using testing_support::RiffFile;
using testing_support::RunningProgram;
using testing_support::ShellWord;

class MediaTest : public ::testing::Test {
 protected:
  ~MediaTest() override { std::filesystem::remove(path); }

  // Records `frames` frames of the pattern; returns the tool's output.
  std::string Record(int width, int height, int frames, int depth = 3, const std::string& sizeLimit = "") {
    std::string command = ShellWord(AVI_RECORD) + " " + ShellWord(path) + " " + std::to_string(width) + " " +
                          std::to_string(height) + " " + std::to_string(frames) + " " + std::to_string(depth) + " 0";
    if (!sizeLimit.empty()) command += " " + sizeLimit;
    return CommandOutput(command);
  }

  std::string Probe(const std::string& entries) {
    return CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=" + entries +
                         " -of default=noprint_wrappers=1 " + path);
  }

  int DecodedByFfmpeg() { return testing_support::FfmpegFrameCount(path); }

  int DecodedByGStreamer() {
    const std::string count =
        CommandOutput("gst-launch-1.0 -v filesrc location=" + path +
                      " ! avidemux ! videoconvert ! fakesink silent=false 2>&1 | grep -c 'chain'");
    return count.empty() ? -1 : std::stoi(count);
  }

  std::vector<std::uint8_t> Frame(int n) { return testing_support::FfmpegFrame(path, n); }

  static bool HasPattern(const std::vector<std::uint8_t>& rgb, int width, int height, int frame, int step) {
    if (rgb.size() != static_cast<std::size_t>(width) * height * 3) return false;
    for (int y = 0; y < height; y += step)
      for (int x = 0; x < width; x += step) {
        const std::uint32_t c = PatternColour(x, y, frame);
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        if (p[0] != (c & 0xFF) || p[1] != (c >> 8 & 0xFF) || p[2] != (c >> 16 & 0xFF)) return false;
      }
    return true;
  }

  // Kills a writer of 3 MiB frames once it has written `killAfter` frames;
  // both readers must decode every frame whole on disk but the one the writer
  // may have been listing.
  void KillMidway(int killAfter) {
    RunningProgram writer(AVI_RECORD, {path, "1024", "1024", "100000", "3", "5"});
    for (int last = -1; last < killAfter;) {
      const auto line = writer.ReadLine();
      ASSERT_TRUE(line.has_value());
      if (line->rfind("frame ", 0) == 0) last = std::stoi(line->substr(6));
    }
    // Its 'movi' list holds the frames a checkpoint made durable: one, at least.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return RiffFile(path, false, testing_support::RiffEnd::kMayBeCut).Part(0).Get("movi").size > 4; }));
    writer.Kill(SIGKILL);
    writer.WaitForExit(10000);
    const int whole = static_cast<int>(
        testing_support::WholeFramesOnDisk(RiffFile(path, false, testing_support::RiffEnd::kMayBeCut)).size());
    const int byFfmpeg = DecodedByFfmpeg(), byGStreamer = DecodedByGStreamer();
    EXPECT_GE(byFfmpeg, whole - 1);
    EXPECT_GE(byGStreamer, whole - 1);
    EXPECT_LE(byGStreamer, whole);
    std::printf("killed with %d whole frames on disk: ffmpeg decodes %d, GStreamer %d\n", whole, byFfmpeg, byGStreamer);
    // The platform's reader goes by the first part's 'idx1' once it has
    // one, else by what its 'movi' list holds: the frames made durable.
    const RiffFile file(path, true, testing_support::RiffEnd::kMayBeCut);
    testing_support::ExpectReadByPlatformAviServices(
        path, static_cast<std::uint32_t>(testing_support::FrameChunks(file.Part(0)).size()),
        testing_support::RiffEnd::kMayBeCut);
  }

  const std::string path = testing::TempDir() + "media_test_" + std::to_string(getpid()) + ".avi";
};

TEST_F(MediaTest, ReadersSeeOneRawStreamAndDecodeTheBitmapsWritten) {
  ASSERT_NE(Record(320, 240, 6).find("stopped 6"), std::string::npos);
  EXPECT_EQ(Probe("codec_type,codec_name,width,height,r_frame_rate,nb_frames"),
            "codec_name=rawvideo\ncodec_type=video\nwidth=320\nheight=240\nr_frame_rate=24/1\nnb_frames=6");
  EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries format=nb_streams -of csv=p=0 " + path), "1");
  EXPECT_EQ(CommandOutput("ffmpeg -v warning -i " + path + " -f null - 2>&1"), "");
  EXPECT_EQ(DecodedByFfmpeg(), 6);
  for (int n : {0, 5}) {
    EXPECT_TRUE(HasPattern(Frame(n), 320, 240, n, 1)) << "frame " << n << " by ffmpeg";
    EXPECT_TRUE(HasPattern(testing_support::GStreamerFrame(path, n, 320, 240), 320, 240, n, 1))
        << "frame " << n << " by GStreamer";
  }
  EXPECT_EQ(DecodedByGStreamer(), 6);
  EXPECT_EQ(CommandOutput("gst-discoverer-1.0 " + path + " 2>&1 | grep -i -c -E 'warn|error'"), "0");
}

// A reader built to the platform's own AVI file services reads every depth
// whole, and a file past 1 GiB up to its first part's last frame.
TEST_F(MediaTest, PlatformAviServicesReadEveryDepthAndTheFirstPartPastOneGibibyte) {
  for (int depth : {3, 2, 1, 0}) {
    ASSERT_NE(Record(320, 240, 30, depth).find("stopped 30"), std::string::npos);
    testing_support::ExpectReadByPlatformAviServices(path, 30);
  }
  ASSERT_NE(Record(1024, 1024, 400).find("stopped 400"), std::string::npos);
  const RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 2u);
  testing_support::ExpectReadByPlatformAviServices(
      path, static_cast<std::uint32_t>(testing_support::FrameChunks(file.Part(0)).size()));
}

TEST_F(MediaTest, IndexedDepthsDecodeWithTheColoursOfTheirColourTables) {
  for (int depth : {2, 1, 0}) {
    const int bits = depth == 2 ? 8 : depth == 1 ? 4 : 1;
    ASSERT_NE(Record(320, 240, 2, depth).find("stopped 2"), std::string::npos);
    RiffFile file(path, true);
    const auto table = file.Bytes(file.Part(0).Get("strf").offset + 40, 4u << bits);
    const auto frames = testing_support::FrameChunks(file.Part(0));
    ASSERT_EQ(frames.size(), 2u);
    const auto stored = file.Bytes(frames[1]->offset, frames[1]->size);
    const auto decoded = Frame(1);
    ASSERT_EQ(decoded.size(), 320u * 240 * 3) << bits;
    const std::size_t stride = (320 * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t byte =
            stored[(239 - static_cast<std::size_t>(y)) * stride + static_cast<std::size_t>(x * bits / 8)];
        const int index = bits == 8 ? byte : bits == 4 ? (x % 2 ? byte & 15 : byte >> 4) : (byte >> (7 - x % 8)) & 1;
        const std::uint8_t* rgb = &decoded[(static_cast<std::size_t>(y) * 320 + x) * 3];
        const std::uint8_t* bgr = &table[static_cast<std::size_t>(index) * 4];
        wrong += rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0];
      }
    EXPECT_EQ(wrong, 0) << bits << " bits";
    EXPECT_EQ(CommandOutput("ffmpeg -v warning -i " + path + " -f null - 2>&1"), "") << bits;
    if (bits == 8) {
      EXPECT_EQ(DecodedByGStreamer(), 2);
    }
  }
}

TEST_F(MediaTest, FailedWriteLosesNothingWrittenBefore) {
  // Room for the headers and ten and a half frames.
  const std::string output = Record(320, 240, 20, 3, std::to_string(70000 + 230408 * 21 / 2));
  EXPECT_NE(output.find("error Could not add frame count 10\nerror Could not add frame count 10\nstopped 10"),
            std::string::npos)
      << output;
  EXPECT_EQ(DecodedByFfmpeg(), 10);
  EXPECT_EQ(CommandOutput("ffmpeg -v warning -i " + path + " -f null - 2>&1"), "");
  EXPECT_TRUE(HasPattern(Frame(9), 320, 240, 9, 1));
}

TEST_F(MediaTest, KilledWriterBelowOneGibibyteLeavesAReadableFile) { KillMidway(150); }

TEST_F(MediaTest, KilledWriterPastOneGibibyteLeavesAReadableFile) {
  KillMidway(420);
  RiffFile file(path, false, testing_support::RiffEnd::kMayBeCut);
  EXPECT_GE(file.Parts().size(), 2u);
}

// A recording replacing an old one, killed at each call into the system it
// makes of every kind the replacement and the recording make: the path then
// names the old recording byte for byte, or the new one with at least its
// frame 0, whose listed frames ffprobe and GStreamer read. A new file killed
// between its naming and its rename may stay under its passing name only
// until the next recording, which removes it. An old file with a second
// name, 20 MB of it, is recorded over in place instead, its bytes past the
// new recording hidden behind a JUNK chunk and cut off a step at a time:
// only a kill among frame 0's writes leaves it without a listed frame, and
// no reader finds more frames than the new recording holds.
TEST_F(MediaTest, KilledAtAnyStepOfAReplacementLeavesTheOldRecordingOrTheNewOneReadable) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace missing";
  const std::filesystem::path folder = path + ".d";
  const std::string target = (folder / "test.avi").string(), secondName = (folder / "kept.avi").string();
  const auto record = [&](int frames, const std::string& kill, const char* size = "64 48") {
    const std::string strace = kill.empty() ? ""
                                            : "strace -f -qq -o /dev/null -e trace=" + kill.substr(0, kill.find(':')) +
                                                  " -e inject=" + kill + " ";
    // LeakSanitizer cannot work in a process that strace traces.
    return CommandOutput("ASAN_OPTIONS=detect_leaks=0 " + strace + ShellWord(AVI_RECORD) + " " + ShellWord(target) +
                         " " + size + " " + std::to_string(frames) + " 3 0 2>/dev/null");
  };
  // A file's bytes in one read (a byte at a time is slow in a sanitizer build).
  const auto contents = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::filesystem::file_size(file), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  };
  const auto strays = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path() != target && entry.path() != secondName) names.push_back(entry.path().filename().string());
    return names;
  };
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "recorded over in place" : "replaced by a new file");
    // What each kill replaces: a small recording, or 20 MB recorded over in
    // place, copied into the same file from one recorded once.
    const std::string large = path + ".large";
    const auto oldRecording = [&] {
      if (!inPlace) return record(5, "").find("stopped 5") != std::string::npos;
      std::error_code error;
      return std::filesystem::copy_file(large, target, std::filesystem::copy_options::overwrite_existing, error);
    };
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    if (inPlace) {
      ASSERT_NE(record(90, "", "320 240").find("stopped 90"), std::string::npos);
      std::filesystem::rename(target, large);
    }
    ASSERT_TRUE(oldRecording());
    if (inPlace) std::filesystem::create_hard_link(target, secondName);
    int killed = 0, oldKept = 0, newRead = 0, unlisted = 0, straysLeft = 0;
    for (const char* call :
         {"openat", "newfstatat", "flock", "ioctl", "faccessat2", "access", "fchmod", "flistxattr", "linkat",
          "renameat", "clone3", "fallocate", "ftruncate", "pwritev", "pwrite64", "fdatasync", "fsync", "close"}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string("killed at ") + call + " #" + std::to_string(n));
        ASSERT_TRUE(oldRecording());
        const std::string old = contents(target);
        if (record(3, std::string(call) + ":signal=KILL:when=" + std::to_string(n)).find("stopped 3") !=
            std::string::npos)
          break;  // no call left to kill at
        ++killed;
        if (contents(target) == old) {
          ++oldKept;
        } else {
          const RiffFile file(target, false, testing_support::RiffEnd::kMayBeCut);
          const auto whole = testing_support::WholeFramesOnDisk(file);
          const auto listed = file.Parts().empty()
                                  ? std::vector<testing_support::IndexedFrame>{}
                                  : testing_support::ReadOpenDmlIndexes(file, testing_support::RiffEnd::kMayBeCut);
          const int byFfprobe = listed.empty() ? 0 : testing_support::FfprobePacketCount(target),
                    byGStreamer = listed.empty() ? 0 : testing_support::GStreamerPacketCount(target);
          std::printf(
              "%s, killed at %s #%d: the new recording, %zu whole frames on disk, %zu listed: ffprobe %d, "
              "GStreamer %d\n",
              inPlace ? "in place" : "new file", call, n, whole.size(), listed.size(), byFfprobe, byGStreamer);
          if (listed.empty()) {
            ++unlisted;
            EXPECT_TRUE(inPlace) << "the old recording gone and no frame in its place";
            EXPECT_STREQ(call, "pwritev") << "overwritten in place other than among frame 0's writes";
          } else {
            ++newRead;
            EXPECT_GE(byFfprobe, static_cast<int>(listed.size()));
            EXPECT_GE(byGStreamer, static_cast<int>(listed.size()));
            // The old recording's bytes past the new one show no frame.
            EXPECT_LE(byFfprobe, static_cast<int>(whole.size()));
            EXPECT_LE(byGStreamer, static_cast<int>(whole.size()));
          }
        }
        if (!strays().empty()) {
          ++straysLeft;
          std::printf("killed at %s #%d: left %s until the next recording\n", call, n, strays().front().c_str());
          ASSERT_NE(record(1, "").find("stopped 1"), std::string::npos);
          EXPECT_EQ(strays(), std::vector<std::string>{}) << "left after the next recording";
        }
      }
    }
    std::printf(
        "%s: %d kills; the old recording whole after %d, the new one readable after %d, no frame listed after %d; "
        "%d left a passing name\n",
        inPlace ? "in place" : "new file", killed, oldKept, newRead, unlisted, straysLeft);
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newRead, 0);
    if (inPlace) {
      EXPECT_TRUE(std::filesystem::equivalent(target, secondName));
    }
  }
  std::filesystem::remove_all(folder);
  std::filesystem::remove(path + ".large");
}

TEST_F(MediaTest, RecordingPastFourGibibytesIsReadToItsLastFrame) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "4.5 GiB through the sanitizers takes too long; the plain build runs it";
#endif
  struct statvfs disk {};
  statvfs(testing::TempDir().c_str(), &disk);
  const double freeGiB = static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) / (1u << 30);
  if (freeGiB < 12) GTEST_SKIP() << "needs 12 GiB free in " << testing::TempDir() << ", has " << freeGiB;
  // 90 frames of 4096 x 4096 at 24 bits: 4.5 GiB.
  ASSERT_NE(Record(4096, 4096, 90).find("stopped 90"), std::string::npos);
  EXPECT_GT(std::filesystem::file_size(path), 4ull << 30);
  EXPECT_EQ(Probe("nb_frames"), "nb_frames=90");
  RiffFile file(path, false);
  EXPECT_GE(file.Parts().size(), 5u);
  const auto last =
      CommandBytes("ffmpeg -v error -ss 3.7 -i " + path + " -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  EXPECT_TRUE(HasPattern(last, 4096, 4096, 89, 61));
}

}  // namespace
