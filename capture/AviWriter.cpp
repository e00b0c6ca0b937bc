#include "capture/AviWriter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

#include "capture/RiffBuilder.h"
#include "platform/base/CheckedSize.h"

namespace capture {
namespace {

constexpr std::uint32_t kFrameChunk = FourCC('0', '0', 'd', 'b');
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint8_t kIndexOfIndexes = 0;
constexpr std::uint8_t kIndexOfChunks = 1;
constexpr std::uint32_t kAvihSize = 56, kStrhSize = 56, kDmlhSize = 248;
constexpr std::uint32_t kIndxSize = 24 + 16 * AviWriter::kSuperIndexCapacity;
// An 'ix00' chunk: its tag and size, then the index's 24-byte header
// (nEntriesInUse at 12 from the tag), then 8 bytes per frame.
constexpr std::uint64_t kIndexHeaderSize = 32, kEntriesInUseAt = 12;
// Entries of a RIFF part's first index block where its frames' size is not
// known ahead; each further block has room for twice as many as the one
// before, up to the largest.
constexpr std::uint32_t kFirstBlockCapacity = 256, kLargestBlockCapacity = 1u << 16;
// A killed writer's request may have stopped between two pages of the file,
// never within one; 4096 is the smallest page size.
constexpr std::uint64_t kPageSize = 4096;

// A size or offset within one RIFF part, which stays below 4 GiB.
std::uint32_t Size32(std::uint64_t size) {
  assert(platform::CheckedSize32(size) && "sizes within a RIFF part fit 32 bits");
  return static_cast<std::uint32_t>(size);
}

// A rate hint that a caller's odd frame rate could push past 32 bits.
std::uint32_t Saturated32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

// A 32-bit field of the BITMAPINFOHEADER at the start of a frame format.
std::int32_t FormatField(const std::vector<std::uint8_t>& format, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, format.data() + offset, sizeof value);
  return value;
}

bool WithinOnePage(std::uint64_t from, std::uint64_t to) { return from / kPageSize == (to - 1) / kPageSize; }

}  // namespace

AviWriter::AviWriter(std::unique_ptr<WriteSink> sink, std::uint64_t riffPartSize)
    : sink_(std::move(sink)), riffPartSize_(riffPartSize) {}

AviWriter::~AviWriter() { Finish(); }

// ---- writing ----

void AviWriter::Image::Put(std::uint64_t at, const std::vector<std::uint8_t>& data) {
  assert(at >= offset && at - offset + data.size() <= bytes.size());
  std::memcpy(bytes.data() + (at - offset), data.data(), data.size());
}

