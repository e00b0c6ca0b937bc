#include "platform/x11/WindowCapture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/forms/SystemHandles.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {

// One shared-memory image, reused while the size and the visual stay the same.
class SharedImage {
 public:
  SharedImage(Display* display, Visual* visual, int depth, int width, int height)
      : display_(display), visual_(visual), depth_(depth) {
    image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &info_,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image_) return;
    info_.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    XErrorTrap trap;
    attached_ = info_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &info_) && !trap.SyncFailed();
    // Marked for removal now; it goes when both sides have detached.
    shmctl(info_.shmid, IPC_RMID, nullptr);
  }

  ~SharedImage() {
    if (attached_) XShmDetach(display_, &info_);
    if (info_.shmaddr && info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info_.shmaddr);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  bool Fits(const Visual* visual, int depth, int width, int height) const {
    return attached_ && visual == visual_ && depth == depth_ && width == image_->width && height == image_->height;
  }

  // The image holding the rectangle, or null when the server refused.
  // The image holding the rectangle at (x, y), or null when the server refused.
  XImage* Read(::Window window, int x, int y) {
    return XShmGetImage(display_, window, image_, x, y, AllPlanes) ? image_ : nullptr;
  }

 private:
  Display* display_;
  Visual* visual_;
  int depth_;
  XImage* image_ = nullptr;
  XShmSegmentInfo info_{};
  bool attached_ = false;
};

void SharedImageDeleter::operator()(SharedImage* image) const { delete image; }

namespace {

// Copies an image's pixels into 0x00RRGGBB rows.
void Convert(const XImage& image, int width, int height, std::uint32_t* out, int stride) {
  const bool plain = image.bits_per_pixel == 32 && image.red_mask == 0xFF0000 && image.green_mask == 0xFF00 &&
                     image.blue_mask == 0xFF && image.byte_order == LSBFirst;
  for (int row = 0; row < height; ++row) {
    std::uint32_t* target = out + static_cast<std::ptrdiff_t>(row) * stride;
    if (plain) {
      // The top byte of a pixel is not used; it is copied as it comes.
      std::memcpy(target, image.data + static_cast<std::ptrdiff_t>(row) * image.bytes_per_line,
                  static_cast<std::size_t>(width) * 4);
      continue;
    }
    auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
      if (!mask) return 0;
      const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
      return static_cast<std::uint32_t>(value * 255 / (mask >> std::countr_zero(mask)));
    };
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), column, row);
      target[column] = channel(pixel, image.red_mask) << 16 | channel(pixel, image.green_mask) << 8 |
                       channel(pixel, image.blue_mask);
    }
  }
}

}  // namespace

namespace {

// Reads the whole rectangle through the shared image; false when the server
// refuses (the window is unmapped, or the rectangle is not all on the screen).
bool ReadShared(Display* display, const Window& window, int x, int y, int width, int height, std::uint32_t* out,
                int stride) {
  auto& shared = X().sharedImage;
  if (!shared || !shared->Fits(window.visual, window.depth, width, height)) {
    shared.reset();
    if (!XShmQueryExtension(display)) return false;
    shared.reset(new SharedImage(display, window.visual, window.depth, width, height));
    if (!shared->Fits(window.visual, window.depth, width, height)) return false;
  }
  // A refused request comes back as an error reply, which the error handler absorbs.
  XImage* image = shared->Read(window.xid, x, y);
  if (!image) return false;
  Convert(*image, width, height, out, stride);
  return true;
}

// Reads what of the rectangle is on the screen, the rest black.
bool ReadVisiblePart(Display* display, const Window& window, int x, int y, int width, int height, std::uint32_t* out,
                     int stride) {
  XErrorTrap trap;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window.xid, &attributes) || attributes.map_state != IsViewable) return false;
  int rootX = 0, rootY = 0;
  ::Window child;
  XTranslateCoordinates(display, window.xid, attributes.root, x, y, &rootX, &rootY, &child);
  XWindowAttributes root;
  XGetWindowAttributes(display, attributes.root, &root);
  if (trap.SyncFailed()) return false;
  const int left = std::max(0, -rootX), top = std::max(0, -rootY);
  const int right = std::min(width, root.width - rootX), bottom = std::min(height, root.height - rootY);
  for (int row = 0; row < height; ++row) std::fill_n(out + static_cast<std::ptrdiff_t>(row) * stride, width, 0u);
  if (left >= right || top >= bottom) return true;
  const int visibleWidth = right - left, visibleHeight = bottom - top;
  XErrorTrap readTrap;
  XImage* image = XGetImage(display, window.xid, x + left, y + top, static_cast<unsigned>(visibleWidth),
                            static_cast<unsigned>(visibleHeight), AllPlanes, ZPixmap);
  const bool failed = readTrap.SyncFailed();
  if (image && !failed)
    Convert(*image, visibleWidth, visibleHeight, out + static_cast<std::ptrdiff_t>(top) * stride + left, stride);
  if (image) XDestroyImage(image);
  return image && !failed;
}

}  // namespace

bool ReadWindowArea(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  Display* display = XDisplay();
  if (!display || !window.xid || width <= 0 || height <= 0) return false;
  return ReadShared(display, window, x, y, width, height, out, stride) ||
         ReadVisiblePart(display, window, x, y, width, height, out, stride);
}

bool TakeWindowPicture(Window& window, BitmapHandle bitmap) {
  Bitmap* target = LiveBitmap(AsHbitmap(bitmap));
  return window.xid && target && window.presented.Share(window.Sizes(), *target);
}

bool ReadWindowPicture(Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  if (!window.xid && window.owner) window.owner->MakeWindow();
  // The frame GL presented last, kept whole; the screen where there is none.
  return window.presented.Read(window.Sizes(), x, y, width, height, out, stride) ||
         ReadWindowArea(window, x, y, width, height, out, stride);
}

}  // namespace platform::x11
