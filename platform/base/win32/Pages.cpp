/*
 * Reserves and commits zeroed pages in one call.
 */
#include "platform/base/Pages.h"

#include <windows.h>

namespace platform {

void* MapPages(std::size_t length) { return VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

// MEM_RELEASE requires a size of 0 and frees the whole reservation.
void UnmapPages(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace platform
