#include "capture/AviLayout.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/base/CheckedSize.h"

namespace capture {
namespace {

constexpr std::uint32_t kFrameChunk = FourCC('0', '0', 'd', 'b');
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint8_t kIndexOfIndexes = 0;
constexpr std::uint8_t kIndexOfChunks = 1;
constexpr std::uint32_t kAvihSize = 56, kStrhSize = 56, kDmlhSize = 248;
constexpr std::uint32_t kIndxSize = 24 + 16 * AviLayout::kSuperIndexCapacity;

// A size or offset within one RIFF part, which stays below 4 GiB.
std::uint32_t Size32(std::uint64_t size) {
  assert(platform::CheckedSize32(size) && "sizes within a RIFF part fit 32 bits");
  return static_cast<std::uint32_t>(size);
}

// A rate hint that a caller's odd frame rate could push past 32 bits.
std::uint32_t Saturated32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

}  // namespace

void FileImage::Put(std::uint64_t at, const std::vector<std::uint8_t>& data) {
  assert(at >= offset && at - offset + data.size() <= bytes.size());
  std::memcpy(bytes.data() + (at - offset), data.data(), data.size());
}

void FileImage::Put32(std::uint64_t at, std::uint32_t value) {
  assert(at >= offset && at - offset + 4 <= bytes.size());
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(at - offset) + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

// A 32-bit field of the BITMAPINFOHEADER at the start of the format.
std::int32_t AviLayout::FormatField(std::size_t offset) const {
  std::int32_t value;
  std::memcpy(&value, format_.data() + offset, sizeof value);
  return value;
}

// The block waits outside 'movi', so that frame 0 opens it as readers of
// 'idx1' expect.
void AviLayout::MakeHeaders(std::vector<std::uint8_t> format) {
  format_ = std::move(format);
  RiffBuilder riff;
  riff.OpenList("RIFF", "AVI ");
  riff.OpenList("LIST", "hdrl");
  avih_ = riff.Reserve("avih", kAvihSize);
  riff.OpenList("LIST", "strl");
  strh_ = riff.Reserve("strh", kStrhSize);
  riff.OpenChunk("strf").Raw(format_.data(), format_.size()).CloseChunk();
  indx_ = riff.Reserve("indx", kIndxSize);
  riff.CloseChunk();  // strl
  riff.OpenList("LIST", "odml");
  dmlh_ = riff.Reserve("dmlh", kDmlhSize);
  riff.CloseChunk();  // odml
  riff.CloseChunk();  // hdrl
  partStart_ = 0;
  firstBlockAt_ = riff.Data().size();
  OpenStandardIndex(riff, 0).Zeros(8 * std::uint64_t{FirstBlockCapacity(firstBlockAt_)}).CloseChunk();
  moviStart_ = riff.Data().size();
  riff.OpenList("LIST", "movi").CloseChunk();
  riff.CloseChunk();  // RIFF
  partNumber_ = 1;
  head_ = {0, riff.Data()};
}

// Room in the first RIFF's block, which stands before 'movi', for as many
// frames of the format's image size as the RIFF will hold, so that its
// 'movi' holds frames alone until it closes: readers that walk 'movi' for
// want of 'idx1' (a recording cut short) take nothing else in it. The block
// starts at `blockAt`.
std::uint32_t AviLayout::FirstBlockCapacity(std::uint64_t blockAt) const {
  const std::uint64_t imageSize = static_cast<std::uint32_t>(FormatField(20));  // biSizeImage
  if (imageSize == 0) return kFirstBlockCapacity;
  // Each frame: its chunk, its entries in the block, the closing 'ix00' and 'idx1'.
  const std::uint64_t perFrame = 8 + imageSize + (imageSize & 1u) + 8 + 8 + 16;
  // Besides: the block's and the closing index's headers, 'movi' and 'idx1'.
  const std::uint64_t fixed = blockAt + 2 * kIndexHeaderSize + 12 + 8;
  if (fixed + perFrame >= riffPartSize_) return 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((riffPartSize_ - fixed) / perFrame, kLargestBlockCapacity));
}

void AviLayout::OpenPart(std::uint64_t start) {
  partHead_ = {start, PartHead()};
  partStart_ = start;
  moviStart_ = start + 12;
  ++partNumber_;
}

// ---- builders ----

std::vector<std::uint8_t> AviLayout::PartHead() {
  RiffBuilder riff;
  riff.OpenList("RIFF", "AVIX").OpenList("LIST", "movi").CloseChunk().CloseChunk();
  return riff.Data();
}

// Opens an 'ix00' chunk of the open part and writes its header; its entries follow.
RiffBuilder& AviLayout::OpenStandardIndex(RiffBuilder& index, std::uint32_t entriesInUse) const {
  return index.OpenChunk("ix00")
      .U16(2)              // wLongsPerEntry
      .U8(0)               // bIndexSubType
      .U8(kIndexOfChunks)  // bIndexType
      .U32(entriesInUse)   // nEntriesInUse
      .U32(kFrameChunk)    // dwChunkId
      .U64(partStart_)     // qwBaseOffset
      .U32(0);             // dwReserved
}

FileImage AviLayout::NewBlock(std::uint64_t at, std::uint64_t capacity) const {
  RiffBuilder block;
  OpenStandardIndex(block, 0).Zeros(static_cast<std::size_t>(8 * capacity)).CloseChunk();
  return {at, block.Data()};
}

std::vector<std::uint8_t> AviLayout::StandardIndex(const std::vector<FrameChunk>& frames) const {
  RiffBuilder index;
  OpenStandardIndex(index, Size32(frames.size()));
  for (const FrameChunk& frame : frames)
    index
        .U32(Size32(frame.offset + 8 - partStart_))  // dwOffset, of the frame's data
        .U32(frame.size);                            // dwSize
  index.CloseChunk();
  return index.Data();
}

// Offsets from the 'movi' fourcc.
std::vector<std::uint8_t> AviLayout::LegacyIndex(const std::vector<FrameChunk>& frames) const {
  RiffBuilder idx1;
  idx1.OpenChunk("idx1");
  for (const FrameChunk& frame : frames)
    idx1.U32(kFrameChunk)                              // ckid
        .U32(kKeyFrame)                                // dwFlags
        .U32(Size32(frame.offset - (moviStart_ + 8)))  // dwChunkOffset
        .U32(frame.size);                              // dwChunkLength
  idx1.CloseChunk();
  return idx1.Data();
}

std::vector<std::uint8_t> AviLayout::FrameHeader(std::uint32_t size) {
  RiffBuilder header;
  header.U32(kFrameChunk).U32(size);
  return header.Data();
}

std::vector<std::uint8_t> AviLayout::JunkTag() {
  RiffBuilder junk;
  junk.Tag("JUNK");
  return junk.Data();
}

std::vector<std::uint8_t> AviLayout::Filler(std::uint32_t size) {
  RiffBuilder junk;
  junk.Tag("JUNK").U32(size);
  return junk.Data();
}

// ---- the structures kept in memory ----

FileImage AviLayout::SwapBlock(FileImage block) { return std::exchange(block_, std::move(block)); }

FileImage& AviLayout::BlockImage(std::uint64_t blockAt) { return head_.Holds(blockAt) ? head_ : block_; }

void AviLayout::PutBlockEntry(FileImage& image, std::uint64_t blockAt, std::size_t entry,
                              const FrameChunk& frame) const {
  const std::uint64_t at = BlockEntry(blockAt, entry).from;
  image.Put32(at, Size32(frame.offset + 8 - partStart_));  // dwOffset, of the frame's data
  image.Put32(at + 4, frame.size);                         // dwSize
  image.Put32(BlockCount(blockAt).from, Size32(entry + 1));
}

void AviLayout::PutBlockCount(std::uint64_t blockAt, std::uint32_t count) {
  BlockImage(blockAt).Put32(BlockCount(blockAt).from, count);
}

// The data of 'indx', the OpenDML super index, one entry per 'ix00'.
void AviLayout::PutSuperIndex(const std::vector<SuperIndexEntry>& entries, std::size_t from) {
  RiffBuilder indx;
  indx.U16(4)                       // wLongsPerEntry
      .U8(0)                        // bIndexSubType
      .U8(kIndexOfIndexes)          // bIndexType
      .U32(Size32(entries.size()))  // nEntriesInUse
      .U32(kFrameChunk)             // dwChunkId
      .Zeros(12);                   // dwReserved[3]
  head_.Put(indx_, indx.Data());
  for (std::size_t e = from; e < entries.size(); ++e) {
    RiffBuilder entry;
    entry
        .U64(entries[e].offset)   // qwOffset
        .U32(entries[e].size)     // dwSize
        .U32(entries[e].frames);  // dwDuration
    head_.Put(SuperEntryAt(e), entry.Data());
  }
}

void AviLayout::PutAvih(const AviCounts& counts) {
  const std::int32_t width = FormatField(4), height = FormatField(8);
  const std::uint32_t rate = header_.rate, scale = header_.scale;
  RiffBuilder avih;
  avih.U32(rate ? Saturated32(1000000ull * scale / rate) : 0)  // dwMicroSecPerFrame
      .U32(scale ? Saturated32(static_cast<std::uint64_t>(counts.largestFrame) * rate / scale) : 0)  // dwMaxBytesPerSec
      .U32(0)                                                           // dwPaddingGranularity
      .U32(kAvifIsInterleaved | (counts.hasIdx1 ? kAvifHasIndex : 0))   // dwFlags
      .U32(counts.firstRiffFrames)                                      // dwTotalFrames, of the first RIFF
      .U32(0)                                                           // dwInitialFrames
      .U32(1)                                                           // dwStreams
      .U32(std::max(counts.largestFrame, header_.suggestedBufferSize))  // dwSuggestedBufferSize
      .U32(static_cast<std::uint32_t>(width))                           // dwWidth
      .U32(static_cast<std::uint32_t>(height < 0 ? -height : height))   // dwHeight
      .Zeros(16);                                                       // dwReserved[4]
  head_.Put(avih_, avih.Data());
}

void AviLayout::PutStrh(std::uint32_t length) {
  RiffBuilder strh;
  strh.U32(header_.type)      // fccType
      .U32(header_.handler)   // fccHandler
      .U32(header_.flags)     // dwFlags
      .U16(header_.priority)  // wPriority
      .U16(header_.language)  // wLanguage
      .U32(header_.initialFrames)
      .U32(header_.scale)
      .U32(header_.rate)
      .U32(header_.start)
      .U32(length)  // dwLength
      .U32(header_.suggestedBufferSize)
      .U32(header_.quality)
      .U32(header_.sampleSize)
      .U16(static_cast<std::uint16_t>(header_.frame.left))  // rcFrame, as four 16-bit values
      .U16(static_cast<std::uint16_t>(header_.frame.top))
      .U16(static_cast<std::uint16_t>(header_.frame.right))
      .U16(static_cast<std::uint16_t>(header_.frame.bottom));
  head_.Put(strh_, strh.Data());
}

void AviLayout::PutDmlh(std::uint32_t totalFrames) {
  RiffBuilder dmlh;
  dmlh.U32(totalFrames)       // dwTotalFrames, of the whole file
      .Zeros(kDmlhSize - 4);  // dwFuture
  head_.Put(dmlh_, dmlh.Data());
}

void AviLayout::PutPartSizes(std::uint64_t moviEnd, std::uint64_t riffEnd) {
  FileImage& image = partNumber_ == 1 ? head_ : partHead_;
  image.Put32(moviStart_ + 4, Size32(moviEnd - moviStart_ - 8));
  image.Put32(partStart_ + 4, Size32(riffEnd - partStart_ - 8));
}

void AviLayout::PutJunk(std::uint64_t offset) {
  if (head_.Holds(offset)) head_.Put(offset, JunkTag());
}

int AviLayout::Pieces(std::uint64_t from, std::uint64_t to, iovec (&parts)[3]) const {
  int count = 0;
  for (std::uint64_t at = from; at < to; ++count) {
    const FileImage* image = head_.Holds(at) ? &head_ : partHead_.Holds(at) ? &partHead_ : &block_;
    if (!image->Holds(at) || count == 3) return 0;
    const std::uint64_t end = std::min<std::uint64_t>(to, image->offset + image->bytes.size());
    parts[count] = {const_cast<std::uint8_t*>(image->bytes.data() + (at - image->offset)),
                    static_cast<std::size_t>(end - at)};
    at = end;
  }
  return count;
}

}  // namespace capture