void AviWriter::Image::Put32(std::uint64_t at, std::uint32_t value) {
  assert(at >= offset && at - offset + 4 <= bytes.size());
  for (int i = 0; i < 4; ++i) bytes[at - offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

bool AviWriter::WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  return sink_->WriteAt(offset, bytes.data(), bytes.size());
}

// Nothing half-written stays behind a failed write.
void AviWriter::CutBack() { sink_->CutTo(headPending_ ? 0 : end_); }

bool AviWriter::Append(const std::vector<std::uint8_t>& bytes) {
  if (!WriteAt(end_, bytes)) {
    CutBack();
    return false;
  }
  end_ += bytes.size();
  return true;
}

// The pieces of the images that hold [from, to) of the file, in order; 0
// where they do not hold all of it.
int AviWriter::Gather(std::uint64_t from, std::uint64_t to, iovec (&parts)[3]) const {
  int count = 0;
  for (std::uint64_t at = from; at < to; ++count) {
    const Image* image = head_.Holds(at) ? &head_ : partHead_.Holds(at) ? &partHead_ : &block_;
    if (!image->Holds(at) || count == 3) return 0;
    const std::uint64_t end = std::min<std::uint64_t>(to, image->offset + image->bytes.size());
    parts[count] = {const_cast<std::uint8_t*>(image->bytes.data() + (at - image->offset)), end - at};
    at = end;
  }
  return count;
}

// Writes [from, to) of the file again, as the images in memory hold it, in
// one request.
bool AviWriter::WriteSpan(std::uint64_t from, std::uint64_t to) {
  iovec parts[3];
  const int count = Gather(from, to, parts);
  return count > 0 && sink_->WriteGatheredAt(from, parts, count);
}

// The stretch of the file from the first to the last byte of spans
// [first, end) not yet written.
AviWriter::Span AviWriter::Stretch(std::span<const Span> spans, std::span<const bool> written, std::size_t first,
                                   std::size_t end) {
  Span stretch{UINT64_MAX, 0};
  for (std::size_t i = first; i < end; ++i)
    if (!written[i]) stretch = {std::min(stretch.from, spans[i].from), std::max(stretch.to, spans[i].to)};
  return stretch;
}

// Whether spans [first, end) not yet written can go in one request that a
// kill cannot split: a single span, or several within one page of the file,
// whose stretch leaves out no later span's changed bytes (those it would
// write before their turn).
bool AviWriter::OneRequest(std::span<const Span> spans, std::span<const bool> written, std::size_t first,
                           std::size_t end) const {
  if (end == first + 1) return true;
  const auto [from, to, anytime] = Stretch(spans, written, first, end);
  iovec parts[3];
  if (!WithinOnePage(from, to) || Gather(from, to, parts) == 0) return false;
  for (std::size_t i = end; i < spans.size(); ++i)
    if (!written[i] && !spans[i].anytime && spans[i].from < to && from < spans[i].to) return false;
  return true;
}

// Writes the spans, each no earlier than those before it, in as few
// requests as that allows. A span that may go at any time goes with
// whichever request covers it first.
bool AviWriter::WriteInOrder(std::span<const Span> spans) {
  std::array<bool, 8> marks{};
  assert(spans.size() <= marks.size());
  const std::span<bool> written(marks.data(), spans.size());
  for (std::size_t first = 0; first < spans.size(); ++first) {
    if (written[first]) continue;
    std::size_t end = spans.size();
    while (!OneRequest(spans, written, first, end)) --end;
    const auto [from, to, anytime] = Stretch(spans, written, first, end);
    if (!WriteSpan(from, to)) return false;
    for (std::size_t i = first; i < spans.size(); ++i)
      written[i] = written[i] || i < end || (spans[i].anytime && spans[i].from < to && from < spans[i].to);
  }
  return true;
}

// ---- the structures of the file ----

bool AviWriter::SetFormat(const void* format, std::uint32_t size) {
  if (formatSet_ || size < kBitmapInfoHeaderSize) return false;
  format_.assign(static_cast<const std::uint8_t*>(format), static_cast<const std::uint8_t*>(format) + size);
  MakeHeaders();
  formatSet_ = true;
  return true;
}

// RIFF 'AVI ' with the header list, the first index block and an empty
// 'movi' list, in memory; they go to the file with frame 0. The block waits
// outside 'movi', so that frame 0 opens it as readers of 'idx1' expect.
void AviWriter::MakeHeaders() {
  RiffBuilder header;
  header.OpenList("RIFF", "AVI ");
  header.OpenList("LIST", "hdrl");
  avihOffset_ = header.Reserve("avih", kAvihSize);
  header.OpenList("LIST", "strl");
  strhOffset_ = header.Reserve("strh", kStrhSize);
  header.OpenChunk("strf").Raw(format_.data(), format_.size()).CloseChunk();
  indxOffset_ = header.Reserve("indx", kIndxSize);
  header.CloseChunk();  // strl
  header.OpenList("LIST", "odml");
  dmlhOffset_ = header.Reserve("dmlh", kDmlhSize);
  header.CloseChunk();  // odml
  header.CloseChunk();  // hdrl
  riffStart_ = 0;
  const std::uint64_t firstBlock = header.Data().size();
  OpenStandardIndex(header, 0).Zeros(8 * std::uint64_t{FirstBlockCapacity(firstBlock)}).CloseChunk();
  moviStart_ = header.Data().size();
  header.OpenList("LIST", "movi").CloseChunk();
  header.CloseChunk();  // RIFF
  riffCount_ = 1;
  head_ = {0, header.Data()};
  end_ = head_.bytes.size();
  headPending_ = true;
  riffOpen_ = true;
  OpenBlock(firstBlock, moviStart_ - firstBlock);
  SetSuperIndex(0);
  SetCounts();
  SetOpenRiffSizes(end_, end_);
}

// Room in the first RIFF's block, which stands before 'movi', for as many
// frames of the format's image size as the RIFF will hold, so that its
// 'movi' holds frames alone until it closes: readers that walk 'movi' for
// want of 'idx1' (a recording cut short) take nothing else in it. The block
// starts at `blockAt`.
std::uint32_t AviWriter::FirstBlockCapacity(std::uint64_t blockAt) const {
  const std::uint64_t imageSize = static_cast<std::uint32_t>(FormatField(format_, 20));  // biSizeImage
  if (imageSize == 0) return kFirstBlockCapacity;
  // Each frame: its chunk, its entries in the block, the closing 'ix00' and 'idx1'.
  const std::uint64_t perFrame = 8 + imageSize + (imageSize & 1u) + 8 + 8 + 16;
  // Besides: the block's and the closing index's headers, 'movi' and 'idx1'.
  const std::uint64_t fixed = blockAt + 2 * kIndexHeaderSize + 12 + 8;
  if (fixed + perFrame >= riffPartSize_) return 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((riffPartSize_ - fixed) / perFrame, kLargestBlockCapacity));
}

