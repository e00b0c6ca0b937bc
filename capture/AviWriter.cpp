#include "capture/AviWriter.h"

#include <signal.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "capture/RecordingFile.h"
#include "capture/RiffBuilder.h"
#include "platform/base/CheckedSize.h"
#include "platform/base/SysUtils.h"

namespace capture {
namespace {

constexpr std::uint32_t kFrameChunk = FourCC('0', '0', 'd', 'b');
constexpr std::uint32_t kKeyFrame = 0x10;            // AVIIF_KEYFRAME
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint8_t kIndexOfIndexes = 0;
constexpr std::uint8_t kIndexOfChunks = 1;
constexpr std::uint32_t kAvihSize = 56, kStrhSize = 56, kDmlhSize = 248;
constexpr std::uint32_t kIndxSize = 24 + 16 * AviWriter::kSuperIndexCapacity;
constexpr std::uint64_t kUpdateInterval = 1000;  // milliseconds

// A size or offset within one RIFF part, which stays below 4 GiB.
std::uint32_t Size32(std::uint64_t size) {
  assert(platform::CheckedSize32(size) && "sizes within a RIFF part fit 32 bits");
  return static_cast<std::uint32_t>(size);
}

// A rate hint that a caller's odd frame rate could push past 32 bits.
std::uint32_t Saturated32(std::uint64_t value) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX)); }

// A 32-bit field of the BITMAPINFOHEADER at the start of a frame format.
std::int32_t FormatField(const std::vector<std::uint8_t>& format, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, format.data() + offset, sizeof value);
  return value;
}

}  // namespace

std::unique_ptr<AviWriter> AviWriter::Create(const std::string& path) {
  // A file-size limit must fail a write, not end the program.
  signal(SIGXFSZ, SIG_IGN);
  const int fd = OpenRecordingFile(path);
  if (fd < 0) return nullptr;
  return std::make_unique<AviWriter>(std::make_unique<FileSink>(platform::UniqueFd(fd)));
}

AviWriter::AviWriter(std::unique_ptr<WriteSink> sink, std::uint64_t riffPartSize, Clock clock)
    : sink_(std::move(sink)),
      riffPartSize_(riffPartSize),
      clock_(clock ? std::move(clock) : Clock(platform::MonotonicMilliseconds)) {}

AviWriter::~AviWriter() { Finish(); }

// ---- writing ----

bool AviWriter::WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  return sink_->WriteAt(offset, bytes.data(), bytes.size());
}

// Nothing half-written stays behind a failed write.
void AviWriter::CutBack() { sink_->CutTo(end_); }

bool AviWriter::Append(const std::vector<std::uint8_t>& bytes) {
  if (!WriteAt(end_, bytes)) {
    CutBack();
    return false;
  }
  end_ += bytes.size();
  return true;
}

// ---- the structures of the file ----

bool AviWriter::SetFormat(const void* format, std::uint32_t size) {
  if (headersWritten_ || size < kBitmapInfoHeaderSize) return false;
  format_.assign(static_cast<const std::uint8_t*>(format), static_cast<const std::uint8_t*>(format) + size);
  return WriteHeaders();
}

// RIFF 'AVI ' with the header list, whose counted fields are reserved here
// and filled in by PatchCounts, and an empty 'movi' list.
bool AviWriter::WriteHeaders() {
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
  moviStart_ = header.Data().size();
  header.OpenList("LIST", "movi").CloseChunk();
  header.CloseChunk();  // RIFF
  riffStart_ = 0;
  riffCount_ = 1;
  end_ = 0;
  if (!Append(header.Data())) return false;
  headersWritten_ = true;
  return WriteSuperIndex() && PatchCounts() && PatchOpenRiffSizes();
}

