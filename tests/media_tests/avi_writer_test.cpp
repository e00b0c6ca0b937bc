// The AVI writer below its facade, with RIFF parts of a few hundred
// kilobytes: the rollover to AVIX parts, the super index, the standard
// indexes of every part and the legacy index of the first, as a reader
// (ours, then ffprobe) finds the frames through them; a writer killed after
// any write, and frames whose listing fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>

#include "capture/AviWriter.h"
#include "tests/support/DecodedFrames.h"
#include "tests/support/Program.h"
#include "tests/support/RawVideoFormat.h"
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
  // A frame comes as the file's headers (or none), a new index block (or
  // none), its chunk header, its data and a pad byte.
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override {
    for (int i = 0; i < count; offset += parts[i++].iov_len)
      if ((count != 5 || i != 3) && !file_.WriteAt(offset, parts[i].iov_base, parts[i].iov_len)) return false;
    return true;
  }
  void CutTo(std::uint64_t size) override { file_.CutTo(size); }

 private:
  capture::FileSink file_;
};

// A sink that runs a check wherever a kill could stop the writer: after each
// write, and between the pages of one, as the kernel may stop a write that a
// fatal signal interrupts before each page of the file it writes.
class WatchedSink : public capture::WriteSink {
 public:
  // `afterWrite` gets the size of the whole write each time.
  WatchedSink(std::unique_ptr<capture::WriteSink> sink, std::function<void(std::size_t)> afterWrite)
      : sink_(std::move(sink)), afterWrite_(std::move(afterWrite)) {}
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t done = 0; done < size;) {
      const std::size_t piece = std::min<std::size_t>(size - done, kPage - (offset + done) % kPage);
      if (!sink_->WriteAt(offset + done, bytes + done, piece)) return false;
      done += piece;
      afterWrite_(size);
    }
    return true;
  }
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
      bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(parts[i].iov_base),
                   static_cast<const std::uint8_t*>(parts[i].iov_base) + parts[i].iov_len);
    return WriteAt(offset, bytes.data(), bytes.size());
  }
  void CutTo(std::uint64_t size) override { sink_->CutTo(size); }

 private:
  static constexpr std::uint64_t kPage = 4096;
  std::unique_ptr<capture::WriteSink> sink_;
  std::function<void(std::size_t)> afterWrite_;
};

// A sink that notes the size of each request: a frame's (gathered with its
// chunk header) and the others.
class RequestSizes : public capture::WriteSink {
 public:
  RequestSizes(std::unique_ptr<capture::WriteSink> sink, std::vector<std::size_t>& others, int& frames)
      : sink_(std::move(sink)), others_(others), frames_(frames) {}
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    others_.push_back(size);
    return sink_->WriteAt(offset, data, size);
  }
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override {
    if (count == 5) {
      ++frames_;
    } else {
      std::size_t size = 0;
      for (int i = 0; i < count; ++i) size += parts[i].iov_len;
      others_.push_back(size);
    }
    return sink_->WriteGatheredAt(offset, parts, count);
  }
  void CutTo(std::uint64_t size) override { sink_->CutTo(size); }

 private:
  std::unique_ptr<capture::WriteSink> sink_;
  std::vector<std::size_t>& others_;
  int& frames_;
};

// A sink whose `failAt`-th write fails (counting from 1), as on a full disk
// or quota: all writes from it on where the disk stays full, else that one
// alone, as where room comes back. Cutting the file works throughout.
class FailingSink : public capture::WriteSink {
 public:
  FailingSink(std::unique_ptr<capture::WriteSink> sink, int failAt, bool staysFull, int& writes)
      : sink_(std::move(sink)), failAt_(failAt), staysFull_(staysFull), writes_(writes) {}
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    return !Fails() && sink_->WriteAt(offset, data, size);
  }
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override {
    return !Fails() && sink_->WriteGatheredAt(offset, parts, count);
  }
  void CutTo(std::uint64_t size) override { sink_->CutTo(size); }

 private:
  bool Fails() {
    ++writes_;
    return writes_ == failAt_ || (staysFull_ && writes_ > failAt_);
  }
  std::unique_ptr<capture::WriteSink> sink_;
  const int failAt_;
  const bool staysFull_;
  int& writes_;
};