// What the open RIFF would come to with one more frame of `frameSize` bytes,
// its share of the indexes written when the RIFF closes, and a new index
// block with its first entry if it takes one.
std::uint64_t AviWriter::PartSizeWith(std::uint32_t frameSize, bool newBlock) const {
  const std::uint64_t frames = riffFrames_.size() + 1;
  const std::uint64_t indexes = kIndexHeaderSize + 8 * frames + (riffCount_ == 1 ? 8 + 16 * frames : 0);
  return end_ - riffStart_ + 8 + frameSize + (frameSize & 1u) + indexes + (newBlock ? kIndexHeaderSize + 8 : 0);
}

// An index block to go at the end of the file: an 'ix00' of the open RIFF
// listing no frame yet, with room for the frames to come, as much as the
// RIFF has left.
AviWriter::Image AviWriter::NewBlock(std::uint32_t frameSize) const {
  std::uint64_t capacity =
      blocks_.empty() ? kFirstBlockCapacity : std::min<std::uint64_t>(2ull * blockCapacity_, kLargestBlockCapacity);
  const std::uint64_t partSize = PartSizeWith(frameSize, true);
  capacity = partSize < riffPartSize_ ? std::min(capacity, 1 + (riffPartSize_ - partSize) / 8) : 1;
  RiffBuilder block;
  OpenStandardIndex(block, 0).Zeros(8 * capacity).CloseChunk();
  return {end_, block.Data()};
}

// Makes the block at `offset`, of `bytes` bytes, the one the next frame's entry goes into.
void AviWriter::OpenBlock(std::uint64_t offset, std::size_t bytes) {
  blockAt_ = offset;
  blockCapacity_ = static_cast<std::uint32_t>((bytes - kIndexHeaderSize) / 8);
  blockFirst_ = riffFrames_.size();
  blockOpen_ = true;
  blocks_.push_back(offset);
}

// The image that holds the open block: the first RIFF's head for its first
// block, else the block written with its first frame.
AviWriter::Image& AviWriter::BlockImage() { return head_.Holds(blockAt_) ? head_ : block_; }

// Puts `frame` into the block at `blockAt`, which `image` holds, as its
// entry `entry`, and counts it.
void AviWriter::ListInBlock(Image& image, std::uint64_t blockAt, std::size_t entry, const Chunk& frame) const {
  const std::uint64_t at = blockAt + kIndexHeaderSize + 8 * entry;
  image.Put32(at, Size32(frame.offset + 8 - riffStart_));  // dwOffset, of the frame's data
  image.Put32(at + 4, frame.size);                         // dwSize
  image.Put32(blockAt + kEntriesInUseAt, Size32(entry + 1));
}

