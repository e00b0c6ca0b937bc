// The AVI writer below its facade, with RIFF parts of a few hundred
// kilobytes: the rollover to AVIX parts, the super index, the standard
// indexes of every part and the legacy index of the first, as a reader
// (ours, then ffprobe) finds the frames through them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>

#include "capture/AviWriter.h"
#include "capture/RiffBuilder.h"
#include "tests/support/DecodedFrames.h"
#include "tests/support/Program.h"
#include "tests/support/RiffReader.h"

namespace {

using testing_support::CommandOutput;
using testing_support::FrameChunks;
using testing_support::FramesOnDisk;
using testing_support::RiffChunk;
using testing_support::RiffFile;

constexpr int kWidth = 100, kHeight = 60;
constexpr std::uint32_t kFrameSize = kWidth * kHeight * 3;
constexpr std::uint64_t kPartSize = 256 * 1024;

// A file sink that leaves the frames' data out, as holes: a file of several
// GiB whose headers and indexes take a few kilobytes of disk.
class FramesAsHoles : public capture::WriteSink {
 public:
  explicit FramesAsHoles(platform::UniqueFd fd) : file_(std::move(fd)) {}
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    return file_.WriteAt(offset, data, size);
  }
  // A frame comes as its chunk header, its data and a pad byte.
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override {
    for (int i = 0; i < count; offset += parts[i++].iov_len)
      if (i != 1 && !file_.WriteAt(offset, parts[i].iov_base, parts[i].iov_len)) return false;
    return true;
  }
  void CutTo(std::uint64_t size) override { file_.CutTo(size); }

 private:
  capture::FileSink file_;
};

class AviWriterTest : public ::testing::Test {
 protected:
  ~AviWriterTest() override { std::filesystem::remove(path); }

  // Writes `frames` frames of `frameSize` bytes, frame i beginning with byte
  // i, in parts of `partSize`; `written(i)` runs once frame i is in the file.
  // The writer's clock is `clock`, in milliseconds.
  void Write(int frames, const std::function<void(int)>& written = {}) {
    platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_TRUE(fd);
    std::unique_ptr<capture::WriteSink> sink;
    if (holes)
      sink = std::make_unique<FramesAsHoles>(std::move(fd));
    else
      sink = std::make_unique<capture::FileSink>(std::move(fd));
    capture::AviWriter writer(std::move(sink), partSize, [this] { return clock; });
    writer.SetStreamHeader(
        {.type = capture::FourCC('v', 'i', 'd', 's'), .scale = 1, .rate = 24, .frame = {0, 0, kWidth, kHeight}});
    std::uint8_t format[40] = {40};
    const std::int32_t width = kWidth, height = kHeight;
    std::memcpy(format + 4, &width, 4);
    std::memcpy(format + 8, &height, 4);
    format[12] = 1;   // biPlanes
    format[14] = 24;  // biBitCount
    ASSERT_TRUE(writer.SetFormat(format, sizeof format));
    std::vector<std::uint8_t> frame(frameSize);
    for (int i = 0; i < frames; ++i) {
      frame.front() = static_cast<std::uint8_t>(i);
      ASSERT_TRUE(writer.WriteFrame(frame.data(), frameSize)) << i;
      if (written) written(i);
    }
    EXPECT_EQ(writer.FrameCount(), static_cast<std::uint32_t>(frames));
  }

  // The indexes list frames 0, 1, ... in order, each of kFrameSize bytes and
  // beginning with its number.
  static void ExpectFramesInOrder(const RiffFile& file, const std::vector<testing_support::IndexedFrame>& indexed) {
    for (std::size_t i = 0; i < indexed.size(); ++i) {
      EXPECT_EQ(indexed[i].size, kFrameSize) << "frame " << i;
      EXPECT_EQ(file.Bytes(indexed[i].offset, 1), std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)})
          << "frame " << i;
    }
  }

  const std::string path = testing::TempDir() + "avi_writer_test_" + std::to_string(getpid()) + ".avi";
  std::uint64_t clock = 0;
  std::uint64_t partSize = kPartSize;
  std::uint32_t frameSize = kFrameSize;
  bool holes = false;
};

