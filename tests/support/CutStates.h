// What a disk may hold after a power cut, from a log of what a program asked
// of it: every write, cut, sync and name change, in order. A sync makes the
// file's changes made before it began durable once it has ended; a folder's
// sync does the same for the name changes in it. What is not durable may
// be lost: all of it, none of it, or each 4 KiB page of the file on its own
// (the file's size then its durable or its latest one, the pages past what
// it had read as zeros), and a name change not synced lasts or not.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace testing_support {

struct DiskEvent {
  enum class Kind {
    kWrite,            // `bytes` at `offset` of file `inode`
    kCut,              // file `inode` ends at `offset`
    kSyncBegun,        // of file `inode`
    kSyncEnded,        // of file `inode`, the one begun last
    kNamed,            // the path names file `inode` (0: nothing)
    kFolderSyncBegun,  // of the path's folder
    kFolderSyncEnded,
    kMark,  // the program's own point: `offset` is what it had done by then
  };
  Kind kind;
  std::uint64_t inode = 0;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes = {};
};

// The file the path names after a cut, and what it holds.
struct CutState {
  std::uint64_t inode = 0;  // 0: the path names nothing
  std::vector<std::uint8_t> bytes;
  std::uint64_t mark = 0;  // the last mark before the durable state of the file began
  bool operator<(const CutState& other) const {
    return inode != other.inode ? inode < other.inode : bytes < other.bytes;
  }
};

class CutStates {
 public:
  enum class Loss { kAll, kNone, kPages };

  // The files as they were, durable, when the log began, and what the path named.
  CutStates(std::map<std::uint64_t, std::vector<std::uint8_t>> files, std::uint64_t named, std::vector<DiskEvent> log);

  std::size_t Events() const { return log_.size(); }
  // After a cut following the first `events` events, losing what `loss`
  // says; `random` draws the pages kept and the name changes that last.
  CutState After(std::size_t events, Loss loss, std::mt19937& random) const;

 private:
  // The file's bytes through the first `events` events.
  std::vector<std::uint8_t> Through(std::uint64_t inode, std::size_t events) const;
  // Where the file's durable state ends in the log: the events before the
  // sync begun last of those ended within the first `events`.
  std::size_t DurableThrough(std::uint64_t inode, std::size_t events) const;
  std::uint64_t MarkBefore(std::size_t events) const;

  std::map<std::uint64_t, std::vector<std::uint8_t>> files_;
  std::uint64_t named_;
  std::vector<DiskEvent> log_;
};

}  // namespace testing_support
