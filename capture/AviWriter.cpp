#include "capture/AviWriter.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/base/CheckedSize.h"

namespace capture {
namespace {

constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint64_t kIndexHeaderSize = AviLayout::kIndexHeaderSize;

// A size within one RIFF part, which stays below 4 GiB.
std::uint32_t Size32(std::uint64_t size) {
  assert(platform::CheckedSize32(size) && "sizes within a RIFF part fit 32 bits");
  return static_cast<std::uint32_t>(size);
}

}  // namespace

AviWriter::AviWriter(std::unique_ptr<WriteSink> sink, std::uint64_t riffPartSize)
    : sink_(std::move(sink)), layout_(riffPartSize), ordered_(*sink_, layout_) {}

AviWriter::~AviWriter() { Finish(); }

// Nothing half-written stays behind a failed write.
void AviWriter::CutBack() { sink_->CutTo(headPending_ ? 0 : end_); }

bool AviWriter::Append(const std::vector<std::uint8_t>& bytes) {
  if (!sink_->WriteAt(end_, bytes.data(), bytes.size())) {
    CutBack();
    return false;
  }
  end_ += bytes.size();
  return true;
}

// The headers, in memory; they go to the file with frame 0.
bool AviWriter::SetFormat(const void* format, std::uint32_t size) {
  if (formatSet_ || size < kBitmapInfoHeaderSize) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(format);
  layout_.MakeHeaders({bytes, bytes + size});
  end_ = layout_.Head().bytes.size();
  headPending_ = true;
  riffOpen_ = true;
  OpenBlock(layout_.FirstBlockAt(), layout_.FirstBlockSize());
  layout_.PutSuperIndex(superIndex_, 0);
  PutCounts();
  layout_.PutPartSizes(end_, end_);
  durableEnd_ = end_;
  formatSet_ = true;
  return true;
}

// What the open RIFF would come to with one more frame of `frameSize` bytes,
// its share of the indexes written when the RIFF closes, and a new index
// block with its first entry if it takes one.
std::uint64_t AviWriter::PartSizeWith(std::uint32_t frameSize, bool newBlock) const {
  const std::uint64_t frames = riffFrames_.size() + 1;
  const std::uint64_t indexes = kIndexHeaderSize + 8 * frames + (layout_.PartNumber() == 1 ? 8 + 16 * frames : 0);
  return end_ - layout_.PartStart() + 8 + frameSize + (frameSize & 1u) + indexes +
         (newBlock ? kIndexHeaderSize + 8 : 0);
}

// An index block to go at the end of the file, with room for the frames to
// come, as much as the RIFF has left.
FileImage AviWriter::NewBlock(std::uint32_t frameSize) const {
  std::uint64_t capacity = blocks_.empty()
                               ? AviLayout::kFirstBlockCapacity
                               : std::min<std::uint64_t>(2ull * blockCapacity_, AviLayout::kLargestBlockCapacity);
  const std::uint64_t partSize = PartSizeWith(frameSize, true), limit = layout_.RiffPartSize();
  capacity = partSize < limit ? std::min(capacity, 1 + (limit - partSize) / 8) : 1;
  return layout_.NewBlock(end_, capacity);
}

// Makes the block at `offset`, of `bytes` bytes, the one the next frame's entry goes into.
void AviWriter::OpenBlock(std::uint64_t offset, std::size_t bytes) {
  blockAt_ = offset;
  blockCapacity_ = static_cast<std::uint32_t>((bytes - kIndexHeaderSize) / 8);
  blockFirst_ = riffFrames_.size();
  blockOpen_ = true;
  blocks_.push_back(offset);
}

bool AviWriter::WriteFrame(const void* data, std::uint32_t size) {
  if (!formatSet_ || finished_) return false;
  AdvanceCloses();
  bool newBlock = !blockOpen_ || riffFrames_.size() - blockFirst_ == blockCapacity_;
  // The open RIFF closes when this frame and its share of the indexes would
  // carry it past the limit, or when the super index has no room left.
  const bool full = PartSizeWith(size, newBlock) > layout_.RiffPartSize() ||
                    (newBlock && superIndex_.size() >= AviLayout::kSuperIndexCapacity - 1);
  if (full && !riffFrames_.empty() && !CloseRiff()) return false;
  if (!riffOpen_) {
    if (!OpenRiff()) return false;
    newBlock = true;
  }
  const Listing before = CurrentListing();

  // A new block goes in front of its first frame, in the same request,
  // already listing it: nothing points to the block until PublishFrame.
  // The file's headers go with frame 0.
  FileImage block = newBlock ? NewBlock(size) : FileImage{};
  const FrameChunk frame{end_ + block.bytes.size(), size};
  if (newBlock) layout_.PutBlockEntry(block, block.offset, 0, frame);
  const std::vector<std::uint8_t> header = AviLayout::FrameHeader(size);
  const std::uint8_t pad = 0;
  const FileImage& head = layout_.Head();
  iovec parts[5] = {{const_cast<std::uint8_t*>(head.bytes.data()), headPending_ ? head.bytes.size() : 0},
                    {block.bytes.data(), block.bytes.size()},
                    {const_cast<std::uint8_t*>(header.data()), header.size()},
                    {const_cast<void*>(data), size},
                    {const_cast<std::uint8_t*>(&pad), size & 1u}};
  if (headPending_ && !sink_->BeginWriting(frame.offset + 8 + size + (size & 1u))) return false;
  if (!sink_->WriteGatheredAt(headPending_ ? 0 : end_, parts, 5)) {
    CutBack();
    return false;
  }
  headPending_ = false;
  FileImage previousBlock;
  if (newBlock) {
    const std::uint64_t blockAt = block.offset;
    const std::size_t blockSize = block.bytes.size();
    previousBlock = layout_.SwapBlock(std::move(block));
    OpenBlock(blockAt, blockSize);
  }
  riffFrames_.push_back(frame);
  end_ = frame.offset + 8 + size + (size & 1u);
  if (layout_.PartNumber() == 1) undurable_.push_back({end_, sink_->Point()});
  ++counts_.totalFrames;
  if (layout_.PartNumber() == 1) ++counts_.firstRiffFrames;
  counts_.largestFrame = std::max(counts_.largestFrame, size);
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
          .largestFrame = counts_.largestFrame};
}