class AviWriterTest : public ::testing::Test {
 protected:
  ~AviWriterTest() override { std::filesystem::remove(path); }

  // A writer into a new file at `path`, in parts of `partSize`, its format set.
  std::unique_ptr<capture::AviWriter> NewWriter() {
    platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    EXPECT_TRUE(fd);
    std::unique_ptr<capture::WriteSink> sink;
    if (holes)
      sink = std::make_unique<FramesAsHoles>(std::move(fd));
    else
      sink = std::make_unique<capture::FileSink>(std::move(fd));
    if (afterEachWrite) sink = std::make_unique<WatchedSink>(std::move(sink), afterEachWrite);
    if (requestSizes) sink = std::make_unique<RequestSizes>(std::move(sink), *requestSizes, framesWritten);
    if (failingWrite > 0)
      sink = std::make_unique<FailingSink>(std::move(sink), failingWrite, diskStaysFull, writesMade);
    auto writer = std::make_unique<capture::AviWriter>(std::move(sink), partSize);
    EXPECT_TRUE(testing_support::SetRawVideoFormat(*writer, kWidth, kHeight, imageSize));
    return writer;
  }

  // Writes the next frame, of `frameSize` bytes beginning with its number.
  bool WriteNext(capture::AviWriter& writer) const {
    std::vector<std::uint8_t> frame(frameSize);
    frame.front() = static_cast<std::uint8_t>(writer.FrameCount());
    return writer.WriteFrame(frame.data(), frameSize);
  }

