// Memory straight from the system, for blocks too large for the heap.
#pragma once

#include <cstddef>

namespace platform {

// Zeroed pages of the system for `length` bytes, null when there are none;
// on Linux backed by huge pages where the kernel has them.
void* MapPages(std::size_t length);

// Gives back pages MapPages returned for `length` bytes.
void UnmapPages(void* block, std::size_t length);

}  // namespace platform
