// The layout of an uncompressed AVI file that goes on as OpenDML past its
// first RIFF part: where each structure lies, named, a builder for each, and
// the bytes of those written again as frames come (the first RIFF's headers,
// a later part's list headers, the newest index block), kept in memory as
// they stand on disk. The layout is the conventional one: 'hdrl' holds
// 'avih', the stream's 'strl' and then 'odml'; the first index block waits
// before 'movi', whose first chunk is frame 0.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/RiffBuilder.h"
#include "platform/base/IoVec.h"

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

// A stretch [from, to) of the file; `anytime` where nothing points to its
// bytes yet, so that they may reach the disk early.
struct FileRange {
  std::uint64_t from, to;
  bool anytime = false;
};

// A frame's chunk: where its header lies, and the size of its data.
struct FrameChunk {
  std::uint64_t offset;
  std::uint32_t size;
};

// An entry of the super index: an 'ix00' chunk and the frames it lists.
struct SuperIndexEntry {
  std::uint64_t offset;  // of the chunk
  std::uint32_t size;    // of the whole chunk
  std::uint32_t frames;
};

// What the headers count.
struct AviCounts {
  std::uint32_t firstRiffFrames = 0, totalFrames = 0, largestFrame = 0;
  bool hasIdx1 = false;
};

// Bytes of the file as they stand on disk, from `offset` on.
struct FileImage {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
  bool Holds(std::uint64_t at) const { return at >= offset && at - offset < bytes.size(); }
  void Put(std::uint64_t at, const std::vector<std::uint8_t>& data);
  void Put32(std::uint64_t at, std::uint32_t value);
};

class AviLayout {
 public:
  // Entries the super index has room for.
  static constexpr std::uint32_t kSuperIndexCapacity = 4096;
  // An 'ix00' chunk's tag, size and header, before its 8-byte entries.
  static constexpr std::uint64_t kIndexHeaderSize = 32;
  // Entries of a RIFF part's first index block where its frames' size is
  // not known ahead; each further block has room for twice as many as the
  // one before, up to the largest.
  static constexpr std::uint32_t kFirstBlockCapacity = 256, kLargestBlockCapacity = 1u << 16;

  // A layout whose RIFF parts stay within `riffPartSize` bytes.
  explicit AviLayout(std::uint64_t riffPartSize) : riffPartSize_(riffPartSize) {}

  std::uint64_t RiffPartSize() const { return riffPartSize_; }
  void SetStreamHeader(const AviStreamHeader& header) { header_ = header; }
  // The first RIFF in memory: 'RIFF' 'AVI ' with the header list for the
  // stream and `format` (a BITMAPINFOHEADER and its colour table), the first
  // index block and an empty 'movi' list.
  void MakeHeaders(std::vector<std::uint8_t> format);
  // A later RIFF part, once its head (PartHead) lies at `start`.
  void OpenPart(std::uint64_t start);

  // The first RIFF from its start to its 'movi' list's header.
  const FileImage& Head() const { return head_; }
  // The index block the first RIFF's headers hold.
  std::uint64_t FirstBlockAt() const { return firstBlockAt_; }
  std::size_t FirstBlockSize() const { return static_cast<std::size_t>(moviStart_ - firstBlockAt_); }
  // Which RIFF part is open (1 for the first), where it and its 'movi' start.
  std::uint32_t PartNumber() const { return partNumber_; }
  std::uint64_t PartStart() const { return partStart_; }
  std::uint64_t MoviStart() const { return moviStart_; }

  // ---- builders ----
  // An 'ix00' of the open part listing no frame, with room for `capacity`
  // entries, to lie at `at`.
  FileImage NewBlock(std::uint64_t at, std::uint64_t capacity) const;
  // 'ix00' listing `frames`, the open part's.
  std::vector<std::uint8_t> StandardIndex(const std::vector<FrameChunk>& frames) const;
  // 'idx1' of the first RIFF listing `frames`, to follow its 'movi'.
  std::vector<std::uint8_t> LegacyIndex(const std::vector<FrameChunk>& frames) const;
  // A later RIFF part's head: 'RIFF' 'AVIX' with an empty 'movi' list.
  static std::vector<std::uint8_t> PartHead();
  // A frame chunk's header.
  static std::vector<std::uint8_t> FrameHeader(std::uint32_t size);
  // The tag that makes a chunk filler.
  static std::vector<std::uint8_t> JunkTag();
  // A filler chunk's header, for `size` bytes after it.
  static std::vector<std::uint8_t> Filler(std::uint32_t size);

