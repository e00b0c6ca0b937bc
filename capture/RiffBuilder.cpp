/*
 * Appends everything to one growing byte vector; wider integers are split into halves, low half
 * first, down to U8. OpenChunk leaves a zero size field and stacks its offset, so CloseChunk
 * patches the innermost open chunk and chunks can nest.
 */
#include "capture/RiffBuilder.h"

#include <cassert>

namespace capture {

RiffBuilder& RiffBuilder::U8(std::uint8_t value) {
  data_.push_back(value);
  return *this;
}

RiffBuilder& RiffBuilder::U16(std::uint16_t value) {
  return U8(static_cast<std::uint8_t>(value)).U8(static_cast<std::uint8_t>(value >> 8));
}

RiffBuilder& RiffBuilder::U32(std::uint32_t value) {
  return U16(static_cast<std::uint16_t>(value)).U16(static_cast<std::uint16_t>(value >> 16));
}

RiffBuilder& RiffBuilder::U64(std::uint64_t value) {
  return U32(static_cast<std::uint32_t>(value)).U32(static_cast<std::uint32_t>(value >> 32));
}

RiffBuilder& RiffBuilder::Tag(const char* fourcc) { return U32(FourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3])); }

RiffBuilder& RiffBuilder::Raw(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  data_.insert(data_.end(), p, p + size);
  return *this;
}

RiffBuilder& RiffBuilder::Zeros(std::size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}

RiffBuilder& RiffBuilder::OpenChunk(const char* fourcc) {
  Tag(fourcc);
  open_.push_back(data_.size());
  return U32(0);
}

RiffBuilder& RiffBuilder::OpenList(const char* listTag, const char* type) { return OpenChunk(listTag).Tag(type); }

// Needs a matching OpenChunk or OpenList; the size is known only now, so it is written back over
// the zeros.
RiffBuilder& RiffBuilder::CloseChunk() {
  assert(!open_.empty());
  const std::size_t sizeField = open_.back();
  open_.pop_back();
  // The size field's own 4 bytes don't count: with the field at offset 4 and 15 bytes built, the
  // size is 7.
  const std::size_t size = data_.size() - sizeField - 4;
  assert(size <= UINT32_MAX);
  for (int i = 0; i < 4; ++i)
    data_[sizeField + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  // Padded after the size is stored: that chunk still says 7 but takes 8, and an enclosing chunk
  // counts the pad.
  if (size & 1) U8(0);
  return *this;
}

std::uint64_t RiffBuilder::Reserve(const char* fourcc, std::uint32_t size) {
  OpenChunk(fourcc);
  const std::uint64_t offset = data_.size();
  Zeros(size);
  CloseChunk();
  return offset;
}

}  // namespace capture