bool AviWriter::WriteFrame(const void* data, std::uint32_t size) {
  if (!formatSet_ || finished_) return false;
  bool newBlock = !blockOpen_ || riffFrames_.size() - blockFirst_ == blockCapacity_;
  // The open RIFF closes when this frame and its share of the indexes would
  // carry it past the limit, or when the super index has no room left.
  const bool full =
      PartSizeWith(size, newBlock) > riffPartSize_ || (newBlock && superIndex_.size() >= kSuperIndexCapacity - 1);
  if (full && !riffFrames_.empty() && !CloseRiff()) return false;
  if (!riffOpen_) {
    if (!OpenRiff()) return false;
    newBlock = true;
  }
  const Listing before = CurrentListing();

  // A new block goes in front of its first frame, in the same request,
  // already listing it: nothing points to the block until PublishFrame.
  // The file's headers go with frame 0.
  Image block = newBlock ? NewBlock(size) : Image{};
  const Chunk frame{end_ + block.bytes.size(), size};
  if (newBlock) ListInBlock(block, block.offset, 0, frame);
  RiffBuilder header;
  header.U32(kFrameChunk).U32(size);
  const std::uint8_t pad = 0;
  iovec parts[5] = {{head_.bytes.data(), headPending_ ? head_.bytes.size() : 0},
                    {block.bytes.data(), block.bytes.size()},
                    {const_cast<std::uint8_t*>(header.Data().data()), header.Data().size()},
                    {const_cast<void*>(data), size},
                    {const_cast<std::uint8_t*>(&pad), size & 1u}};
  if (headPending_ && !sink_->BeginWriting(frame.offset + 8 + size + (size & 1u))) return false;
  if (!sink_->WriteGatheredAt(headPending_ ? 0 : end_, parts, 5)) {
    CutBack();
    return false;
  }
  headPending_ = false;
  Image previousBlock;
  if (newBlock) {
    previousBlock = std::exchange(block_, std::move(block));
    OpenBlock(block_.offset, block_.bytes.size());
  }
  riffFrames_.push_back(frame);
  end_ = frame.offset + 8 + size + (size & 1u);
  ++totalFrames_;
  if (riffCount_ == 1) ++firstRiffFrames_;
  largestFrame_ = std::max(largestFrame_, size);
  if (PublishFrame(newBlock) && sink_->FrameListed()) return true;
  TakeBack(before, newBlock, std::move(previousBlock));
  return false;
}

AviWriter::Listing AviWriter::CurrentListing() const {
  return {.end = end_,
          .blockAt = blockAt_,
          .blockCapacity = blockCapacity_,
          .blockFirst = blockFirst_,
          .blockOpen = blockOpen_,
          .blocks = blocks_.size(),
          .superEntries = superIndex_.size(),
          .superFrames = superIndex_.empty() ? 0 : superIndex_.back().frames,
          .largestFrame = largestFrame_};
}

// Takes back the newest frame, which could not be listed or whose file
// could not take its place: the file is cut where it ended before the frame
// (no index lists it: its listing is the last write of PublishFrame) and the
// counts and sizes that may already claim it are written back as they were,
// in the opposite order. `newBlock`: the frame came with a block, which goes
// too; `previousBlock` is the image of the block before it.
void AviWriter::TakeBack(const Listing& before, bool newBlock, Image previousBlock) {
  SpanList spans = ListingSpans(newBlock);
  if (!newBlock) BlockImage().Put32(blockAt_ + kEntriesInUseAt, Size32(riffFrames_.size() - 1 - blockFirst_));
  riffFrames_.pop_back();
  --totalFrames_;
  if (riffCount_ == 1) --firstRiffFrames_;
  end_ = before.end;
  blockAt_ = before.blockAt;
  blockCapacity_ = before.blockCapacity;
  blockFirst_ = before.blockFirst;
  blockOpen_ = before.blockOpen;
  blocks_.resize(before.blocks);
  if (newBlock) block_ = std::move(previousBlock);
  superIndex_.resize(before.superEntries);
  if (!superIndex_.empty()) superIndex_.back().frames = before.superFrames;
  largestFrame_ = before.largestFrame;
  SetSuperIndex(superIndex_.empty() ? 0 : superIndex_.size() - 1);
  SetCounts();
  SetOpenRiffSizes(end_, end_);
  sink_->CutTo(end_);
  // Spans within what was cut off are gone with it.
  std::reverse(spans.items.begin(), spans.items.begin() + spans.count);
  const auto kept = std::remove_if(spans.items.begin(), spans.items.begin() + spans.count,
                                   [this](const Span& span) { return span.to > end_; });
  spans.count = static_cast<std::size_t>(kept - spans.items.begin());
  // What cannot be written back now is written when the RIFF closes.
  static_cast<void>(WriteInOrder(spans.All()));
}