  // ---- the structures kept in memory ----
  // The newest index block, written with its first frame; `block` in its place.
  FileImage SwapBlock(FileImage block);
  // The image that holds the block at `blockAt`: the head for the first
  // RIFF's block, else the newest block.
  FileImage& BlockImage(std::uint64_t blockAt);
  // `frame` as entry `entry` of the block at `blockAt`, which `image` holds,
  // and the block's count of entries then.
  void PutBlockEntry(FileImage& image, std::uint64_t blockAt, std::size_t entry, const FrameChunk& frame) const;
  void PutBlockCount(std::uint64_t blockAt, std::uint32_t count);
  // The super index's header and its entries from `from` on.
  void PutSuperIndex(const std::vector<SuperIndexEntry>& entries, std::size_t from);
  void PutAvih(const AviCounts& counts);
  void PutStrh(std::uint32_t length);
  void PutDmlh(std::uint32_t totalFrames);
  // The sizes of the open part and its 'movi' list, ending where given.
  void PutPartSizes(std::uint64_t moviEnd, std::uint64_t riffEnd);
  // The block at `offset` as filler, where the head holds it.
  void PutJunk(std::uint64_t offset);

  // The pieces of the images that hold [from, to), in order; 0 where they
  // do not hold all of it.
  int Pieces(std::uint64_t from, std::uint64_t to, iovec (&parts)[3]) const;

  // ---- where the structures lie ----
  FileRange FirstRiffSize() const { return {4, 8}; }
  // From the header list's size to the super index's header before its count.
  FileRange HeadersBeforeSuperCount() const { return {8, indx_ + 4}; }
  // The first RIFF's size and then the headers up to the super index's count.
  FileRange HeadersThroughSuperCount() const { return {4, indx_ + 8}; }
  FileRange SuperCount() const { return {indx_ + 4, indx_ + 8}; }
  FileRange SuperEntry(std::size_t entry) const { return {SuperEntryAt(entry), SuperEntryAt(entry) + 16}; }
  // The super index's count and its first `entries` entries.
  FileRange SuperIndexOf(std::size_t entries) const { return {indx_ + 4, SuperEntryAt(entries)}; }
  FileRange TotalFrames() const { return {dmlh_, dmlh_ + 4}; }
  // The sizes of the open part that its header does not hold: the first
  // RIFF's 'movi' size, or a later part's own size and its 'movi' size.
  FileRange PartSizes() const { return {partNumber_ == 1 ? moviStart_ + 4 : partStart_ + 4, moviStart_ + 8}; }
  FileRange BlockCount(std::uint64_t blockAt) const {
    return {blockAt + kEntriesInUseAt, blockAt + kEntriesInUseAt + 4};
  }
  FileRange BlockEntry(std::uint64_t blockAt, std::size_t entry) const {
    const std::uint64_t at = blockAt + kIndexHeaderSize + 8 * std::uint64_t{entry};
    return {at, at + 8};
  }

 private:
  // nEntriesInUse, from an 'ix00' chunk's tag.
  static constexpr std::uint64_t kEntriesInUseAt = 12;

  std::uint32_t FirstBlockCapacity(std::uint64_t blockAt) const;
  RiffBuilder& OpenStandardIndex(RiffBuilder& index, std::uint32_t entriesInUse) const;
  std::uint64_t SuperEntryAt(std::size_t entry) const { return indx_ + 24 + 16 * std::uint64_t{entry}; }
  std::int32_t FormatField(std::size_t offset) const;

  const std::uint64_t riffPartSize_;
  AviStreamHeader header_{};
  std::vector<std::uint8_t> format_;
  std::uint64_t avih_ = 0, strh_ = 0, indx_ = 0, dmlh_ = 0;  // data of each
  std::uint64_t firstBlockAt_ = 0;
  std::uint32_t partNumber_ = 0;
  std::uint64_t partStart_ = 0;  // the open part's 'RIFF' tag
  std::uint64_t moviStart_ = 0;  // the open part's 'LIST' tag of 'movi'

  FileImage head_;      // the first RIFF from its start to its 'movi' list header
  FileImage partHead_;  // the 'RIFF' 'AVIX' and 'movi' list headers of an open later part
  FileImage block_;     // a block written in 'movi' with its first frame
};

}  // namespace capture
