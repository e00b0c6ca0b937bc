/*
 * Parses a RIFF file into a tree of chunks and offers three ways to find the video frames in it.
 * RiffFile builds the whole tree in its constructor, reading through one descriptor, and throws
 * when a size does not fit its parent. FramesOnDisk then goes by the tree, WholeFramesOnDisk walks
 * the raw bytes without trusting list sizes, and ReadOpenDmlIndexes follows the file's own
 * indexes. All three give IndexedFrame values whose offset is that of the frame's data, not of its
 * chunk header, so their results can be compared directly.
 */
#include "tests/support/RiffReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testing_support {

// Searches depth first in file order, so a match nested in an early child comes before a later
// sibling. The chunk itself is not tested. The pointer leads into `children` and is valid only as
// long as this tree is.
const RiffChunk* RiffChunk::Find(const std::string& name) const {
  for (const RiffChunk& child : children) {
    if (child.id == name || child.listType == name) return &child;
    if (const RiffChunk* found = child.Find(name)) return found;
  }
  return nullptr;
}

namespace {

// A tag as it reads, its bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& tag) {
  std::string text;
  for (unsigned char c : tag) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    text += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  return text;
}

}  // namespace

const RiffChunk& RiffChunk::Get(const std::string& name) const {
  if (const RiffChunk* found = Find(name)) return *found;
  throw std::runtime_error("no '" + name + "' chunk in the chunk '" + Printable(id) + "' ('" + Printable(listType) +
                           "') whose data starts at " + std::to_string(offset));
}

const RiffChunk& RiffFile::Part(std::size_t n) const {
  if (n >= parts_.size())
    throw std::runtime_error(path_ + " has " + std::to_string(parts_.size()) + " RIFF parts, no part " +
                             std::to_string(n));
  return parts_[n];
}

// If the file can't be opened, the size stays 0 and there are no parts: construction succeeds, and
// the first call of Part throws.
RiffFile::RiffFile(const std::string& path, bool readMovi, RiffEnd end)
    : path_(path), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat info {};
  if (fd_ && fstat(fd_.Get(), &info) == 0) size_ = static_cast<std::uint64_t>(info.st_size);
  parts_ = ReadChunks(0, size_, readMovi, end == RiffEnd::kMayBeCut ? CutAllowed::kAtEnd : CutAllowed::kNowhere);
}

