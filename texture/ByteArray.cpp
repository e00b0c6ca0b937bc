/*
 * Keeps one block of bytes, from malloc below 2 MiB and from the system's page mapper at or above
 * it; mapped_ records which, because each kind has its own release call. A resize to another
 * nonzero size, shrinking included, builds a new block, copies the common prefix and moves it in.
 * The largest requested size is shared by all arrays, without locking.
 */
#include "texture/ByteArray.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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
  // Without this test a self-move would free the block before taking it over.
  if (this != &other) {
    Clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

namespace {

// Zeroed pages of the system for `length` bytes, null when there are none.
void* MapPages(std::size_t length) {
#ifdef _WIN32
  return VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
#else
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, length, MADV_HUGEPAGE);
  return block;
#endif
}

void UnmapPages(void* block, std::size_t length) {
#ifdef _WIN32
  (void)length;
  VirtualFree(block, 0, MEM_RELEASE);
#else
  munmap(block, length);
#endif
}

}  // namespace

void ByteArray::Clear() {
  // Unmapping needs the length that Resize mapped, so both round size_ up alike: 3,000,000 bytes
  // give 2 pages, 4,194,304 bytes.
  if (mapped_)
    UnmapPages(data_, (size_ + kHugePage - 1) / kHugePage * kHugePage);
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
  // Built apart, so that a failed allocation throws with the old block and size still in place;
  // both blocks exist during the copy.
  ByteArray grown;
  if (size >= kHugePage) {
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = MapPages(length);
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
