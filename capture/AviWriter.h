// Writes one uncompressed video stream as a RIFF AVI file, frames going
// straight to its sink. Past the first RIFF part (1 GiB in a file) the file
// goes on as OpenDML (AVI 2.0) in further parts. Each frame is indexed and
// counted on disk as it is written, in an order that leaves a readable file
// holding every whole frame wherever the writer is killed. The layout is the
// conventional one: 'hdrl' holds 'avih', the stream's 'strl' and then 'odml';
// the first 'movi' list begins with frame 0.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/RiffBuilder.h"
#include "capture/WriteSink.h"

namespace capture {

// The stream header ('strh') as the caller sets it; the writer fills in the
// stream's length.
struct AviStreamHeader {
  std::uint32_t type = 0, handler = 0, flags = 0;
  std::uint16_t priority = 0, language = 0;
  std::uint32_t initialFrames = 0, scale = 0, rate = 0, start = 0, suggestedBufferSize = 0, quality = 0, sampleSize = 0;
  struct {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // stored as 16 bits each
  } frame;
};

class AviWriter {
 public:
  // Size at which a RIFF part of a file is closed and the next begins.
  static constexpr std::uint64_t kRiffLimit = 1ull << 30;
  // Entries the super index has room for.
  static constexpr std::uint32_t kSuperIndexCapacity = 4096;

  // Writes into `sink`, closing a RIFF part where it would grow past
  // `riffPartSize`.
  explicit AviWriter(std::unique_ptr<WriteSink> sink, std::uint64_t riffPartSize = kRiffLimit);
  // Completes the file if Finish has not run.
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // The stream header and then the frame format (a BITMAPINFOHEADER and its
  // colour table); the file's headers are written with frame 0.
  void SetStreamHeader(const AviStreamHeader& header) { header_ = header; }
  [[nodiscard]] bool SetFormat(const void* format, std::uint32_t size);
  // Appends one frame; on failure (the frame could not be written, listed,
  // or its file take its place) nothing changes, on disk or here.
  [[nodiscard]] bool WriteFrame(const void* data, std::uint32_t size);
  std::uint32_t FrameCount() const { return totalFrames_; }
  // Writes the indexes and the final sizes, once.
  void Finish();

 private:
  struct Chunk {
    std::uint64_t offset;  // of the chunk's header
    std::uint32_t size;    // of its data
  };
  struct IndexEntry {
    std::uint64_t offset;  // of the ix00 chunk
    std::uint32_t size;    // of the whole chunk
    std::uint32_t frames;
    bool interim;  // a block of the open RIFF; replaced when it closes
  };
  // Bytes of the file kept in memory as they stand on disk, so that any
  // stretch of them can be written again in one request.
  struct Image {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    bool Holds(std::uint64_t at) const { return at >= offset && at - offset < bytes.size(); }
    void Put(std::uint64_t at, const std::vector<std::uint8_t>& data);
    void Put32(std::uint64_t at, std::uint32_t value);
  };
  // A stretch of the file to write again as the images hold it; `anytime`
  // where nothing points to its bytes yet, so that they may go early.
  struct Span {
    std::uint64_t from, to;
    bool anytime = false;
  };
  struct SpanList {
    std::array<Span, 8> items{};
    std::size_t count = 0;
    static SpanList Of(std::initializer_list<Span> spans) {
      SpanList list;
      for (const Span& span : spans) list.items[list.count++] = span;
      return list;
    }
    std::span<const Span> All() const { return {items.data(), count}; }
  };
  // What a frame changes of the writer's state, kept to take the frame back.
  struct Listing {
    std::uint64_t end, blockAt;
    std::uint32_t blockCapacity;
    std::size_t blockFirst;
    bool blockOpen;
    std::size_t blocks, superEntries;
    std::uint32_t superFrames, largestFrame;
  };