  // Writes `frames` frames of `frameSize` bytes, frame i beginning with byte
  // i, in parts of `partSize`; `written(i)` runs once frame i is in the file.
  void Write(int frames, const std::function<void(int)>& written = {}) {
    const std::unique_ptr<capture::AviWriter> writer = NewWriter();
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(WriteNext(*writer)) << i;
      if (written) written(i);
    }
    EXPECT_EQ(writer->FrameCount(), static_cast<std::uint32_t>(frames));
  }

  // The indexes list frames 0, 1, ... in order, each of frameSize bytes and
  // beginning with its number.
  void ExpectFramesInOrder(const RiffFile& file, const std::vector<testing_support::IndexedFrame>& indexed) const {
    for (std::size_t i = 0; i < indexed.size(); ++i) {
      EXPECT_EQ(indexed[i].size, frameSize) << "frame " << i;
      EXPECT_EQ(file.Bytes(indexed[i].offset, 1), std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)})
          << "frame " << i;
    }
  }

  // The layout every reader knows, readers of the platform's own AVI
  // services among them: 'hdrl' holds 'avih', the stream's 'strl' ('strh',
  // 'strf', 'indx') and then 'odml'; the first 'movi' begins with frame 0.
  static void ExpectConventionalLayout(const RiffFile& file) {
    const auto ids = [](const RiffChunk& list) {
      std::vector<std::string> names;
      for (const RiffChunk& child : list.children) names.push_back(child.listType.empty() ? child.id : child.listType);
      return names;
    };
    const RiffChunk& first = file.Part(0);
    EXPECT_EQ(ids(first.Get("hdrl")), (std::vector<std::string>{"avih", "strl", "odml"}));
    EXPECT_EQ(ids(first.Get("strl")), (std::vector<std::string>{"strh", "strf", "indx"}));
    const RiffChunk& movi = first.Get("movi");
    if (movi.size > 4) {
      EXPECT_EQ(file.Bytes(movi.offset + 4, 4), (std::vector<std::uint8_t>{'0', '0', 'd', 'b'}))
          << "the first chunk in 'movi'";
    }
  }

  // What a reader finds in a file cut short by a kill: indexes that list whole
  // frames only, in order, every whole frame but at most the one being listed;
  // counts that claim those frames or that one more; and RIFF sizes that hold
  // every frame listed.
  void ExpectEveryWholeFrameButTheNewestListed(const std::string& cut) const {
    const RiffFile file(cut, false, testing_support::RiffEnd::kMayBeCut);
    const auto whole = testing_support::WholeFramesOnDisk(file);
    if (file.Parts().empty()) {  // cut within the headers
      EXPECT_EQ(whole.size(), 0u);
      return;
    }
    ExpectConventionalLayout(file);
    const auto listed = testing_support::ReadOpenDmlIndexes(file, testing_support::RiffEnd::kMayBeCut);
    ASSERT_LE(listed.size(), whole.size());
    EXPECT_GE(listed.size() + 1, whole.size()) << "whole frames not listed";
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), whole.begin())) << "listed frames against the frames on disk";
    ExpectFramesInOrder(file, listed);
    for (const char* counted : {"strh", "dmlh"}) {
      const RiffChunk& chunk = file.Part(0).Get(counted);
      const std::uint32_t count = file.U32(chunk.offset + (chunk.id == "strh" ? 32 : 0));
      EXPECT_TRUE(count == listed.size() || count == listed.size() + 1)
          << counted << " counts " << count << " of " << listed.size() << " listed";
    }
    std::size_t held = 0;
    for (const RiffChunk& part : file.Parts()) {
      if (part.id != "RIFF") continue;
      const RiffChunk& movi = part.Get("movi");
      held += std::count_if(listed.begin(), listed.end(), [&](const auto& frame) {
        return frame.offset - 8 >= movi.offset && frame.offset + frame.size <= movi.offset + movi.size;
      });
    }
    EXPECT_EQ(held, listed.size()) << "listed frames outside the RIFF sizes";
  }

  const std::string path = testing::TempDir() + "avi_writer_test_" + std::to_string(getpid()) + ".avi";
  std::uint64_t partSize = kPartSize;
  std::uint32_t frameSize = kFrameSize;
  std::uint32_t imageSize = 0;  // biSizeImage of the format
  bool holes = false;
  std::function<void(std::size_t bytes)> afterEachWrite;
  int failingWrite = 0;  // of the writes into the file, counting from 1; 0 for none
  bool diskStaysFull = false;
  int writesMade = 0;
  std::vector<std::size_t>* requestSizes = nullptr;  // of the requests besides the frames', where noted
  int framesWritten = 0;
};

TEST_F(AviWriterTest, FramesPastAPartGoOnInAvixPartsEachWithItsOwnIndex) {
  constexpr int kFrames = 40;  // about 720 KB: four parts
  Write(kFrames);
  const RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 4u);
  ExpectConventionalLayout(file);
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

