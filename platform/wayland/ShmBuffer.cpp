/*
 * Backs a pixel buffer with an anonymous memory file, mapped here for drawing and shared with the
 * compositor through a pool.
 */
#include "platform/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/base/linux/UniqueFd.h"
#include "platform/wayland/State.h"

namespace platform::wayland {

ShmBuffer::ShmBuffer(int width, int height) : stride_(width * 4), size_(static_cast<std::size_t>(stride_) * height) {
  UniqueFd fd(memfd_create("texture-demo-buffer", MFD_CLOEXEC));
  // The file grows from empty, so its bytes read as zero: that is the initial black.
  if (!fd || ftruncate(fd.Get(), static_cast<off_t>(size_)) != 0) return;
  void* pixels = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  if (pixels == MAP_FAILED) return;
  pixels_ = static_cast<unsigned char*>(pixels);
  wl_shm_pool* pool = wl_shm_create_pool(W().shm, fd.Get(), static_cast<int>(size_));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride_, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, so the pool can go at once.
  wl_shm_pool_destroy(pool);
}

// An early return in the constructor leaves both pointers null.
ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, size_);
}

}  // namespace platform::wayland
