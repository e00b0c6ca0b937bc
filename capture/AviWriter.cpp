#include "capture/AviWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/SysUtils.h"

namespace capture {
namespace {

constexpr std::uint32_t kFrameChunk = MakeFourCC('0', '0', 'd', 'b');
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint32_t kIndexOfIndexes = 0;
constexpr std::uint32_t kIndexOfChunks = 1;
constexpr std::uint32_t kAvihSize = 56, kStrhSize = 56, kDmlhSize = 248;
constexpr std::uint32_t kIndxSize = 24 + 16 * AviWriter::kSuperIndexCapacity;
constexpr std::uint64_t kUpdateInterval = 1000;  // milliseconds

// Little-endian structure builder.
class Bytes {
 public:
  Bytes& U8(std::uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
  Bytes& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }
  Bytes& U64(std::uint64_t v) { return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32)); }
  Bytes& Tag(const char* fourcc) { return U32(MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3])); }
  Bytes& Raw(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    data.insert(data.end(), p, p + size);
    return *this;
  }
  Bytes& Zeros(std::size_t count) {
    data.insert(data.end(), count, 0);
    return *this;
  }
  // A chunk of zeros to be filled in later; returns the offset of its data.
  std::uint64_t Reserve(const char* fourcc, std::uint32_t size) {
    Tag(fourcc).U32(size);
    const std::uint64_t offset = data.size();
    Zeros(size);
    return offset;
  }
  std::vector<std::uint8_t> data;
};

std::uint32_t Size32(std::uint64_t size) { return static_cast<std::uint32_t>(size); }

}  // namespace

std::unique_ptr<AviWriter> AviWriter::Create(const std::string& path) {
  // A file-size limit must fail a write, not end the program.
  signal(SIGXFSZ, SIG_IGN);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::unique_ptr<AviWriter>(new AviWriter(fd));
}

AviWriter::AviWriter(int fd) : fd_(fd) {}

AviWriter::~AviWriter() {
  Finish();
  close(fd_);
}

bool AviWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
  }
  return true;
}

void AviWriter::CutBack() {
  // Nothing half-written stays behind a failed write.
  if (ftruncate(fd_, static_cast<off_t>(end_)) != 0) return;
}

bool AviWriter::Append(const std::vector<std::uint8_t>& bytes) {
  if (!WriteAt(end_, bytes.data(), bytes.size())) {
    CutBack();
    return false;
  }
  end_ += bytes.size();
  return true;
}

bool AviWriter::SetFormat(const void* format, std::uint32_t size) {
  if (headersWritten_ || size < sizeof(BITMAPINFOHEADER)) return false;
  format_.assign(static_cast<const std::uint8_t*>(format), static_cast<const std::uint8_t*>(format) + size);
  return WriteHeaders();
}

bool AviWriter::WriteHeaders() {
  const std::uint32_t formatPadded = Size32(format_.size() + (format_.size() & 1));
  const std::uint32_t strlSize = 4 + (8 + kStrhSize) + (8 + formatPadded) + (8 + kIndxSize);
  const std::uint32_t odmlSize = 4 + 8 + kDmlhSize;
  const std::uint32_t hdrlSize = 4 + (8 + kAvihSize) + (8 + strlSize) + (8 + odmlSize);
  Bytes header;
  header.Tag("RIFF").U32(0).Tag("AVI ");
  header.Tag("LIST").U32(hdrlSize).Tag("hdrl");
  avihOffset_ = header.Reserve("avih", kAvihSize);
  header.Tag("LIST").U32(strlSize).Tag("strl");
  strhOffset_ = header.Reserve("strh", kStrhSize);
  header.Tag("strf").U32(Size32(format_.size())).Raw(format_.data(), format_.size()).Zeros(formatPadded - format_.size());
  indxOffset_ = header.Reserve("indx", kIndxSize);
  header.Tag("LIST").U32(odmlSize).Tag("odml");
  dmlhOffset_ = header.Reserve("dmlh", kDmlhSize);
  moviStart_ = header.data.size();
  header.Tag("LIST").U32(4).Tag("movi");
  riffStart_ = 0;
  riffCount_ = 1;
  end_ = 0;
  if (!Append(header.data)) return false;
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
  const bool full = end_ + 8 + padded + indexes - riffStart_ > kRiffLimit ||
                    superIndex_.size() >= kSuperIndexCapacity - 1;
  if (full && !riffFrames_.empty() && !(CloseRiff() && OpenRiff())) return false;

  const std::uint32_t header[2] = {kFrameChunk, size};
  const std::uint8_t pad = 0;
  iovec parts[3] = {{const_cast<std::uint32_t*>(header), sizeof header},
                    {const_cast<void*>(data), size},
                    {const_cast<std::uint8_t*>(&pad), static_cast<std::size_t>(padded - size)}};
  const std::uint64_t total = sizeof header + padded;
  const ssize_t written = pwritev(fd_, parts, 3, static_cast<off_t>(end_));
  if (written < 0 || static_cast<std::uint64_t>(written) != total) {
    CutBack();
    return false;
  }
  riffFrames_.push_back({end_, size});
  end_ += total;
  ++totalFrames_;
  if (riffCount_ == 1) ++firstRiffFrames_;
  largestFrame_ = std::max(largestFrame_, size);

  const std::uint64_t now = platform::MonotonicMilliseconds();
  if (totalFrames_ == 1 || now - lastUpdate_ >= kUpdateInterval) {
    UpdateOnDisk();
    lastUpdate_ = now;
  }
  return true;
}