// A writer killed between any two of its writes, or between two pages of
// one, leaves its file as it stands then; a copy taken there is what a reader
// finds. Frames of four bytes, in two parts, laid out two ways:
// - with no image size in the format, the first part's block before 'movi'
//   has its default room and a second block follows in 'movi'; the next
//   part's block has its entries run into the next page of the file;
// - with the image size, the first part's block has room for all its frames
//   and runs from the page of its count into the next, where 'movi' begins.
// In both, entries past the first few go ahead of their count, in a write
// of their own.
// ffprobe and GStreamer read the first six copies that hold a frame, and
// every 97th.
TEST_F(AviWriterTest, KilledAfterAnyWriteLeavesEveryWholeFrameButTheNewestListed) {
  struct Layout {
    std::uint32_t imageSize;
    std::uint64_t partSize;
    int blocksInFirstMovi;
    bool firstBlockAcrossPages;
  };
  frameSize = 4;
  for (const Layout& layout :
       {Layout{.imageSize = 0, .partSize = 85000, .blocksInFirstMovi = 1, .firstBlockAcrossPages = false},
        Layout{.imageSize = 4, .partSize = 86372, .blocksInFirstMovi = 0, .firstBlockAcrossPages = true}}) {
    SCOPED_TRACE("image size " + std::to_string(layout.imageSize));
    imageSize = layout.imageSize;
    partSize = layout.partSize;
    const std::string copy = path + ".killed";
    int writes = 0, entriesWrittenAhead = 0, readByTools = 0;
    afterEachWrite = [&](std::size_t bytes) {
      ++writes;
      entriesWrittenAhead += bytes == 8;
      std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
      SCOPED_TRACE("killed after write " + std::to_string(writes));
      try {
        ExpectEveryWholeFrameButTheNewestListed(copy);
      } catch (const std::exception& error) {  // a malformed file: fail here, not inside the writer
        ADD_FAILURE() << error.what();
      }
      const RiffFile file(copy, false, testing_support::RiffEnd::kMayBeCut);
      const int whole = static_cast<int>(testing_support::WholeFramesOnDisk(file).size());
      if (whole == 0 || (readByTools >= 6 && writes % 97 != 0)) return;
      ++readByTools;
      for (const int read : {testing_support::FfprobePacketCount(copy), testing_support::GStreamerPacketCount(copy)})
        EXPECT_GE(read, whole - 1) << whole << " whole frames on disk";
    };
    Write(500);
    afterEachWrite = {};
    std::filesystem::remove(copy);

    // The writes went where they had to: two parts, the first's block
    // before its 'movi' (JUNK once it closed), and the blocks in it.
    const RiffFile file(path, true);
    ASSERT_EQ(file.Parts().size(), 2u);
    const auto junk = [](const std::vector<RiffChunk>& chunks) {
      return std::count_if(chunks.begin(), chunks.end(), [](const RiffChunk& c) { return c.id == "JUNK"; });
    };
    ASSERT_EQ(junk(file.Part(0).children), 1);
    const RiffChunk& firstBlock = *std::find_if(file.Part(0).children.begin(), file.Part(0).children.end(),
                                                [](const RiffChunk& c) { return c.id == "JUNK"; });
    EXPECT_EQ(firstBlock.offset / 4096 != (firstBlock.offset + firstBlock.size) / 4096, layout.firstBlockAcrossPages);
    EXPECT_EQ(junk(file.Part(0).Get("movi").children), layout.blocksInFirstMovi);
    EXPECT_GT(entriesWrittenAhead, 0);
    EXPECT_GT(readByTools, 20);
    EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), FramesOnDisk(file));
  }
}

// Listing a frame takes the same requests at the end of a long part as at
// its start: none rewrites the block's earlier entries, so that none grows
// with the recording, and five a frame at most (the frame; the headers'
// counts and sizes with the super index's entry; the part's sizes; the
// entry; the total in 'dmlh' with the block's count, last).
TEST_F(AviWriterTest, NoRequestGrowsWithTheRecordingAndAFrameTakesFiveAtMost) {
  frameSize = 4;
  imageSize = 4;  // the first part's block holds every frame of it
  partSize = 16 << 20;
  std::vector<std::size_t> sizes;
  requestSizes = &sizes;
  std::vector<std::size_t> largest;  // of the requests listing each frame
  std::size_t requestsSoFar = 0;
  int mostRequests = 0;
  Write(20000, [&](int frame) {
    std::size_t most = 0;
    for (std::size_t i = requestsSoFar; i < sizes.size(); ++i) most = std::max(most, sizes[i]);
    if (frame > 0) mostRequests = std::max(mostRequests, static_cast<int>(sizes.size() - requestsSoFar) + 1);
    requestsSoFar = sizes.size();
    largest.push_back(most);
  });
  EXPECT_EQ(framesWritten, 20000);
  EXPECT_LE(mostRequests, 5);
  const std::size_t early = *std::max_element(largest.begin() + 1, largest.begin() + 100);
  const std::size_t late = *std::max_element(largest.end() - 100, largest.end());
  EXPECT_EQ(late, early) << "the largest request listing a frame, near the end against near the start";
  EXPECT_LT(late, 1024u);
}

