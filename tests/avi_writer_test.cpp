// The AVI writer below its facade, with RIFF parts of a few hundred
// kilobytes: the rollover to AVIX parts, the super index, the standard
// indexes of every part and the legacy index of the first, as a reader
// (ours, then ffprobe) finds the frames through them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "capture/AviWriter.h"
#include "capture/RiffBuilder.h"
#include "tests/support/DecodedFrames.h"
#include "tests/support/RiffReader.h"

namespace {

using testing_support::RiffChunk;
using testing_support::RiffFile;

constexpr int kWidth = 100, kHeight = 60;
constexpr std::uint32_t kFrameSize = kWidth * kHeight * 3;
constexpr std::uint64_t kPartSize = 256 * 1024;

class AviWriterTest : public ::testing::Test {
 protected:
  ~AviWriterTest() override { std::filesystem::remove(path); }

  // Writes `frames` frames of kFrameSize bytes, frame i filled with byte i.
  void Write(int frames) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    capture::AviWriter writer(std::make_unique<capture::FileSink>(platform::UniqueFd(fd)), kPartSize);
    writer.SetStreamHeader(
        {.type = capture::FourCC('v', 'i', 'd', 's'), .scale = 1, .rate = 24, .frame = {0, 0, kWidth, kHeight}});
    std::uint8_t format[40] = {40};
    const std::int32_t width = kWidth, height = kHeight;
    std::memcpy(format + 4, &width, 4);
    std::memcpy(format + 8, &height, 4);
    format[12] = 1;   // biPlanes
    format[14] = 24;  // biBitCount
    ASSERT_TRUE(writer.SetFormat(format, sizeof format));
    std::vector<std::uint8_t> frame(kFrameSize);
    for (int i = 0; i < frames; ++i) {
      std::fill(frame.begin(), frame.end(), static_cast<std::uint8_t>(i));
      ASSERT_TRUE(writer.WriteFrame(frame.data(), kFrameSize)) << i;
    }
    EXPECT_EQ(writer.FrameCount(), static_cast<std::uint32_t>(frames));
  }

  // The frame chunks of a part's 'movi', in order.
  static std::vector<const RiffChunk*> Frames(const RiffChunk& part) {
    std::vector<const RiffChunk*> frames;
    for (const RiffChunk& chunk : part.Find("movi")->children)
      if (chunk.id == "00db") frames.push_back(&chunk);
    return frames;
  }

  const std::string path = testing::TempDir() + "avi_writer_test_" + std::to_string(getpid()) + ".avi";
};

TEST_F(AviWriterTest, FramesPastAPartGoOnInAvixPartsEachWithItsOwnIndex) {
  constexpr int kFrames = 40;  // about 720 KB: four parts
  Write(kFrames);
  const RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 4u);
  std::vector<std::uint32_t> framesPerPart;
  for (const RiffChunk& part : file.Parts()) {
    EXPECT_EQ(part.listType, &part == &file.Parts().front() ? "AVI " : "AVIX");
    EXPECT_LE(part.size + 8u, kPartSize);
    framesPerPart.push_back(static_cast<std::uint32_t>(Frames(part).size()));
    EXPECT_GT(framesPerPart.back(), 0u);
    // The legacy index belongs to the first part alone.
    EXPECT_EQ(part.Find("idx1") != nullptr, &part == &file.Parts().front());
  }

  // The super index lists one standard index a part, in order.
  const RiffChunk& first = file.Parts().front();
  const std::uint64_t indx = first.Find("indx")->offset;
  EXPECT_EQ(file.U16(indx), 4);                        // wLongsPerEntry
  EXPECT_EQ(file.Bytes(indx + 3, 1)[0], 0);            // bIndexType: an index of indexes
  ASSERT_EQ(file.U32(indx + 4), file.Parts().size());  // nEntriesInUse
  EXPECT_EQ(file.U32(indx + 8), capture::FourCC('0', '0', 'd', 'b'));
  int frameNumber = 0;
  for (std::size_t p = 0; p < file.Parts().size(); ++p) {
    const RiffChunk& part = file.Parts()[p];
    const std::uint64_t entry = indx + 24 + 16 * p;
    const std::uint64_t ix00 = file.U32(entry) | static_cast<std::uint64_t>(file.U32(entry + 4)) << 32;
    const RiffChunk* index = part.Find("ix00");
    ASSERT_NE(index, nullptr) << "part " << p;
    EXPECT_EQ(ix00, index->offset - 8) << "part " << p;                 // qwOffset, of the chunk's header
    EXPECT_EQ(file.U32(entry + 8), index->size + 8) << "part " << p;    // dwSize
    EXPECT_EQ(file.U32(entry + 12), framesPerPart[p]) << "part " << p;  // dwDuration

    // The standard index: base + offset is each frame's data, with its size.
    ASSERT_EQ(file.U32(index->offset + 4), framesPerPart[p]);  // nEntriesInUse
    const std::uint64_t base = file.U32(index->offset + 12) | static_cast<std::uint64_t>(file.U32(index->offset + 16))
                                                                  << 32;
    EXPECT_EQ(base, part.offset - 8) << "part " << p;  // the part's 'RIFF' tag
    const auto frames = Frames(part);
    for (std::size_t i = 0; i < frames.size(); ++i, ++frameNumber) {
      const std::uint64_t at = index->offset + 24 + 8 * i;
      EXPECT_EQ(base + file.U32(at), frames[i]->offset);
      EXPECT_EQ(file.U32(at + 4), kFrameSize);  // bit 31 clear: a key frame
      EXPECT_EQ(file.Bytes(frames[i]->offset, 1)[0], static_cast<std::uint8_t>(frameNumber));
    }
  }
  EXPECT_EQ(frameNumber, kFrames);

  // The legacy index of the first part, offsets from its 'movi' fourcc.
  const RiffChunk* idx1 = first.Find("idx1");
  const auto firstFrames = Frames(first);
  ASSERT_EQ(idx1->size, 16 * firstFrames.size());
  for (std::size_t i = 0; i < firstFrames.size(); ++i) {
    EXPECT_EQ(file.U32(idx1->offset + 16 * i + 4), 0x10u);  // AVIIF_KEYFRAME
    EXPECT_EQ(first.Find("movi")->offset + file.U32(idx1->offset + 16 * i + 8) + 8, firstFrames[i]->offset);
  }

  // The counts: the whole stream, and the first part's frames in 'avih'.
  EXPECT_EQ(file.U32(first.Find("strh")->offset + 32), static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(file.U32(first.Find("dmlh")->offset), static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(file.U32(first.Find("avih")->offset + 16), framesPerPart[0]);
  EXPECT_EQ(testing_support::FfmpegFrameCount(path), kFrames);
}

TEST_F(AviWriterTest, FramesWithinOnePartStayAPlainAviFile) {
  Write(5);
  const RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 1u);
  EXPECT_EQ(Frames(file.Parts().front()).size(), 5u);
  EXPECT_EQ(file.U32(file.Parts().front().Find("indx")->offset + 4), 1u);
  EXPECT_EQ(testing_support::FfmpegFrameCount(path), 5);
}

}  // namespace
