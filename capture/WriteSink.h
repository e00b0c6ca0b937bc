// Where the AVI writer's bytes go: writes at given offsets, and cutting the
// end off after a failed write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/IoVec.h"
#include "platform/base/OwnedFile.h"

namespace capture {

class WriteSink {
 public:
  virtual ~WriteSink() = default;
  // Writes all `size` bytes at `offset`; false when any of them could not be.
  virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
  // Writes the parts one after the other at `offset` in one request; false
  // unless all of them were written.
  virtual bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) = 0;
  // Ends the data at `size`, dropping what lies beyond.
  virtual void CutTo(std::uint64_t size) = 0;
  // Called before the first write, of `size` bytes from the start; false,
  // with errno set, when the data cannot be begun.
  virtual bool BeginWriting(std::uint64_t /*size*/) { return true; }
  // Called each time a frame is written and listed: from then on the data
  // holds a readable recording, which the sink may now make the one its
  // readers find; until the next write it may do work of its own. False
  // when it cannot.
  virtual bool FrameListed() { return true; }
  // The writes from here on, the recording's last, may be made later, in
  // steps, each only once those before it are durable, so that a power cut
  // keeps them in their order; a write taken so succeeds. Here they are
  // made at once, in order.
  virtual void DeferWrites() {}
  // Ends a step of the deferred writes.
  virtual void EndStep() {}
  // A point in the writes made so far.
  virtual std::uint64_t Point() { return 0; }
  // Whether what was written before `point` is durable now, so that writes
  // relying on it may go; deferred writes go in a step of their own instead.
  virtual bool DurableTo(std::uint64_t /*point*/) { return true; }
  // How far a size in the data may claim the bytes beyond it: a file size
  // that a power cut can no longer take away (the bytes past the data read
  // as zeros). Zero where the sink keeps none; never past the data's end then.
  virtual std::uint64_t DurableSize() { return 0; }
  // The data reaches `end` now, the bytes from the last write on zeros,
  // which the sink's durable size holds.
  virtual void ExtendTo(std::uint64_t /*end*/) {}
};

// A file through its descriptor (handle, on Windows), which the sink owns
// and closes. A write that stops short goes on with what is left, so that
// the system says why it stopped; one that finds the disk or the user's
// quota full is tried again once space may have been made (MakeRoom).
class FileSink : public WriteSink {
 public:
  // Writes that the size is kept ahead by, at the least.
  static constexpr std::uint64_t kFramesAhead = 8;
  // Bytes the size is kept ahead by, at the least.
  static constexpr std::uint64_t kBytesAhead = 8ull << 20;

  explicit FileSink(platform::OwnedFile file) : file_(std::move(file)) {}

  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override;
  // Where the size is kept ahead, the file keeps it: the bytes past `size` become zeros.
  void CutTo(std::uint64_t size) override;
  std::uint64_t DurableSize() override;
  void ExtendTo(std::uint64_t end) override { dataEnd_ = std::max(dataEnd_, end); }
  // The file, given up: the sink writes no more.
  platform::OwnedFile TakeFile() { return std::move(file_); }

 protected:
  const platform::OwnedFile& File() const { return file_; }
  // Writes from now on go to `file` (the same file, opened anew).
  void SetFile(platform::OwnedFile file) { file_ = std::move(file); }
  // Keeps the file's size ahead of its data by room for kFramesAhead writes
  // of the latest one's size, so that a power cut that keeps a listing
  // which reached the disk before its frames finds those frames inside the
  // file (zeros where their bytes were lost), not past its end, as long as
  // the size reaches the disk first (a checkpoint). The size is extended
  // without allocating anything; the end goes again when the recording is.
  // A size once durable (DurableTo) is the file's DurableSize.
  void KeepSizeAhead();
  // The same before the first write, of `size` bytes. A file that no reader
  // finds before a checkpoint has made that size durable (`unseen`: it
  // takes its name only then) gives it as its DurableSize at once.
  void KeepSizeAheadOf(std::uint64_t size, bool unseen);
  // Where the data written ends.
  std::uint64_t DataEnd() const { return dataEnd_; }
  // After a write of `needed` bytes found no room (`error`: ENOSPC or
  // EDQUOT): true when space may have been freed since, here once a replaced
  // recording that was still being freed is gone.
  virtual bool MakeRoom(std::uint64_t needed, int error);

 private:
  // Keeps the size ahead of data ending at `end` by room for kFramesAhead
  // writes of `latest` bytes; true when it extended the file.
  bool Extend(std::uint64_t end, std::uint64_t latest);
  // Whether a write of `needed` bytes that failed with errno is worth trying again.
  bool RoomMadeAfterFailure(std::uint64_t needed);
  // Writes all the parts at `offset`, going on where a write stops short.
  bool WriteAll(std::uint64_t offset, const iovec* parts, int count);

  platform::OwnedFile file_;
  std::uint64_t dataEnd_ = 0;
  std::uint64_t sizeAhead_ = 0;  // the file's size where KeepSizeAhead set it
  struct Extension {
    std::uint64_t size, point;  // the size set, and the point after it
  };
  std::vector<Extension> extensions_;  // not yet durable, oldest first
  std::uint64_t durableSize_ = 0;
  std::uint64_t unseenSize_ = 0;  // the size KeepSizeAheadOf set for an unseen file
  std::uint64_t latestWrite_ = 0;
};

}  // namespace capture