// A frame whose listing cannot be written (a full disk or quota) is taken
// back: WriteFrame fails and FrameCount stays, and the file ends where it
// did before the frame, so that the strict reader, ffprobe and GStreamer find
// the same frames, each listed. Each write of a frame's is failed in turn:
// frame 0 (with the headers), frame 1, the first frame of a block in 'movi',
// the frame that opens the second part and the one after it; either the
// disk stays full or room comes back and the next frames are written.
TEST_F(AviWriterTest, FrameThatCannotBeListedIsTakenBackAndEveryReaderFindsTheSameFrames) {
  constexpr int kFrames = 400;
  frameSize = 4;
  partSize = 79000;
  // Where each frame's writes begin, from a recording where none fails.
  std::vector<int> firstWrite;
  failingWrite = INT_MAX;
  writesMade = 0;
  {
    const auto writer = NewWriter();
    for (int i = 0; i < kFrames; ++i) {
      firstWrite.push_back(writesMade + 1);
      ASSERT_TRUE(WriteNext(*writer));
    }
    firstWrite.push_back(writesMade + 1);
  }
  ASSERT_EQ(RiffFile(path, true).Parts().size(), 2u);
  int secondPart = 1;  // the frame whose writes close the first part: the most
  for (int i = 1; i < kFrames; ++i)
    if (firstWrite[i + 1] - firstWrite[i] > firstWrite[secondPart + 1] - firstWrite[secondPart]) secondPart = i;
  ASSERT_GT(secondPart, 256);
  for (const bool staysFull : {false, true})
    for (const int frame : {0, 1, 256, secondPart, secondPart + 1})
      for (int write = firstWrite[frame]; write < firstWrite[frame + 1]; ++write) {
        SCOPED_TRACE((staysFull ? "disk stays full, frame " : "room comes back, frame ") + std::to_string(frame) +
                     ", its write " + std::to_string(write - firstWrite[frame] + 1));
        failingWrite = write;
        diskStaysFull = staysFull;
        writesMade = 0;
        int failed = 0;
        std::uint32_t counted = 0;
        {
          const auto writer = NewWriter();
          for (int attempt = 0; attempt < kFrames + 2 && writer->FrameCount() < kFrames; ++attempt) {
            const std::uint32_t before = writer->FrameCount();
            if (WriteNext(*writer)) continue;
            ++failed;
            EXPECT_EQ(writer->FrameCount(), before) << "a frame that failed was counted";
            // As a kill would find the file now: no frame past those counted.
            EXPECT_EQ(
                testing_support::WholeFramesOnDisk(RiffFile(path, false, testing_support::RiffEnd::kMayBeCut)).size(),
                before)
                << "a frame taken back is still on disk";
          }
          counted = writer->FrameCount();
          EXPECT_EQ(counted, staysFull ? std::uint32_t(frame) : kFrames);
        }
        if (frame != secondPart) {
          EXPECT_GE(failed, 1);
        }
        const RiffFile file(path, !staysFull, testing_support::RiffEnd::kMayBeCut);
        const auto whole = testing_support::WholeFramesOnDisk(file);
        EXPECT_EQ(whole.size(), counted) << "frames on disk against frames counted";
        ExpectFramesInOrder(file, whole);
        // Where room came back every size and index was written again; on a
        // disk that stays full the sizes may still claim the frame taken back.
        if (!staysFull) {
          EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), whole);
        }
        if (whole.empty()) continue;
        EXPECT_EQ(testing_support::FfprobePacketCount(path), static_cast<int>(whole.size()));
        EXPECT_EQ(testing_support::GStreamerPacketCount(path), static_cast<int>(whole.size()));
      }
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
