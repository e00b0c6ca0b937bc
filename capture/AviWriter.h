// Writes one uncompressed video stream as a RIFF AVI file, frames going
// straight to its sink. Past the first RIFF part (1 GiB in a file) the file
// goes on as OpenDML (AVI 2.0) in further parts. At least once a second the
// sizes, frame counts and indexes in the sink are brought up to date, so that
// a writer killed mid-recording leaves a readable file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/WriteSink.h"

namespace capture {

// The stream header ('strh') as the caller sets it; the writer fills in the
// stream's length.
struct AviStreamHeader {
  std::uint32_t type = 0, handler = 0, flags = 0;
  std::uint16_t priority = 0, language = 0;
  std::uint32_t initialFrames = 0, scale = 0, rate = 0, start = 0, suggestedBufferSize = 0, quality = 0,
                sampleSize = 0;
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

  // Opens the file as OpenRecordingFile does; null when it is refused or
  // cannot be created.
  static std::unique_ptr<AviWriter> Create(const std::string& path);
  // Monotonic milliseconds, which time the updates on disk.
  using Clock = std::function<std::uint64_t()>;

  // Writes into `sink`, closing a RIFF part where it would grow past
  // `riffPartSize`; `clock` is the system's monotonic clock unless given.
  explicit AviWriter(std::unique_ptr<WriteSink> sink, std::uint64_t riffPartSize = kRiffLimit, Clock clock = {});
  // Completes the file if Finish has not run.
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // The stream header and then the frame format (a BITMAPINFOHEADER and its
  // colour table); the file's headers are written with the format.
  void SetStreamHeader(const AviStreamHeader& header) { header_ = header; }
  bool SetFormat(const void* format, std::uint32_t size);
  // Appends one frame; on failure nothing changes, on disk or here.
  bool WriteFrame(const void* data, std::uint32_t size);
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
    bool interim;  // covers part of the open RIFF; replaced when it closes
  };

  bool WriteHeaders();
  void CutBack();
  bool WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  bool Append(const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> StandardIndex(std::size_t first, std::size_t count) const;
  std::vector<std::uint8_t> LegacyIndex() const;
  bool WriteInterimIndex();
  bool CloseRiff();
  bool OpenRiff();
  bool WriteSuperIndex();
  bool PatchCounts();
  bool PatchRiffSizes(std::uint64_t moviEnd, std::uint64_t riffEnd);
  bool PatchOpenRiffSizes();
  bool UpdateOnDisk();

  std::unique_ptr<WriteSink> sink_;
  const std::uint64_t riffPartSize_;
  const Clock clock_;
  AviStreamHeader header_{};
  std::vector<std::uint8_t> format_;
  bool headersWritten_ = false;
  bool finished_ = false;
  bool hasIdx1_ = false;

  std::uint64_t end_ = 0;           // where the next chunk goes
  std::uint64_t riffStart_ = 0;     // the open RIFF's 'RIFF' tag
  std::uint64_t moviStart_ = 0;     // the open RIFF's 'LIST' tag of 'movi'
  std::uint64_t avihOffset_ = 0;    // data of 'avih'
  std::uint64_t strhOffset_ = 0;    // data of 'strh'
  std::uint64_t indxOffset_ = 0;    // data of 'indx'
  std::uint64_t dmlhOffset_ = 0;    // data of 'dmlh'
  std::uint32_t riffCount_ = 0;
  std::uint32_t firstRiffFrames_ = 0;
  std::uint32_t totalFrames_ = 0;
  std::uint32_t largestFrame_ = 0;

  std::vector<Chunk> riffFrames_;      // frames of the open RIFF
  std::size_t indexedFrames_ = 0;      // of those, covered by interim indexes
  std::vector<IndexEntry> superIndex_;
  std::uint64_t lastUpdate_ = 0;       // monotonic milliseconds
};

}  // namespace capture
