// Reads the chunk tree of a RIFF file (an AVI), to check what the writer put
// where. Chunks inside 'movi' lists are read only when asked for. A chunk
// whose size overruns its parent or the file is an error
// (std::runtime_error), so every test that reads a file checks its sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RiffChunk {
  std::string id;        // the chunk's four characters
  std::string listType;  // of a RIFF or LIST chunk
  std::uint64_t offset;  // of the chunk's data (after the 8-byte header)
  std::uint32_t size;
  std::vector<RiffChunk> children;

  // The first descendant with this id (or list type), or null.
  const RiffChunk* Find(const std::string& name) const;
};

// How a file may end: whole, or cut short inside a chunk after its last
// complete RIFF part (a writer killed midway).
enum class RiffEnd { kWhole, kMayBeCut };

class RiffFile {
 public:
  RiffFile(const std::string& path, bool readMovi, RiffEnd end = RiffEnd::kWhole);
  const std::vector<RiffChunk>& Parts() const { return parts_; }
  std::vector<std::uint8_t> Bytes(std::uint64_t offset, std::size_t size) const;
  std::uint32_t U32(std::uint64_t offset) const;
  std::uint16_t U16(std::uint64_t offset) const;

 private:
  std::vector<RiffChunk> ReadChunks(std::uint64_t from, std::uint64_t to, bool readMovi, bool mayBeCut) const;
  std::string path_;
  std::vector<RiffChunk> parts_;
};

}  // namespace testing_support