bool AviWriter::WriteFrame(const void* data, std::uint32_t size) {
  if (!headersWritten_ || finished_) return false;
  const std::uint64_t padded = size + (size & 1u);
  // The open RIFF closes when this frame and its share of the indexes would
  // carry it past the limit, or when the super index has no room left.
  const std::uint64_t frames = riffFrames_.size() + 1;
  const std::uint64_t indexes = 8 + 24 + 8 * frames + (riffCount_ == 1 ? 8 + 16 * frames : 0);
  const bool full = end_ + 8 + padded + indexes - riffStart_ > riffPartSize_ ||
                    superIndex_.size() >= kSuperIndexCapacity - 1;
  if (full && !riffFrames_.empty() && !(CloseRiff() && OpenRiff())) return false;

  RiffBuilder header;
  header.U32(kFrameChunk).U32(size);
  const std::uint8_t pad = 0;
  iovec parts[3] = {{const_cast<std::uint8_t*>(header.Data().data()), header.Data().size()},
                    {const_cast<void*>(data), size},
                    {const_cast<std::uint8_t*>(&pad), static_cast<std::size_t>(padded - size)}};
  const std::uint64_t total = header.Data().size() + padded;
  if (!sink_->WriteGatheredAt(end_, parts, 3)) {
    CutBack();
    return false;
  }
  riffFrames_.push_back({end_, size});
  end_ += total;
  ++totalFrames_;
  if (riffCount_ == 1) ++firstRiffFrames_;
  largestFrame_ = std::max(largestFrame_, size);

  const std::uint64_t now = clock_();
  if (totalFrames_ == 1 || now - lastUpdate_ >= kUpdateInterval) {
    UpdateOnDisk();
    lastUpdate_ = now;
  }
  return true;
}

// 'ix00': the OpenDML index of `count` frames of the open RIFF from `first`.
std::vector<std::uint8_t> AviWriter::StandardIndex(std::size_t first, std::size_t count) const {
  RiffBuilder index;
  index.OpenChunk("ix00");
  index.U16(2)                  // wLongsPerEntry
      .U8(0)                    // bIndexSubType
      .U8(kIndexOfChunks)       // bIndexType
      .U32(Size32(count))       // nEntriesInUse
      .U32(kFrameChunk)         // dwChunkId
      .U64(riffStart_)          // qwBaseOffset
      .U32(0);                  // dwReserved
  for (std::size_t i = first; i < first + count; ++i)
    index.U32(Size32(riffFrames_[i].offset + 8 - riffStart_))  // dwOffset, of the frame's data
        .U32(riffFrames_[i].size);                             // dwSize
  index.CloseChunk();
  return index.Data();
}

// Indexes the frames written since the last such index, so that a reader
// finds them even if the writer is killed before the RIFF closes.
bool AviWriter::WriteInterimIndex() {
  const std::size_t count = riffFrames_.size() - indexedFrames_;
  if (count == 0 || superIndex_.size() >= kSuperIndexCapacity - 1) return true;
  const std::uint64_t at = end_;
  const std::vector<std::uint8_t> index = StandardIndex(indexedFrames_, count);
  if (!Append(index)) return false;
  superIndex_.push_back({at, Size32(index.size()), Size32(count), true});
  indexedFrames_ = riffFrames_.size();
  return true;
}

// The data of 'indx': the OpenDML super index, one entry per 'ix00'.
bool AviWriter::WriteSuperIndex() {
  RiffBuilder indx;
  indx.U16(4)                             // wLongsPerEntry
      .U8(0)                              // bIndexSubType
      .U8(kIndexOfIndexes)                // bIndexType
      .U32(Size32(superIndex_.size()))    // nEntriesInUse
      .U32(kFrameChunk)                   // dwChunkId
      .Zeros(12);                         // dwReserved[3]
  for (const IndexEntry& entry : superIndex_)
    indx.U64(entry.offset)   // qwOffset
        .U32(entry.size)     // dwSize
        .U32(entry.frames);  // dwDuration
  return WriteAt(indxOffset_, indx.Data());
}

