// Builds RIFF structures in memory, every multi-byte value little-endian.
// A chunk opened with its tag has its size filled in from what was written
// when it closes, and is padded to an even length as RIFF requires.
#pragma once

#include <cstdint>
#include <vector>

namespace capture {

// Four characters as RIFF stores them, the first in the lowest byte.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}

class RiffBuilder {
 public:
  RiffBuilder& U8(std::uint8_t value);
  RiffBuilder& U16(std::uint16_t value);
  RiffBuilder& U32(std::uint32_t value);
  RiffBuilder& U64(std::uint64_t value);
  RiffBuilder& Tag(const char* fourcc);
  RiffBuilder& Raw(const void* bytes, std::size_t size);
  RiffBuilder& Zeros(std::size_t count);

  // A chunk: tag, size, then what is written until CloseChunk.
  RiffBuilder& OpenChunk(const char* fourcc);
  // A list (LIST or RIFF) of the given type, closed by CloseChunk too.
  RiffBuilder& OpenList(const char* listTag, const char* type);
  RiffBuilder& CloseChunk();
  // A chunk of `size` zero bytes, filled in on disk later; returns the
  // offset of its data within what is built.
  std::uint64_t Reserve(const char* fourcc, std::uint32_t size);

  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::vector<std::size_t> open_;  // offsets of the open chunks' size fields
};

}  // namespace capture
