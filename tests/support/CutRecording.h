// A recording as a power cut may leave it, read from its bytes the way
// lenient readers take such a file: the frames its indexes list, and those
// the platform's own reader finds in its first part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A little-endian field of `bytes`, zero past their end.
std::uint64_t Field(const std::vector<std::uint8_t>& bytes, std::uint64_t at, int size);
bool TagAt(const std::vector<std::uint8_t>& bytes, std::uint64_t at, const char* tag);

// The data of the first chunk `id` (or list of that type) within [from, to),
// looked for through the lists but 'movi': a size past the end is taken as
// reaching it, zeros end the chunks. Null where there is none.
std::optional<std::uint64_t> FindChunk(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t to,
                                       const char* id);

// A frame as an index lists it.
struct ListedFrame {
  std::uint64_t offset;
  std::uint32_t size;
};

// The frames the OpenDML indexes list: an index that is not there lists
// nothing. `faults` gets a listing past the file's end.
std::vector<ListedFrame> ListedFrames(const std::vector<std::uint8_t>& bytes, std::string& faults);

// The frames of the first RIFF part as the platform's reader finds them:
// those its 'movi' list holds, which it walks unless the main header says
// the file has 'idx1'. Null where it walks the list and finds a chunk there
// that is not a frame.
std::optional<std::uint64_t> FirstPartFrames(const std::vector<std::uint8_t>& bytes);

// Frame n of a crash test's recordings, `size` bytes: all the same, never
// zero, so that a lost page shows.
std::vector<std::uint8_t> CutTestFrame(std::uint64_t n, std::uint32_t size);

// What is wrong with the first `whole` frames the indexes of `bytes` list,
// frames of `size` bytes that must be there whole; "" where nothing is.
std::string BrokenFrames(const std::vector<std::uint8_t>& bytes, std::uint64_t whole, std::uint32_t size);

}  // namespace testing_support
