// Reads the chunk tree of a RIFF file (an AVI), to check what the writer put
// where. Chunks inside 'movi' lists are read only when asked for. A chunk
// whose size overruns its parent or the file is an error
// (std::runtime_error), so every test that reads a file checks its sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/linux/UniqueFd.h"

namespace testing_support {

struct RiffChunk {
  std::string id;        // the chunk's four characters
  std::string listType;  // of a RIFF or LIST chunk
  std::uint64_t offset;  // of the chunk's data (after the 8-byte header)
  std::uint32_t size;
  std::vector<RiffChunk> children;

  // The first descendant with this id (or list type), or null.
  const RiffChunk* Find(const std::string& name) const;
  // The same, where the file must have it: a missing one is an error
  // (std::runtime_error) naming the chunk, which fails the test that asked.
  const RiffChunk& Get(const std::string& name) const;
};

// How a file may end: whole, or cut short inside a chunk after its last
// complete RIFF part, or followed by zeros (a writer killed midway, which
// keeps the file's size ahead of its data). A RIFF part may then hold,
// after its 'movi' list, the room kept ahead of it: zeros, or frames its
// listing does not reach yet, some of their pages lost to a power cut.
enum class RiffEnd { kWhole, kMayBeCut };

class RiffFile {
 public:
  RiffFile(const std::string& path, bool readMovi, RiffEnd end = RiffEnd::kWhole);
  const std::vector<RiffChunk>& Parts() const { return parts_; }
  // Part n (0 is the first, 'AVI '); an error naming the file when it has fewer.
  const RiffChunk& Part(std::size_t n) const;
  std::uint64_t Size() const { return size_; }
  std::vector<std::uint8_t> Bytes(std::uint64_t offset, std::size_t size) const;
  std::uint32_t U32(std::uint64_t offset) const;
  std::uint16_t U16(std::uint64_t offset) const;

 private:
  // Where the chunks may end early (RiffEnd::kMayBeCut): nowhere, at their
  // end, or after a 'movi' list (within a RIFF part).
  enum class CutAllowed { kNowhere, kAtEnd, kAfterMovi };
  std::vector<RiffChunk> ReadChunks(std::uint64_t from, std::uint64_t to, bool readMovi, CutAllowed cut) const;
  std::string path_;
  platform::UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::vector<RiffChunk> parts_;
};

// The stream's length (frames) its header declares.
std::uint32_t RecordedFrames(const std::string& path);

// The frame chunks ('00db') in a part's 'movi' list, in order.
std::vector<const RiffChunk*> FrameChunks(const RiffChunk& part);

// A frame as an index lists it: where its data starts, and its size.
struct IndexedFrame {
  std::uint64_t offset;
  std::uint32_t size;
  bool operator==(const IndexedFrame&) const = default;
};

// Every frame chunk in the parts' 'movi' lists (read with them), in order.
std::vector<IndexedFrame> FramesOnDisk(const RiffFile& file);

// Every frame chunk whole on disk, found by walking the chunks one after the
// other from the file's start, whatever sizes its lists declare: what a
// killed writer left.
std::vector<IndexedFrame> WholeFramesOnDisk(const RiffFile& file);

// The frames the OpenDML indexes list, read as a reader must: the super index
// ('indx' of the first part), then each standard index ('ix00') at the offset
// its entry gives. Every field is checked against what it describes (the
// entry's size and duration against the index it points to, each listed
// frame against the chunk at its offset); a mismatch fails the test with the
// entry it is in. In a file cut short, the last entry's dwDuration may claim
// one frame more than its index lists: the frame a killed writer was listing.
std::vector<IndexedFrame> ReadOpenDmlIndexes(const RiffFile& file, RiffEnd end = RiffEnd::kWhole);

}  // namespace testing_support
