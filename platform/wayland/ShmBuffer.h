// A buffer of pixels the client draws itself, in shared memory the
// compositor reads: a box's picture, a window's background. XRGB8888 pixels,
// black until drawn. Where the memory cannot be had, Buffer() is null.
#pragma once

#include <wayland-client.h>

#include <cstddef>

namespace platform::wayland {

class ShmBuffer {
 public:
  ShmBuffer(int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* Buffer() const { return buffer_; }
  unsigned char* Pixels() const { return pixels_; }
  int Stride() const { return stride_; }

 private:
  int stride_;
  std::size_t size_;
  unsigned char* pixels_ = nullptr;
  wl_buffer* buffer_ = nullptr;
};

}  // namespace platform::wayland
