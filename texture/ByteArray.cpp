/*
 * Holds bytes in a malloc block or, from 2 MiB up, in mapped pages, with a flag recording which
 * release the block needs. A change to another nonzero size builds a second array, copies the
 * common prefix and moves it in, so both blocks exist for a moment and a failed allocation leaves
 * the old contents intact. The recorded peak is shared by all arrays.
 */
#include "texture/ByteArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/base/Pages.h"

namespace {
constexpr std::size_t kHugePage = 2u << 20;
std::size_t largest = 0;
}  // namespace

ByteArray::~ByteArray() { Clear(); }

ByteArray::ByteArray(ByteArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
  if (this != &other) {
    Clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void ByteArray::Clear() {
  // The mapped length is not stored, so it is recomputed with the same rounding as in Resize: 3
  // MiB gives 4 MiB.
  if (mapped_)
    platform::UnmapPages(data_, (size_ + kHugePage - 1) / kHugePage * kHugePage);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

void ByteArray::Resize(std::size_t size) {
  if (size == size_) return;
  if (size == 0) {
    Clear();
    return;
  }
  largest = std::max(largest, size);
  ByteArray grown;
  if (size >= kHugePage) {
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = platform::MapPages(length);
    if (!block) throw std::bad_alloc();
    grown.data_ = static_cast<std::uint8_t*>(block);
    grown.mapped_ = true;
  } else {
    grown.data_ = static_cast<std::uint8_t*>(std::malloc(size));
    if (!grown.data_) throw std::bad_alloc();
  }
  grown.size_ = size;
  if (data_) std::memcpy(grown.data_, data_, std::min(size, size_));
  *this = std::move(grown);
}

std::size_t ByteArray::LargestAllocation() { return largest; }

void ByteArray::ResetLargestAllocation() { largest = 0; }
