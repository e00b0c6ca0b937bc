/*
 * Reads an AVI recording held in memory, which may end anywhere, and reports whether its frames
 * can be found and are whole. FindChunk locates the index and the 'movi' list, ListedFrames
 * follows the index to frame positions, and BrokenFrames compares those with the bytes
 * CutTestFrame makes; an empty fault text means nothing was found wrong.
 */
#include "tests/support/CutRecording.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

// Little-endian: 34 12 read with size 2 gives 0x1234. Bytes past the end read as zero, so a cut
// header yields small values.
std::uint64_t Field(const std::vector<std::uint8_t>& bytes, std::uint64_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

bool TagAt(const std::vector<std::uint8_t>& bytes, std::uint64_t at, const char* tag) {
  return at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// The result is 8 past the chunk's start, so its size field is at result - 4. For a list matched
// by its type, the result points at the type, and its contents begin 4 later.
std::optional<std::uint64_t> FindChunk(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t to,
                                       const char* id) {
  while (from + 8 <= to) {
    const std::uint64_t size = Field(bytes, from + 4, 4), end = std::min(to, from + 8 + size);
    const bool list = TagAt(bytes, from, "RIFF") || TagAt(bytes, from, "LIST");
    if (TagAt(bytes, from, id) || (list && TagAt(bytes, from + 8, id))) return from + 8;
    if (list && !TagAt(bytes, from + 8, "movi"))
      if (const auto found = FindChunk(bytes, from + 12, end, id)) return found;
    if (size == 0 && Field(bytes, from, 4) == 0) return std::nullopt;  // zeros: no more chunks
    // Chunks start at even offsets: one at 100 with size 5 ends at 113, and the next is at 114.
    from = end + (size & 1);
  }
  return std::nullopt;
}

std::vector<ListedFrame> ListedFrames(const std::vector<std::uint8_t>& bytes, std::string& faults) {
  std::vector<ListedFrame> frames;
  const auto indx = FindChunk(bytes, 0, bytes.size(), "indx");
  if (!indx) return frames;
  const std::uint64_t entries = Field(bytes, *indx + 4, 4), room = Field(bytes, *indx - 4, 4);
  // The chunk's own size also bounds the entries: 56 bytes hold two, as 24 + 16 * 2 = 56.
  for (std::uint64_t i = 0; i < entries && 24 + 16 * (i + 1) <= room; ++i) {
    const std::uint64_t entry = *indx + 24 + 16 * i, at = Field(bytes, entry, 8);
    if (at + Field(bytes, entry + 8, 4) > bytes.size()) faults += "an index listed past the file's end; ";
    if (!TagAt(bytes, at, "ix00")) continue;
    const std::uint64_t inUse = Field(bytes, at + 12, 4), base = Field(bytes, at + 20, 8);
    for (std::uint64_t n = 0; n < inUse; ++n) {
      const std::uint64_t offset = base + Field(bytes, at + 32 + 8 * n, 4);
      // The top bit is OpenDML's mark for a frame that is not a key frame, not part of the size.
      const auto size = static_cast<std::uint32_t>(Field(bytes, at + 36 + 8 * n, 4) & 0x7FFFFFFFu);
      if (offset + size > bytes.size()) faults += "a frame listed past the file's end; ";
      frames.push_back({offset, size});
    }
  }
  return frames;
}

std::optional<std::uint64_t> FirstPartFrames(const std::vector<std::uint8_t>& bytes) {
  constexpr std::uint32_t kHasIndex = 0x10;
  const auto movi = FindChunk(bytes, 0, bytes.size(), "movi");
  if (!movi) return 0;
  // Without the index flag, frames are counted by walking 'movi', so any chunk other than a frame
  // there gives no count; with it, such chunks are skipped.
  const bool walked = (Field(bytes, 44, 4) & kHasIndex) == 0;
  const std::uint64_t end = *movi + Field(bytes, *movi - 4, 4);
  std::uint64_t frames = 0;
  for (std::uint64_t at = *movi + 4; at + 8 <= end;) {
    const std::uint64_t size = Field(bytes, at + 4, 4);
    if (TagAt(bytes, at, "00db"))
      ++frames;
    else if (walked)
      return std::nullopt;
    at += 8 + size + (size & 1);
  }
  return frames;
}

std::vector<std::uint8_t> CutTestFrame(std::uint64_t n, std::uint32_t size) {
  // Values run from 1 to 250, never 0, so zeroed space cannot pass for a frame.
  return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(1 + n % 250));
}

std::string BrokenFrames(const std::vector<std::uint8_t>& bytes, std::uint64_t whole, std::uint32_t size) {
  std::string faults;
  const std::vector<ListedFrame> listed = ListedFrames(bytes, faults);
  if (listed.size() < whole) faults += "lists " + std::to_string(listed.size()) + " frames; ";
  for (std::uint64_t n = 0; n < std::min<std::uint64_t>(whole, listed.size()); ++n) {
    const std::vector<std::uint8_t> expected = CutTestFrame(n, size);
    const ListedFrame& frame = listed[n];
    // The bounds test comes before the comparison, which would otherwise read past the buffer.
    if (frame.size != size || frame.offset + frame.size > bytes.size() ||
        !std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(frame.offset)))
      faults += "frame " + std::to_string(n) + " not whole; ";
  }
  return faults;
}

}  // namespace testing_support