// Makes the newest frame, whole on disk, visible to readers.
// `listedAhead`: the block went to disk with the frame, already listing it.
bool AviWriter::PublishFrame(bool listedAhead) {
  const std::size_t entry = riffFrames_.size() - 1 - blockFirst_;
  ListInBlock(BlockImage(), blockAt_, entry, riffFrames_.back());
  if (entry == 0)
    superIndex_.push_back({blockAt_, Size32(kIndexHeaderSize + 8 * std::uint64_t{blockCapacity_}), 1, true});
  else
    superIndex_.back().frames = Size32(entry + 1);
  SetSuperIndex(superIndex_.size() - 1);
  SetCounts();
  SetOpenRiffSizes(end_, end_);
  return WriteInOrder(ListingSpans(listedAhead).All());
}

// Where listing the newest frame changes the file, in the order the changes
// must reach the disk. The sizes and counts that claim the frame go first;
// the last write lists it: the block's count, or for a block's first frame
// the super index's, which reaches the block. A writer killed in between
// leaves a file whose counts claim one frame more than its indexes list,
// and whose indexes list only whole frames.
AviWriter::SpanList AviWriter::ListingSpans(bool listedAhead) const {
  const std::size_t entry = riffFrames_.size() - 1 - blockFirst_;
  const std::uint64_t newest = SuperEntryAt(superIndex_.size() - 1);
  const std::uint64_t countAt = blockAt_ + kEntriesInUseAt, entryAt = blockAt_ + kIndexHeaderSize + 8 * entry;
  const Span dmlh{dmlhOffset_, dmlhOffset_ + 4}, partSizes{PartSizesAt(), moviStart_ + 8};
  if (entry == 0) {
    // A list's size never runs past its parent's: the first RIFF's own size
    // goes before its 'movi' size.
    const Span firstRiffSize{4, 8}, counts{8, indxOffset_ + 4}, superCount{indxOffset_ + 4, indxOffset_ + 8};
    const Span listing{countAt, entryAt + 8, true}, superEntry{newest, newest + 16, true};
    if (riffCount_ != 1) return SpanList::Of({partSizes, dmlh, counts, superEntry, superCount});
    if (listedAhead) return SpanList::Of({firstRiffSize, partSizes, dmlh, counts, superEntry, superCount});
    return SpanList::Of({firstRiffSize, partSizes, listing, dmlh, counts, superEntry, superCount});
  }
  const Span header{4, indxOffset_ + 8}, superEntry{newest, newest + 16}, listed{entryAt, entryAt + 8, true},
      count{countAt, countAt + 4};
  // The first RIFF's block follows 'dmlh' closely: there 'dmlh' waits to go
  // with the block's count.
  if (WithinOnePage(dmlh.from, count.to)) return SpanList::Of({header, superEntry, partSizes, listed, dmlh, count});
  return SpanList::Of({header, superEntry, dmlh, partSizes, listed, count});
}

// Opens an 'ix00' chunk of the open RIFF and writes its header; its entries follow.
RiffBuilder& AviWriter::OpenStandardIndex(RiffBuilder& index, std::uint32_t entriesInUse) const {
  return index.OpenChunk("ix00")
      .U16(2)              // wLongsPerEntry
      .U8(0)               // bIndexSubType
      .U8(kIndexOfChunks)  // bIndexType
      .U32(entriesInUse)   // nEntriesInUse
      .U32(kFrameChunk)    // dwChunkId
      .U64(riffStart_)     // qwBaseOffset
      .U32(0);             // dwReserved
}

// 'ix00': the OpenDML index of every frame of the open RIFF.
std::vector<std::uint8_t> AviWriter::StandardIndex() const {
  RiffBuilder index;
  OpenStandardIndex(index, Size32(riffFrames_.size()));
  for (const Chunk& frame : riffFrames_)
    index
        .U32(Size32(frame.offset + 8 - riffStart_))  // dwOffset, of the frame's data
        .U32(frame.size);                            // dwSize
  index.CloseChunk();
  return index.Data();
}