std::vector<std::uint8_t> AviWriter::StandardIndex(std::size_t first, std::size_t count) const {
  Bytes index;
  index.Tag("ix00").U32(Size32(24 + 8 * count));
  index.U16(2).U8(0).U8(kIndexOfChunks).U32(Size32(count)).U32(kFrameChunk).U64(riffStart_).U32(0);
  for (std::size_t i = first; i < first + count; ++i)
    index.U32(Size32(riffFrames_[i].offset + 8 - riffStart_)).U32(riffFrames_[i].size);
  return index.data;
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

bool AviWriter::WriteSuperIndex() {
  Bytes indx;
  indx.U16(4).U8(0).U8(kIndexOfIndexes).U32(Size32(superIndex_.size())).U32(kFrameChunk).Zeros(12);
  for (const IndexEntry& entry : superIndex_) indx.U64(entry.offset).U32(entry.size).U32(entry.frames);
  return WriteAt(indxOffset_, indx.data.data(), indx.data.size());
}

bool AviWriter::PatchCounts() {
  const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(format_.data());
  const std::uint32_t rate = info_.dwRate, scale = info_.dwScale;
  Bytes avih;
  avih.U32(rate ? Size32(1000000ull * scale / rate) : 0)
      .U32(scale ? Size32(static_cast<std::uint64_t>(largestFrame_) * rate / scale) : 0)
      .U32(0)
      .U32(kAvifIsInterleaved | (hasIdx1_ ? kAvifHasIndex : 0))
      .U32(firstRiffFrames_)
      .U32(0)
      .U32(1)
      .U32(std::max(largestFrame_, info_.dwSuggestedBufferSize))
      .U32(static_cast<std::uint32_t>(header.biWidth))
      .U32(static_cast<std::uint32_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight))
      .Zeros(16);
  Bytes strh;
  strh.U32(info_.fccType).U32(info_.fccHandler).U32(info_.dwFlags).U16(info_.wPriority).U16(info_.wLanguage);
  strh.U32(info_.dwInitialFrames).U32(info_.dwScale).U32(info_.dwRate).U32(info_.dwStart).U32(totalFrames_);
  strh.U32(info_.dwSuggestedBufferSize).U32(info_.dwQuality).U32(info_.dwSampleSize);
  strh.U16(static_cast<std::uint16_t>(info_.rcFrame.left)).U16(static_cast<std::uint16_t>(info_.rcFrame.top));
  strh.U16(static_cast<std::uint16_t>(info_.rcFrame.right)).U16(static_cast<std::uint16_t>(info_.rcFrame.bottom));
  Bytes dmlh;
  dmlh.U32(totalFrames_).Zeros(kDmlhSize - 4);
  return WriteAt(avihOffset_, avih.data.data(), avih.data.size()) &&
         WriteAt(strhOffset_, strh.data.data(), strh.data.size()) &&
         WriteAt(dmlhOffset_, dmlh.data.data(), dmlh.data.size());
}

bool AviWriter::PatchRiffSizes(std::uint64_t moviEnd, std::uint64_t riffEnd) {
  const std::uint32_t movi = Size32(moviEnd - moviStart_ - 8), riff = Size32(riffEnd - riffStart_ - 8);
  return WriteAt(moviStart_ + 4, &movi, 4) && WriteAt(riffStart_ + 4, &riff, 4);
}

bool AviWriter::PatchOpenRiffSizes() { return PatchRiffSizes(end_, end_); }

bool AviWriter::UpdateOnDisk() {
  return WriteInterimIndex() && WriteSuperIndex() && PatchOpenRiffSizes() && PatchCounts();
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
      for (std::uint64_t offset : replaced) WriteAt(offset, "JUNK", 4);
    } else {
      WriteInterimIndex();
      WriteSuperIndex();
    }
  }
  const std::uint64_t moviEnd = end_;
  if (riffCount_ == 1) {
    Bytes idx1;
    idx1.Tag("idx1").U32(Size32(16 * riffFrames_.size()));
    for (const Chunk& frame : riffFrames_)
      idx1.U32(kFrameChunk).U32(AVIIF_KEYFRAME).U32(Size32(frame.offset - (moviStart_ + 8))).U32(frame.size);
    hasIdx1_ = Append(idx1.data);
  }
  riffFrames_.clear();
  indexedFrames_ = 0;
  return PatchRiffSizes(moviEnd, end_) && PatchCounts();
}

bool AviWriter::OpenRiff() {
  if (superIndex_.size() >= kSuperIndexCapacity - 1) return false;
  const std::uint64_t start = end_;
  Bytes riff;
  riff.Tag("RIFF").U32(16).Tag("AVIX").Tag("LIST").U32(4).Tag("movi");
  if (!Append(riff.data)) return false;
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
