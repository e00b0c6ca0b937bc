// Writes one uncompressed video stream as a RIFF AVI file, frames going
// straight to disk. Past 1 GiB the file goes on as OpenDML (AVI 2.0). At least
// once a second the sizes, frame counts and indexes on disk are brought up to
// date, so that a writer killed mid-recording leaves a readable file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/VFW.h"

namespace capture {

class AviWriter {
 public:
  // Opens the file as OpenRecordingFile does; null when it is refused or
  // cannot be created.
  static std::unique_ptr<AviWriter> Create(const std::string& path);
  // Completes the file if Finish has not run.
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // The stream header and then the frame format; the file's headers are
  // written with the format.
  void SetStreamInfo(const AVISTREAMINFOA& info) { info_ = info; }
  bool SetFormat(const void* format, std::uint32_t size);
  // Appends one frame; on failure nothing changes, on disk or here.
  bool WriteFrame(const void* data, std::uint32_t size);
  std::uint32_t FrameCount() const { return totalFrames_; }
  // Writes the indexes and the final sizes, once.
  void Finish();

  // Size at which a RIFF part is closed and the next begins.
  static constexpr std::uint64_t kRiffLimit = 1ull << 30;
  // Entries the super index has room for.
  static constexpr std::uint32_t kSuperIndexCapacity = 4096;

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

  explicit AviWriter(int fd);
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

  int fd_;
  AVISTREAMINFOA info_{};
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
