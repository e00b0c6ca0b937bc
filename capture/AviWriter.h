// Writes one uncompressed video stream as a RIFF AVI file, frames going
// straight to its sink. Past the first RIFF part (1 GiB in a file) the file
// goes on as OpenDML (AVI 2.0) in further parts (the layout: AviLayout.h).
// Each frame is indexed and counted on disk as it is written, in an order
// that leaves a readable file holding every whole frame wherever the writer
// is killed (AviWriteOrder.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "capture/AviLayout.h"
#include "capture/AviWriteOrder.h"
#include "capture/WriteSink.h"

namespace capture {

class AviWriter {
 public:
  // Size at which a RIFF part of a file is closed and the next begins.
  static constexpr std::uint64_t kRiffLimit = 1ull << 30;

  // Writes into `sink`, closing a RIFF part where it would grow past
  // `riffPartSize`.
  explicit AviWriter(std::unique_ptr<WriteSink> sink, std::uint64_t riffPartSize = kRiffLimit);
  // Completes the file if Finish has not run.
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // The stream header and then the frame format (a BITMAPINFOHEADER and its
  // colour table); the file's headers are written with frame 0.
  void SetStreamHeader(const AviStreamHeader& header) { layout_.SetStreamHeader(header); }
  [[nodiscard]] bool SetFormat(const void* format, std::uint32_t size);
  // Appends one frame; on failure (the frame could not be written, listed,
  // or its file take its place) nothing changes, on disk or here.
  [[nodiscard]] bool WriteFrame(const void* data, std::uint32_t size);
  std::uint32_t FrameCount() const { return counts_.totalFrames; }
  // Writes the indexes and the final sizes, once.
  void Finish();

 private:
  // What a frame changes of the writer's state, kept to take the frame back.
  struct Listing {
    std::uint64_t end, blockAt;
    std::uint32_t blockCapacity;
    std::size_t blockFirst;
    bool blockOpen;
    std::size_t blocks, superEntries;
    std::uint32_t superFrames, largestFrame;
  };

  void CutBack();
  [[nodiscard]] bool Append(const std::vector<std::uint8_t>& bytes);
  std::uint64_t PartSizeWith(std::uint32_t frameSize, bool newBlock) const;
  FileImage NewBlock(std::uint32_t frameSize) const;
  void OpenBlock(std::uint64_t offset, std::size_t bytes);
  [[nodiscard]] bool PublishFrame(bool listedAhead);
  NewestListing Newest(bool listedAhead) const;
  Listing CurrentListing() const;
  void TakeBack(const Listing& before, bool newBlock, FileImage previousBlock);
  void PutCounts();
  std::uint64_t RiffEnd();
  std::uint64_t MoviEnd();
  void MarkJunk(const std::vector<std::uint64_t>& blocks);
  void AdvanceCloses();
  [[nodiscard]] bool CloseRiff();
  [[nodiscard]] bool WriteClosedPart();
  [[nodiscard]] bool OpenRiff();

  std::unique_ptr<WriteSink> sink_;
  AviLayout layout_;
  OrderedWriter ordered_;
  bool formatSet_ = false;
  bool headPending_ = false;  // the headers wait to go with frame 0
  bool finished_ = false;
  bool riffOpen_ = false;            // a RIFF takes frames; false between a close and the next open
  bool closedSizesPending_ = false;  // the closed RIFF's sizes are still to be written

  std::uint64_t end_ = 0;         // where the next chunk goes
  std::uint64_t claimedEnd_ = 0;  // where the open RIFF's size says it ends
  // The first RIFF's frames not yet known durable: where each ends, and the
  // sink's point after it was written; and the end of those that are.
  struct WrittenFrame {
    std::uint64_t end, point;
  };
  std::deque<WrittenFrame> undurable_;
  std::uint64_t durableEnd_ = 0;
  AviCounts counts_;

  std::uint64_t blockAt_ = 0;          // the open RIFF's newest index block: an 'ix00' with room
  std::uint32_t blockCapacity_ = 0;    // entries it has room for
  std::size_t blockFirst_ = 0;         // of riffFrames_, the first the block lists
  bool blockOpen_ = false;             // the block takes the next frame's entry
  std::vector<std::uint64_t> blocks_;  // offsets of every block of the open RIFF

  std::vector<FrameChunk> riffFrames_;  // frames of the open RIFF
  std::vector<SuperIndexEntry> superIndex_;

  // A closed RIFF's index takes the place of its blocks in the super index
  // only once it is durable, and the blocks become filler only once that
  // swap is: a power cut in between finds one of the two listing its frames.
  struct PendingClose {
    std::uint64_t waitsFor;  // the sink's point the next step waits to be durable
    SuperIndexEntry index;
    std::vector<std::uint64_t> blocks;
    bool swapped = false;
  };
  std::vector<PendingClose> closes_;  // oldest first
  // The closed first RIFF's 'movi' size, to be written once the sink's
  // point is durable.
  struct PendingSize {
    FileRange range;
    std::uint64_t waitsFor;
  };
  std::optional<PendingSize> firstMoviSize_;
};

}  // namespace capture