// The newest frame's place in the indexes.
NewestListing AviWriter::Newest(bool listedAhead) const {
  return {.blockAt = blockAt_,
          .entry = riffFrames_.size() - 1 - blockFirst_,
          .superEntry = superIndex_.size() - 1,
          .listedAhead = listedAhead};
}

// Takes back the newest frame, which could not be listed or whose file
// could not take its place: the file is cut where it ended before the frame
// (no index lists it: its listing is the last write of PublishFrame) and the
// counts and sizes that may already claim it are written back as they were,
// in the opposite order. `newBlock`: the frame came with a block, which goes
// too; `previousBlock` is the image of the block before it.
void AviWriter::TakeBack(const Listing& before, bool newBlock, FileImage previousBlock) {
  const WriteOrder listing = ListingOrder(layout_, Newest(newBlock));
  if (!newBlock) layout_.PutBlockCount(blockAt_, Size32(riffFrames_.size() - 1 - blockFirst_));
  riffFrames_.pop_back();
  if (!undurable_.empty() && undurable_.back().end > before.end) undurable_.pop_back();
  durableEnd_ = std::min(durableEnd_, before.end);
  --counts_.totalFrames;
  if (layout_.PartNumber() == 1) --counts_.firstRiffFrames;
  end_ = before.end;
  blockAt_ = before.blockAt;
  blockCapacity_ = before.blockCapacity;
  blockFirst_ = before.blockFirst;
  blockOpen_ = before.blockOpen;
  blocks_.resize(before.blocks);
  if (newBlock) layout_.SwapBlock(std::move(previousBlock));
  superIndex_.resize(before.superEntries);
  if (!superIndex_.empty()) superIndex_.back().frames = before.superFrames;
  counts_.largestFrame = before.largestFrame;
  layout_.PutSuperIndex(superIndex_, superIndex_.empty() ? 0 : superIndex_.size() - 1);
  PutCounts();
  layout_.PutPartSizes(MoviEnd(), RiffEnd());
  sink_->CutTo(end_);
  // What cannot be written back now is written when the RIFF closes.
  static_cast<void>(ordered_.WriteInOrder(listing.ReversedWithin(end_)));
}