  void MakeHeaders();
  void CutBack();
  [[nodiscard]] bool WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  [[nodiscard]] bool Append(const std::vector<std::uint8_t>& bytes);
  int Gather(std::uint64_t from, std::uint64_t to, iovec (&parts)[3]) const;
  [[nodiscard]] bool WriteSpan(std::uint64_t from, std::uint64_t to);
  static Span Stretch(std::span<const Span> spans, std::span<const bool> written, std::size_t first, std::size_t end);
  bool OneRequest(std::span<const Span> spans, std::span<const bool> written, std::size_t first, std::size_t end) const;
  [[nodiscard]] bool WriteInOrder(std::span<const Span> spans);
  RiffBuilder& OpenStandardIndex(RiffBuilder& index, std::uint32_t entriesInUse) const;
  std::vector<std::uint8_t> StandardIndex() const;
  std::vector<std::uint8_t> LegacyIndex() const;
  std::uint32_t FirstBlockCapacity(std::uint64_t blockAt) const;
  std::uint64_t PartSizeWith(std::uint32_t frameSize, bool newBlock) const;
  Image NewBlock(std::uint32_t frameSize) const;
  void OpenBlock(std::uint64_t offset, std::size_t bytes);
  Image& BlockImage();
  void ListInBlock(Image& image, std::uint64_t blockAt, std::size_t entry, const Chunk& frame) const;
  [[nodiscard]] bool PublishFrame(bool listedAhead);
  SpanList ListingSpans(bool listedAhead) const;
  Listing CurrentListing() const;
  void TakeBack(const Listing& before, bool newBlock, Image previousBlock);
  std::uint64_t SuperEntryAt(std::size_t entry) const;
  std::uint64_t PartSizesAt() const;
  void SetCounts();
  void SetSuperIndex(std::size_t from);
  void SetOpenRiffSizes(std::uint64_t moviEnd, std::uint64_t riffEnd);
  void MarkBlocksJunk();
  [[nodiscard]] bool CloseRiff();
  [[nodiscard]] bool WriteClosedSizes();
  [[nodiscard]] bool OpenRiff();

  std::unique_ptr<WriteSink> sink_;
  const std::uint64_t riffPartSize_;
  AviStreamHeader header_{};
  std::vector<std::uint8_t> format_;
  bool formatSet_ = false;
  bool headPending_ = false;  // the headers wait to go with frame 0
  bool finished_ = false;
  bool hasIdx1_ = false;
  bool riffOpen_ = false;            // a RIFF takes frames; false between a close and the next open
  bool closedSizesPending_ = false;  // the closed RIFF's sizes are still to be written

  std::uint64_t end_ = 0;         // where the next chunk goes
  std::uint64_t riffStart_ = 0;   // the open RIFF's 'RIFF' tag
  std::uint64_t moviStart_ = 0;   // the open RIFF's 'LIST' tag of 'movi'
  std::uint64_t avihOffset_ = 0;  // data of 'avih'
  std::uint64_t strhOffset_ = 0;  // data of 'strh'
  std::uint64_t indxOffset_ = 0;  // data of 'indx'
  std::uint64_t dmlhOffset_ = 0;  // data of 'dmlh'
  std::uint32_t riffCount_ = 0;
  std::uint32_t firstRiffFrames_ = 0;
  std::uint32_t totalFrames_ = 0;
  std::uint32_t largestFrame_ = 0;

  Image head_;                         // the first RIFF from its start to its 'movi' list header
  Image partHead_;                     // the 'RIFF' 'AVIX' and 'movi' list headers of an open later part
  Image block_;                        // a block written in 'movi' with its first frame
  std::uint64_t blockAt_ = 0;          // the open RIFF's newest index block: an 'ix00' with room
  std::uint32_t blockCapacity_ = 0;    // entries it has room for
  std::size_t blockFirst_ = 0;         // of riffFrames_, the first the block lists
  bool blockOpen_ = false;             // the block takes the next frame's entry
  std::vector<std::uint64_t> blocks_;  // offsets of every block of the open RIFF

  std::vector<Chunk> riffFrames_;  // frames of the open RIFF
  std::vector<IndexEntry> superIndex_;
};

}  // namespace capture