std::uint64_t AviWriter::SuperEntryAt(std::size_t entry) const { return indxOffset_ + 24 + 16 * std::uint64_t{entry}; }

// Where the open RIFF's sizes begin that its header does not hold: the
// first RIFF's 'movi' size, or a later RIFF's own size and its 'movi' size.
std::uint64_t AviWriter::PartSizesAt() const { return riffCount_ == 1 ? moviStart_ + 4 : riffStart_ + 4; }

// The data of 'indx', the OpenDML super index, one entry per 'ix00': its
// header and its entries from `from` on.
void AviWriter::SetSuperIndex(std::size_t from) {
  RiffBuilder indx;
  indx.U16(4)                           // wLongsPerEntry
      .U8(0)                            // bIndexSubType
      .U8(kIndexOfIndexes)              // bIndexType
      .U32(Size32(superIndex_.size()))  // nEntriesInUse
      .U32(kFrameChunk)                 // dwChunkId
      .Zeros(12);                       // dwReserved[3]
  head_.Put(indxOffset_, indx.Data());
  for (std::size_t e = from; e < superIndex_.size(); ++e) {
    RiffBuilder entry;
    entry
        .U64(superIndex_[e].offset)   // qwOffset
        .U32(superIndex_[e].size)     // dwSize
        .U32(superIndex_[e].frames);  // dwDuration
    head_.Put(SuperEntryAt(e), entry.Data());
  }
}

// The data of 'avih', 'strh' and 'dmlh', with the counts as they now stand.
void AviWriter::SetCounts() {
  const std::int32_t width = FormatField(format_, 4), height = FormatField(format_, 8);
  const std::uint32_t rate = header_.rate, scale = header_.scale;
  RiffBuilder avih;
  avih.U32(rate ? Saturated32(1000000ull * scale / rate) : 0)                                  // dwMicroSecPerFrame
      .U32(scale ? Saturated32(static_cast<std::uint64_t>(largestFrame_) * rate / scale) : 0)  // dwMaxBytesPerSec
      .U32(0)                                                                                  // dwPaddingGranularity
      .U32(kAvifIsInterleaved | (hasIdx1_ ? kAvifHasIndex : 0))                                // dwFlags
      .U32(firstRiffFrames_)                                           // dwTotalFrames, of the first RIFF
      .U32(0)                                                          // dwInitialFrames
      .U32(1)                                                          // dwStreams
      .U32(std::max(largestFrame_, header_.suggestedBufferSize))       // dwSuggestedBufferSize
      .U32(static_cast<std::uint32_t>(width))                          // dwWidth
      .U32(static_cast<std::uint32_t>(height < 0 ? -height : height))  // dwHeight
      .Zeros(16);                                                      // dwReserved[4]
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
      .U32(totalFrames_)  // dwLength
      .U32(header_.suggestedBufferSize)
      .U32(header_.quality)
      .U32(header_.sampleSize)
      .U16(static_cast<std::uint16_t>(header_.frame.left))  // rcFrame, as four 16-bit values
      .U16(static_cast<std::uint16_t>(header_.frame.top))
      .U16(static_cast<std::uint16_t>(header_.frame.right))
      .U16(static_cast<std::uint16_t>(header_.frame.bottom));
  RiffBuilder dmlh;
  dmlh.U32(totalFrames_)      // dwTotalFrames, of the whole file
      .Zeros(kDmlhSize - 4);  // dwFuture
  head_.Put(avihOffset_, avih.Data());
  head_.Put(strhOffset_, strh.Data());
  head_.Put(dmlhOffset_, dmlh.Data());
}

void AviWriter::SetOpenRiffSizes(std::uint64_t moviEnd, std::uint64_t riffEnd) {
  Image& image = riffCount_ == 1 ? head_ : partHead_;
  image.Put32(moviStart_ + 4, Size32(moviEnd - moviStart_ - 8));
  image.Put32(riffStart_ + 4, Size32(riffEnd - riffStart_ - 8));
}