// Makes the newest frame, whole on disk, visible to readers.
// `listedAhead`: the block went to disk with the frame, already listing it.
bool AviWriter::PublishFrame(bool listedAhead) {
  const std::size_t entry = riffFrames_.size() - 1 - blockFirst_;
  layout_.PutBlockEntry(layout_.BlockImage(blockAt_), blockAt_, entry, riffFrames_.back());
  if (entry == 0)
    superIndex_.push_back({blockAt_, Size32(kIndexHeaderSize + 8 * std::uint64_t{blockCapacity_}), 1});
  else
    superIndex_.back().frames = Size32(entry + 1);
  layout_.PutSuperIndex(superIndex_, superIndex_.size() - 1);
  PutCounts();
  layout_.PutPartSizes(MoviEnd(), RiffEnd());
  return ordered_.WriteInOrder(ListingOrder(layout_, Newest(listedAhead)));
}

// Where the open RIFF's 'movi' list says it ends. The first RIFF's ends
// with its newest durable frame: where the file has no 'idx1' yet (a
// recording cut short), the platform's reader walks that list for frames,
// and refuses a file whose list holds a frame lost to a power cut. Its
// frames past that end are listed all the same, by the indexes.
std::uint64_t AviWriter::MoviEnd() {
  if (layout_.PartNumber() != 1) return end_;
  for (; !undurable_.empty() && sink_->DurableTo(undurable_.front().point); undurable_.pop_front())
    durableEnd_ = undurable_.front().end;
  return durableEnd_;
}

// Where the open RIFF's size says it ends. The first RIFF's size lies pages
// away from its 'movi' size, so that a power cut may keep the newer of
// either alone: it claims the room the sink keeps durable ahead of the
// data, within the part's limit, so that no 'movi' size written meanwhile
// reaches past it. Where the sink keeps no room ahead, or the data has
// caught up with it, it ends with the data.
std::uint64_t AviWriter::RiffEnd() {
  // Even, as every chunk's end is.
  const std::uint64_t claim =
      layout_.PartNumber() == 1 ? std::min(sink_->DurableSize(), layout_.RiffPartSize()) & ~std::uint64_t{1} : 0;
  claimedEnd_ = claim >= end_ + 8 ? claim : end_;
  return claimedEnd_;
}

// The counts of 'avih', 'strh' and 'dmlh' as they now stand.
void AviWriter::PutCounts() {
  layout_.PutAvih(counts_);
  layout_.PutStrh(counts_.totalFrames);
  layout_.PutDmlh(counts_.totalFrames);
}

// The blocks become filler: nothing points to them any more.
void AviWriter::MarkJunk(const std::vector<std::uint64_t>& blocks) {
  const std::vector<std::uint8_t> junk = AviLayout::JunkTag();
  for (std::uint64_t offset : blocks) {
    layout_.PutJunk(offset);
    // A block left as it is, should this fail, is an index nothing points to.
    static_cast<void>(sink_->WriteAt(offset, junk.data(), junk.size()));
  }
}

// Writes the first RIFF's 'movi' size once what it waits for is durable.
// Takes each closed RIFF's next step whose writes are durable: the swap of
// its blocks' entries for its index's, in one request, so that no reader
// finds the RIFF's frames twice or only in part; then its blocks as filler.
// A swap that cannot be written is tried again at the next frame.
void AviWriter::AdvanceCloses() {
  if (firstMoviSize_ && sink_->DurableTo(firstMoviSize_->waitsFor) && ordered_.Write(firstMoviSize_->range))
    firstMoviSize_.reset();
  while (!closes_.empty() && sink_->DurableTo(closes_.front().waitsFor)) {
    PendingClose& close = closes_.front();
    if (close.swapped) {
      MarkJunk(close.blocks);
      closes_.erase(closes_.begin());
      continue;
    }
    const std::vector<SuperIndexEntry> before = superIndex_;
    const auto isBlock = [&](const SuperIndexEntry& entry) {
      return std::find(close.blocks.begin(), close.blocks.end(), entry.offset) != close.blocks.end();
    };
    const auto first = std::find_if(superIndex_.begin(), superIndex_.end(), isBlock);
    const auto at = static_cast<std::size_t>(first - superIndex_.begin());
    std::erase_if(superIndex_, isBlock);
    superIndex_.insert(superIndex_.begin() + static_cast<std::ptrdiff_t>(at), close.index);
    layout_.PutSuperIndex(superIndex_, at);
    if (!ordered_.Write(layout_.SuperIndexOf(superIndex_.size()))) {
      superIndex_ = before;
      layout_.PutSuperIndex(superIndex_, at);
      static_cast<void>(ordered_.Write(layout_.SuperIndexOf(superIndex_.size())));
      return;
    }
    close.swapped = true;
    close.waitsFor = sink_->Point();
  }
}