// The data of 'avih', 'strh' and 'dmlh', with the counts as they now stand.
bool AviWriter::PatchCounts() {
  const std::int32_t width = FormatField(format_, 4), height = FormatField(format_, 8);
  const std::uint32_t rate = header_.rate, scale = header_.scale;
  RiffBuilder avih;
  avih.U32(rate ? Saturated32(1000000ull * scale / rate) : 0)                                  // dwMicroSecPerFrame
      .U32(scale ? Saturated32(static_cast<std::uint64_t>(largestFrame_) * rate / scale) : 0)  // dwMaxBytesPerSec
      .U32(0)                                                                                 // dwPaddingGranularity
      .U32(kAvifIsInterleaved | (hasIdx1_ ? kAvifHasIndex : 0))                               // dwFlags
      .U32(firstRiffFrames_)                                   // dwTotalFrames, of the first RIFF
      .U32(0)                                                  // dwInitialFrames
      .U32(1)                                                  // dwStreams
      .U32(std::max(largestFrame_, header_.suggestedBufferSize))  // dwSuggestedBufferSize
      .U32(static_cast<std::uint32_t>(width))                      // dwWidth
      .U32(static_cast<std::uint32_t>(height < 0 ? -height : height))  // dwHeight
      .Zeros(16);                                                 // dwReserved[4]
  RiffBuilder strh;
  strh.U32(header_.type)     // fccType
      .U32(header_.handler)    // fccHandler
      .U32(header_.flags)      // dwFlags
      .U16(header_.priority)   // wPriority
      .U16(header_.language)   // wLanguage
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
  return WriteAt(avihOffset_, avih.Data()) && WriteAt(strhOffset_, strh.Data()) && WriteAt(dmlhOffset_, dmlh.Data());
}

bool AviWriter::PatchRiffSizes(std::uint64_t moviEnd, std::uint64_t riffEnd) {
  RiffBuilder movi, riff;
  movi.U32(Size32(moviEnd - moviStart_ - 8));
  riff.U32(Size32(riffEnd - riffStart_ - 8));
  return WriteAt(moviStart_ + 4, movi.Data()) && WriteAt(riffStart_ + 4, riff.Data());
}

bool AviWriter::PatchOpenRiffSizes() { return PatchRiffSizes(end_, end_); }

bool AviWriter::UpdateOnDisk() {
  return WriteInterimIndex() && WriteSuperIndex() && PatchOpenRiffSizes() && PatchCounts();
}

// 'idx1' of the first RIFF, after its 'movi': offsets from the 'movi' fourcc.
std::vector<std::uint8_t> AviWriter::LegacyIndex() const {
  RiffBuilder idx1;
  idx1.OpenChunk("idx1");
  for (const Chunk& frame : riffFrames_)
    idx1.U32(kFrameChunk)                            // ckid
        .U32(kKeyFrame)                              // dwFlags
        .U32(Size32(frame.offset - (moviStart_ + 8)))  // dwChunkOffset
        .U32(frame.size);                            // dwChunkLength
  idx1.CloseChunk();
  return idx1.Data();
}

// Ends the open RIFF: one index of all its frames in place of the interim
// ones, idx1 after the first RIFF's 'movi', and the final sizes.
bool AviWriter::CloseRiff() {
  if (!riffFrames_.empty()) {
    const std::uint64_t at = end_;
    const std::vector<std::uint8_t> index = StandardIndex(0, riffFrames_.size());
    if (Append(index)) {
      std::vector<std::uint64_t> replaced;
      for (const IndexEntry& entry : superIndex_)
        if (entry.interim) replaced.push_back(entry.offset);
      std::erase_if(superIndex_, [](const IndexEntry& entry) { return entry.interim; });
      superIndex_.push_back({at, Size32(index.size()), Size32(riffFrames_.size()), false});
      if (!WriteSuperIndex()) return false;
      // The replaced indexes stay in the file as filler.
      RiffBuilder junk;
      junk.Tag("JUNK");
      for (std::uint64_t offset : replaced) WriteAt(offset, junk.Data());
    } else {
      WriteInterimIndex();
      WriteSuperIndex();
    }
  }
  const std::uint64_t moviEnd = end_;
  if (riffCount_ == 1) hasIdx1_ = Append(LegacyIndex());
  riffFrames_.clear();
  indexedFrames_ = 0;
  return PatchRiffSizes(moviEnd, end_) && PatchCounts();
}

// RIFF 'AVIX' with an empty 'movi' list, for the frames past the limit.
bool AviWriter::OpenRiff() {
  if (superIndex_.size() >= kSuperIndexCapacity - 1) return false;
  const std::uint64_t start = end_;
  RiffBuilder riff;
  riff.OpenList("RIFF", "AVIX").OpenList("LIST", "movi").CloseChunk().CloseChunk();
  if (!Append(riff.Data())) return false;
  riffStart_ = start;
  moviStart_ = start + 12;
  ++riffCount_;
  return true;
}

void AviWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  if (headersWritten_) CloseRiff();
}

}  // namespace capture