// The blocks become filler: nothing points to them any more.
void AviWriter::MarkBlocksJunk() {
  RiffBuilder junk;
  junk.Tag("JUNK");
  for (std::uint64_t offset : blocks_) {
    if (head_.Holds(offset)) head_.Put(offset, junk.Data());
    // A block left as it is, should this fail, is an index nothing points to.
    static_cast<void>(WriteAt(offset, junk.Data()));
  }
  block_ = {};
}

// 'idx1' of the first RIFF, after its 'movi': offsets from the 'movi' fourcc.
std::vector<std::uint8_t> AviWriter::LegacyIndex() const {
  RiffBuilder idx1;
  idx1.OpenChunk("idx1");
  for (const Chunk& frame : riffFrames_)
    idx1.U32(kFrameChunk)                              // ckid
        .U32(kKeyFrame)                                // dwFlags
        .U32(Size32(frame.offset - (moviStart_ + 8)))  // dwChunkOffset
        .U32(frame.size);                              // dwChunkLength
  idx1.CloseChunk();
  return idx1.Data();
}

// Ends the open RIFF: one index of all its frames in place of its blocks,
// idx1 after the first RIFF's 'movi', and the final sizes.
bool AviWriter::CloseRiff() {
  if (riffFrames_.empty()) {
    MarkBlocksJunk();  // the first RIFF's block, which listed no frame
  } else {
    const std::uint64_t at = end_;
    const std::vector<std::uint8_t> index = StandardIndex();
    if (Append(index)) {
      std::vector<IndexEntry> blocks = superIndex_;
      std::erase_if(superIndex_, [](const IndexEntry& entry) { return entry.interim; });
      superIndex_.push_back({at, Size32(index.size()), Size32(riffFrames_.size()), false});
      SetSuperIndex(superIndex_.size() - 1);
      // One request swaps the blocks' entries for the new index's, so that
      // no reader finds the RIFF's frames twice or only in part.
      if (!WriteSpan(indxOffset_ + 4, SuperEntryAt(superIndex_.size()))) {
        // The blocks stay the RIFF's index, which stays open; the new index
        // is cut off, to be written again at the next try.
        superIndex_ = std::move(blocks);
        SetSuperIndex(0);
        static_cast<void>(WriteSpan(indxOffset_ + 4, SuperEntryAt(superIndex_.size())));
        end_ = at;
        CutBack();
        return false;
      }
      MarkBlocksJunk();
    } else {
      // No room for the index: the blocks stay the RIFF's index.
      for (IndexEntry& entry : superIndex_) entry.interim = false;
    }
  }
  const std::uint64_t moviEnd = end_;
  if (riffCount_ == 1) hasIdx1_ = Append(LegacyIndex());
  riffFrames_.clear();
  blocks_.clear();
  blockOpen_ = false;
  riffOpen_ = false;
  SetOpenRiffSizes(moviEnd, end_);
  SetCounts();
  closedSizesPending_ = !WriteClosedSizes();
  return true;
}

// The counts and the sizes of the RIFF just closed.
bool AviWriter::WriteClosedSizes() {
  return WriteInOrder(
      std::array{Span{4, indxOffset_ + 8}, Span{dmlhOffset_, dmlhOffset_ + 4}, Span{PartSizesAt(), moviStart_ + 8}});
}

// RIFF 'AVIX' with an empty 'movi' list, for the frames past the limit,
// once the RIFF before it stands complete on disk.
bool AviWriter::OpenRiff() {
  if (closedSizesPending_ && !WriteClosedSizes()) return false;
  closedSizesPending_ = false;
  if (superIndex_.size() >= kSuperIndexCapacity - 1) return false;
  const std::uint64_t start = end_;
  RiffBuilder riff;
  riff.OpenList("RIFF", "AVIX").OpenList("LIST", "movi").CloseChunk().CloseChunk();
  if (!Append(riff.Data())) return false;
  partHead_ = {start, riff.Data()};
  riffStart_ = start;
  moviStart_ = start + 12;
  ++riffCount_;
  riffOpen_ = true;
  return true;
}

void AviWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  // Nothing is left to try: the file holds what could be written. A file
  // that never got a frame stays as it was.
  if (!formatSet_ || headPending_) return;
  if (riffOpen_)
    static_cast<void>(CloseRiff());
  else if (closedSizesPending_)
    static_cast<void>(WriteClosedSizes());
}

}  // namespace capture