// Ends the open RIFF: one index of all its frames to take the place of its
// blocks (AdvanceCloses), idx1 after the first RIFF's 'movi', and the final sizes.
bool AviWriter::CloseRiff() {
  if (riffFrames_.empty()) {
    MarkJunk(blocks_);  // the first RIFF's block, which listed no frame
  } else {
    const std::uint64_t at = end_;
    const std::vector<std::uint8_t> index = layout_.StandardIndex(riffFrames_);
    // Without room for the index, the blocks stay the RIFF's index.
    if (Append(index)) {
      closes_.push_back({sink_->Point(), {at, Size32(index.size()), Size32(riffFrames_.size())}, blocks_});
      AdvanceCloses();
    }
  }
  layout_.SwapBlock({});
  const std::uint64_t moviEnd = end_;
  if (layout_.PartNumber() == 1) counts_.hasIdx1 = Append(layout_.LegacyIndex(riffFrames_));
  // While recording, the first RIFF keeps the size it claimed, filler
  // after its indexes, and the next part begins past it: a power cut may
  // keep that size or the one written now, and either holds what it had.
  if (layout_.PartNumber() == 1 && !finished_ && claimedEnd_ >= end_ + 8) {
    const std::vector<std::uint8_t> filler = AviLayout::Filler(Size32(claimedEnd_ - end_ - 8));
    if (sink_->WriteAt(end_, filler.data(), filler.size())) {
      sink_->ExtendTo(claimedEnd_);
      end_ = claimedEnd_;
    }
  }
  sink_->EndStep();  // the sizes claim the indexes once they are durable
  riffFrames_.clear();
  undurable_.clear();
  blocks_.clear();
  blockOpen_ = false;
  riffOpen_ = false;
  layout_.PutPartSizes(moviEnd, end_);
  PutCounts();
  closedSizesPending_ = !WriteClosedPart();
  return true;
}

// The closed part's counts and sizes, its 'movi' size in a step of its own:
// that list reaches the part's index only once the main header says the
// file has 'idx1', which the platform's reader then goes by instead of
// walking the list, where it would stop at the index.
bool AviWriter::WriteClosedPart() {
  if (!ordered_.WriteInOrder(ClosedPartOrder(layout_))) return false;
  sink_->EndStep();
  // While recording, the first RIFF's 'movi' size, pages away from its own
  // size, waits until that is durable (AdvanceCloses), so that no cut keeps
  // the list reaching past the RIFF.
  if (layout_.PartNumber() == 1 && !finished_) {
    firstMoviSize_ = PendingSize{layout_.PartSizes(), sink_->Point()};
    AdvanceCloses();
    return true;
  }
  return ordered_.Write(layout_.PartSizes());
}

// A further RIFF part for the frames past the limit, once the one before it
// stands complete on disk.
bool AviWriter::OpenRiff() {
  if (closedSizesPending_ && !WriteClosedPart()) return false;
  closedSizesPending_ = false;
  if (superIndex_.size() >= AviLayout::kSuperIndexCapacity - 1) return false;
  const std::uint64_t start = end_;
  if (!Append(AviLayout::PartHead())) return false;
  layout_.OpenPart(start);
  riffOpen_ = true;
  return true;
}

void AviWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  // Nothing is left to try: the file holds what could be written. A file
  // that never got a frame stays as it was.
  if (!formatSet_ || headPending_) return;
  sink_->DeferWrites();
  AdvanceCloses();
  if (riffOpen_)
    static_cast<void>(CloseRiff());
  else if (closedSizesPending_)
    static_cast<void>(WriteClosedPart());
}

}  // namespace capture
