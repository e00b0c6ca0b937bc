#include "tests/support/RiffReader.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace testing_support {

const RiffChunk* RiffChunk::Find(const std::string& name) const {
  for (const RiffChunk& child : children) {
    if (child.id == name || child.listType == name) return &child;
    if (const RiffChunk* found = child.Find(name)) return found;
  }
  return nullptr;
}

RiffFile::RiffFile(const std::string& path, bool readMovi, RiffEnd end) : path_(path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0)
    parts_ = ReadChunks(0, static_cast<std::uint64_t>(info.st_size), readMovi, end == RiffEnd::kMayBeCut);
}

std::vector<std::uint8_t> RiffFile::Bytes(std::uint64_t offset, std::size_t size) const {
  std::vector<std::uint8_t> bytes(size);
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::uint32_t RiffFile::U32(std::uint64_t offset) const {
  const auto b = Bytes(offset, 4);
  return b.size() < 4 ? 0 : b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t RiffFile::U16(std::uint64_t offset) const {
  const auto b = Bytes(offset, 2);
  return b.size() < 2 ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::vector<RiffChunk> RiffFile::ReadChunks(std::uint64_t from, std::uint64_t to, bool readMovi, bool mayBeCut) const {
  std::vector<RiffChunk> chunks;
  while (from < to) {
    const auto header = Bytes(from, 12);
    RiffChunk chunk{std::string(header.begin(), header.begin() + std::min<std::ptrdiff_t>(4, std::ssize(header))), "",
                    from + 8, U32(from + 4), {}};
    const std::uint64_t end = from + 8 + chunk.size;
    if (header.size() < 8 || end > to) {
      if (mayBeCut) break;
      throw std::runtime_error(path_ + ": chunk '" + chunk.id + "' at " + std::to_string(from) + " of " +
                               std::to_string(chunk.size) + " bytes overruns its parent, which ends at " +
                               std::to_string(to));
    }
    if ((chunk.id == "RIFF" || chunk.id == "LIST") && header.size() == 12) {
      chunk.listType.assign(header.begin() + 8, header.end());
      if (readMovi || chunk.listType != "movi") chunk.children = ReadChunks(from + 12, end, readMovi, false);
    }
    chunks.push_back(chunk);
    // A chunk of odd size is followed by a pad byte, which a parent may leave out at its end.
    from = std::min(to, end + (chunk.size & 1));
  }
  return chunks;
}

}  // namespace testing_support