// Gives fewer bytes than asked when the file ends first or a read fails, so callers must check the
// length.
std::vector<std::uint8_t> RiffFile::Bytes(std::uint64_t offset, std::size_t size) const {
  std::vector<std::uint8_t> bytes(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd_.Get(), bytes.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Little-endian; 0 when the four bytes are not all there. The last byte is widened before its
// shift, which could otherwise reach the sign bit of an int.
std::uint32_t RiffFile::U32(std::uint64_t offset) const {
  const auto b = Bytes(offset, 4);
  return b.size() < 4 ? 0 : b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t RiffFile::U16(std::uint64_t offset) const {
  const auto b = Bytes(offset, 2);
  return b.size() < 2 ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// Reads the sibling chunks in [from, to) and recurses into lists. A chunk at 100 with size 5 has
// its data at 108 and ends at 113; the pad byte puts the next one at 114.
std::vector<RiffChunk> RiffFile::ReadChunks(std::uint64_t from, std::uint64_t to, bool readMovi, CutAllowed cut) const {
  std::vector<RiffChunk> chunks;
  bool afterMovi = false;
  while (from < to) {
    const bool mayBeCut = cut == CutAllowed::kAtEnd || (cut == CutAllowed::kAfterMovi && afterMovi);
    // Twelve bytes cover the id, the size and, in a RIFF or LIST chunk, the list type. Near the
    // end of the file fewer come back, which the length tests below handle.
    const auto header = Bytes(from, 12);
    RiffChunk chunk{std::string(header.begin(), header.begin() + std::min<std::ptrdiff_t>(4, std::ssize(header))),
                    "",
                    from + 8,
                    U32(from + 4),
                    {}};
    // Computed in 64 bits, so even the largest 32-bit size can't wrap past the overrun test.
    const std::uint64_t end = from + 8 + chunk.size;
    // Zeros: the room a writer keeps ahead of its data.
    if (mayBeCut && header.size() >= 8 &&
        std::all_of(header.begin(), header.begin() + 8, [](auto b) { return b == 0; }))
      break;
    if (header.size() < 8 || end > to) {
      // The cut chunk is dropped with whatever follows it; the siblings already read are kept.
      if (mayBeCut) break;
      throw std::runtime_error(path_ + ": chunk '" + chunk.id + "' at " + std::to_string(from) + " of " +
                               std::to_string(chunk.size) + " bytes overruns its parent, which ends at " +
                               std::to_string(to));
    }
    if ((chunk.id == "RIFF" || chunk.id == "LIST") && header.size() == 12) {
      chunk.listType.assign(header.begin() + 8, header.end());
      // Without `readMovi` the list still appears in the tree and its own size is still checked,
      // but it has no children.
      if (readMovi || chunk.listType != "movi")
        chunk.children =
            ReadChunks(from + 12, end, readMovi,
                       cut == CutAllowed::kAtEnd && chunk.id == "RIFF" ? CutAllowed::kAfterMovi : CutAllowed::kNowhere);
      // Set only once the list has been read, so a RIFF part cut before or inside its 'movi' list
      // is still an error.
      afterMovi = afterMovi || chunk.listType == "movi";
    }
    chunks.push_back(chunk);
    // A chunk of odd size is followed by a pad byte, which a parent may leave out at its end.
    from = std::min(to, end + (chunk.size & 1));
  }
  return chunks;
}

// Leaves the 'movi' chunks unread, which spares a long recording a read per frame. The length is
// the field 32 bytes into the 'strh' data.
std::uint32_t RecordedFrames(const std::string& path) {
  const RiffFile file(path, false);
  return file.U32(file.Part(0).Get("strh").offset + 32);
}

// Takes only direct children of the list, passing over its index chunks. The pointers lead into
// `part`, which must outlive them.
std::vector<const RiffChunk*> FrameChunks(const RiffChunk& part) {
  std::vector<const RiffChunk*> frames;
  for (const RiffChunk& chunk : part.Get("movi").children)
    if (chunk.id == "00db") frames.push_back(&chunk);
  return frames;
}

// The file must have been read with `readMovi` true, or the result is empty. A part without a
// 'movi' list throws.
std::vector<IndexedFrame> FramesOnDisk(const RiffFile& file) {
  std::vector<IndexedFrame> frames;
  for (const RiffChunk& part : file.Parts())
    for (const RiffChunk* frame : FrameChunks(part)) frames.push_back({frame->offset, frame->size});
  return frames;
}

std::vector<IndexedFrame> WholeFramesOnDisk(const RiffFile& file) {
  std::vector<IndexedFrame> frames;
  std::uint64_t at = 0;
  while (at + 8 <= file.Size()) {
    const auto header = file.Bytes(at, 8);
    const std::string id(header.begin(), header.begin() + 4);
    const std::uint32_t size = file.U32(at + 4);
    if (id == "RIFF" || id == "LIST") {
      // Steps over only the list's header, so the walk goes on with its first child and a wrong or
      // unfinished list size does no harm.
      at += 12;
      continue;
    }
    if (at + 8 + size > file.Size() || (size == 0 && id == std::string(4, '\0'))) break;  // cut, or zeros kept ahead
    if (id == "00db") frames.push_back({at + 8, size});
    // A frame chunk at 1000 with size 7 is listed as {1008, 7}, and the walk goes on at 1016.
    at += 8 + std::uint64_t{size} + (size & 1);
  }
  return frames;
}

namespace {

std::uint64_t U64(const RiffFile& file, std::uint64_t offset) {
  return file.U32(offset) | std::uint64_t{file.U32(offset + 4)} << 32;
}

// Shorter than four characters at the end of the file, so a bad offset fails the comparison with a
// tag.
std::string Tag(const RiffFile& file, std::uint64_t offset) {
  const auto bytes = file.Bytes(offset, 4);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

// Offsets from `indx` count from the chunk's data, those from `ix00` from its 8-byte header. Both
// indexes have 24 bytes of fields before their entries, so the entries start at indx + 24 and at
// ix00 + 32. The expectations do not stop the function, so each loop has its own bound.
std::vector<IndexedFrame> ReadOpenDmlIndexes(const RiffFile& file, RiffEnd end) {
  std::vector<IndexedFrame> frames;
  const RiffChunk& superIndex = file.Part(0).Get("indx");
  const std::uint64_t indx = superIndex.offset;
  EXPECT_EQ(file.U16(indx), 4) << "indx: wLongsPerEntry";
  EXPECT_EQ(file.Bytes(indx + 3, 1), std::vector<std::uint8_t>{0}) << "indx: bIndexType, an index of indexes";
  EXPECT_EQ(Tag(file, indx + 8), "00db") << "indx: dwChunkId";
  const std::uint32_t entries = file.U32(indx + 4);
  EXPECT_LE(24 + 16 * std::uint64_t{entries}, superIndex.size) << "indx: entries past its chunk";
  // A chunk of 56 bytes has room for two entries (24 + 2 * 16), however many it claims.
  for (std::uint32_t e = 0; e < entries && 24 + 16 * (std::uint64_t{e} + 1) <= superIndex.size; ++e) {
    SCOPED_TRACE("super index entry " + std::to_string(e));
    const std::uint64_t entry = indx + 24 + 16 * std::uint64_t{e};
    const std::uint64_t ix00 = U64(file, entry);
    const std::uint32_t duration = file.U32(entry + 12);
    EXPECT_EQ(Tag(file, ix00), "ix00") << "qwOffset " << ix00;
    EXPECT_EQ(file.U32(entry + 8), file.U32(ix00 + 4) + 8) << "dwSize against the index's chunk";
    EXPECT_EQ(file.U16(ix00 + 8), 2) << "ix00: wLongsPerEntry";
    EXPECT_EQ(file.Bytes(ix00 + 11, 1), std::vector<std::uint8_t>{1}) << "ix00: bIndexType, an index of chunks";
    EXPECT_EQ(Tag(file, ix00 + 16), "00db") << "ix00: dwChunkId";
    const std::uint32_t inUse = file.U32(ix00 + 12);
    // Allowed only in the last entry of a file that may be cut, and only by exactly one frame.
    const bool claimsOneMore = end == RiffEnd::kMayBeCut && e + 1 == entries && duration == inUse + 1;
    if (!claimsOneMore) {
      EXPECT_EQ(duration, inUse) << "dwDuration against the index's entries in use";
    }
    // An index chunk of 40 bytes has room for (40 - 24) / 8 = 2 entries. Below 24 the subtraction
    // would wrap, hence the 0.
    const std::uint32_t room = file.U32(ix00 + 4) < 24 ? 0 : (file.U32(ix00 + 4) - 24) / 8;
    EXPECT_LE(inUse, room) << "entries past the index's chunk";
    const std::uint64_t base = U64(file, ix00 + 20);
    for (std::uint32_t i = 0; i < std::min(inUse, room); ++i) {
      // The entry gives the frame's data relative to the base, so the chunk's tag lies 8 bytes
      // before it and its size 4 bytes before.
      const std::uint64_t data = base + file.U32(ix00 + 32 + 8 * std::uint64_t{i});
      const std::uint32_t size = file.U32(ix00 + 36 + 8 * std::uint64_t{i});
      EXPECT_EQ(size >> 31, 0u) << "index entry " << i << ": bit 31 set, not a key frame";
      EXPECT_EQ(Tag(file, data - 8), "00db") << "index entry " << i << ": no frame chunk at " << data - 8;
      EXPECT_EQ(file.U32(data - 4), size) << "index entry " << i << ": size against the frame chunk";
      frames.push_back({data, size});
    }
  }
  return frames;
}

}  // namespace testing_support