TEST_F(AviWriterTest, FramesPastAPartGoOnInAvixPartsEachWithItsOwnIndex) {
  constexpr int kFrames = 40;  // about 720 KB: four parts
  Write(kFrames);
  const RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 4u);
  std::vector<std::uint32_t> framesPerPart;
  for (const RiffChunk& part : file.Parts()) {
    EXPECT_EQ(part.listType, &part == &file.Part(0) ? "AVI " : "AVIX");
    EXPECT_LE(part.size + 8u, kPartSize);
    framesPerPart.push_back(static_cast<std::uint32_t>(FrameChunks(part).size()));
    EXPECT_GT(framesPerPart.back(), 0u);
    // The legacy index belongs to the first part alone.
    EXPECT_EQ(part.Find("idx1") != nullptr, &part == &file.Part(0));
  }

  // The super index lists one standard index a part, in order, based at the
  // part's 'RIFF' tag; together they list every frame.
  const std::vector<testing_support::IndexedFrame> indexed = testing_support::ReadOpenDmlIndexes(file);
  EXPECT_EQ(indexed, FramesOnDisk(file));
  ExpectFramesInOrder(file, indexed);
  const RiffChunk& first = file.Part(0);
  const std::uint64_t indx = first.Get("indx").offset;
  ASSERT_EQ(file.U32(indx + 4), file.Parts().size());  // nEntriesInUse
  for (std::size_t p = 0; p < file.Parts().size(); ++p) {
    const RiffChunk& index = file.Part(p).Get("ix00");
    const std::uint64_t entry = indx + 24 + 16 * p;
    EXPECT_EQ(file.U32(entry) | std::uint64_t{file.U32(entry + 4)} << 32, index.offset - 8) << "part " << p;
    EXPECT_EQ(file.U32(entry + 12), framesPerPart[p]) << "part " << p;
    EXPECT_EQ(file.U32(index.offset + 12), file.Part(p).offset - 8) << "part " << p;  // qwBaseOffset
  }

  // The legacy index of the first part, offsets from its 'movi' fourcc.
  const RiffChunk& idx1 = first.Get("idx1");
  const auto firstFrames = FrameChunks(first);
  ASSERT_EQ(idx1.size, 16 * firstFrames.size());
  for (std::size_t i = 0; i < firstFrames.size(); ++i) {
    EXPECT_EQ(file.U32(idx1.offset + 16 * i + 4), 0x10u);  // AVIIF_KEYFRAME
    EXPECT_EQ(first.Get("movi").offset + file.U32(idx1.offset + 16 * i + 8) + 8, firstFrames[i]->offset);
  }

  // The counts: the whole stream, and the first part's frames in 'avih'.
  EXPECT_EQ(file.U32(first.Get("strh").offset + 32), static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(file.U32(first.Get("dmlh").offset), static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(file.U32(first.Get("avih").offset + 16), framesPerPart[0]);
  EXPECT_EQ(file.U32(first.Get("avih").offset + 28), kFrameSize);  // dwSuggestedBufferSize: the largest chunk
  EXPECT_EQ(testing_support::FfmpegFrameCount(path), kFrames);
}

// A writer killed between two calls leaves its file as it stands then; a copy
// taken after each frame is what a reader would find. A second passes on the
// writer's clock every third frame, so it leaves an interim index then, and
// closes a RIFF part every nine or ten frames.
TEST_F(AviWriterTest, KilledWriterLeavesIndexesThatListEveryFrameUpToTheirLastUpdate) {
  const std::string copy = path + ".killed";
  std::size_t lastUpdate = 0;
  Write(40, [&](int frame) {
    SCOPED_TRACE("killed after frame " + std::to_string(frame));
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    const bool updated = frame % 3 == 0;  // the clock passed a second before this frame
    clock += frame % 3 == 2 ? 1000 : 0;
    const RiffFile file(copy, false, testing_support::RiffEnd::kMayBeCut);
    const std::vector<testing_support::IndexedFrame> indexed = testing_support::ReadOpenDmlIndexes(file);
    ExpectFramesInOrder(file, indexed);
    if (updated) {
      EXPECT_EQ(indexed.size(), static_cast<std::size_t>(frame + 1)) << "durations against the frames on disk";
      lastUpdate = indexed.size();
    }
    EXPECT_GE(indexed.size(), lastUpdate);
    // The counts go with the indexes.
    EXPECT_EQ(file.U32(file.Part(0).Get("strh").offset + 32), indexed.size());
    EXPECT_EQ(file.U32(file.Part(0).Get("dmlh").offset), indexed.size());
  });
  std::filesystem::remove(copy);
}

// A part may come to the part size exactly; one byte less, and its last
// frame begins the next part.
TEST_F(AviWriterTest, PartFillsThePartSizeExactlyAndOneByteLessMovesItsLastFrameOn) {
  partSize = 1 << 30;
  Write(1);
  // Each frame more: its chunk, its entry in 'ix00' and in 'idx1'.
  const std::uint64_t fourFrames = std::filesystem::file_size(path) + 3 * (8 + kFrameSize + 8 + 16);
  for (const std::uint64_t size : {fourFrames, fourFrames - 1}) {
    partSize = size;
    Write(4);
    const RiffFile file(path, true);
    ASSERT_EQ(file.Parts().size(), size == fourFrames ? 1u : 2u) << "part size " << size;
    EXPECT_EQ(FrameChunks(file.Part(0)).size(), size == fourFrames ? 4u : 3u);
    EXPECT_LE(file.Part(0).size + 8, size);
    EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), FramesOnDisk(file));
  }
}

// Past 4 GiB, offsets take 64 bits: parts of 1 GiB of 48 MiB frames, the
// frames left out as holes, a part across the 4 GiB mark and one beyond.
TEST_F(AviWriterTest, FramesPastFourGibibytesAreIndexedWhereTheyAre) {
  holes = true;
  partSize = capture::AviWriter::kRiffLimit;
  frameSize = 4096 * 4096 * 3;
  Write(110);
  const RiffFile file(path, true);
  ASSERT_GE(file.Parts().size(), 5u);
  EXPECT_GT(file.Parts().back().offset, 4ull << 30);
  const auto onDisk = FramesOnDisk(file);
  EXPECT_TRUE(std::any_of(onDisk.begin(), onDisk.end(), [](const auto& frame) {
    return frame.offset < 4ull << 30 && frame.offset + frame.size > 4ull << 30;
  })) << "no frame across the 4 GiB mark";
  EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), onDisk);
  EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 " + path),
            "110");
}

TEST_F(AviWriterTest, FramesWithinOnePartStayAPlainAviFile) {
  Write(5);
  const RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 1u);
  EXPECT_EQ(FrameChunks(file.Part(0)).size(), 5u);
  EXPECT_EQ(file.U32(file.Part(0).Get("indx").offset + 4), 1u);
  EXPECT_EQ(testing_support::FfmpegFrameCount(path), 5);
}

}  // namespace
