/*
 * Maps zeroed private pages, with null for failure in place of MAP_FAILED.
 */
#include "platform/base/Pages.h"

#include <sys/mman.h>

namespace platform {

void* MapPages(std::size_t length) {
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Only a hint: where it is refused, the block works with ordinary pages.
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void UnmapPages(void* block, std::size_t length) { munmap(block, length); }

}  // namespace platform
