/*
 * Holds bitmaps and copies rectangles of pixels into them from another bitmap or from a window,
 * stretching where the sizes differ. A resize may replace a bitmap's handle, so its canvas keeps
 * no pixel pointer and asks for the current pixels on each call. A copy checks its rectangles
 * first, then tries to take a window's whole picture, and only then moves pixels itself. Requests
 * that fall outside a bitmap are dropped silently, neither clipped nor reported.
 */
#include "platform/forms/Graphics.h"

#include <algorithm>
#include <vector>

#include "platform/forms/SystemHandles.h"
#include "platform/forms/WindowSystem.h"

namespace platform {
namespace {

// Copies a rectangle of pixels into another, stretching by nearest neighbour.
void Stretch(const std::uint32_t* source, int sourceStride, int sourceWidth, int sourceHeight, std::uint32_t* target,
             int targetStride, int targetWidth, int targetHeight) {
  for (int row = 0; row < targetHeight; ++row) {
    // Integer division rounds down, so the chosen row stays below sourceHeight: stretching 2 rows
    // to 4 reads rows 0, 0, 1, 1, and shrinking 4 to 2 reads rows 0 and 2.
    const std::uint32_t* from = source + static_cast<std::ptrdiff_t>(row * sourceHeight / targetHeight) * sourceStride;
    std::uint32_t* to = target + static_cast<std::ptrdiff_t>(row) * targetStride;
    if (sourceWidth == targetWidth) {
      std::copy_n(from, targetWidth, to);
      continue;
    }
    for (int column = 0; column < targetWidth; ++column) to[column] = from[column * sourceWidth / targetWidth];
  }
}

BitmapPixels PixelsOfBitmap(HBITMAP bitmap) { return PixelsOf(AsBitmapHandle(bitmap)); }

HBITMAP Resized(HBITMAP bitmap, int width, int height) {
  return AsHbitmap(ResizeBitmap(AsBitmapHandle(bitmap), width, height));
}

}  // namespace
}  // namespace platform

using platform::PixelsOfBitmap;

TBitmap::TBitmap() : handle_(platform::AsHbitmap(platform::NewBitmap())), canvas_(this) {}

TBitmap::~TBitmap() { platform::DeleteBitmap(platform::AsBitmapHandle(handle_)); }

void TBitmap::SetWidth(int width) {
  // A negative width counts as 0. The resize blackens the bitmap even when the width is unchanged,
  // so set both sizes before drawing.
  width_ = std::max(width, 0);
  handle_ = platform::Resized(handle_, width_, height_);
}

void TBitmap::SetHeight(int height) {
  height_ = std::max(height, 0);
  handle_ = platform::Resized(handle_, width_, height_);
}

TRect TCanvas::ClipRect() const {
  if (bitmap_) return {0, 0, bitmap_->Width(), bitmap_->Height()};
  // For a window this is the client size its owner wants.
  const platform::FormWindowState& window = platform::StateOf(*window_);
  return {0, 0, window.clientWidth, window.clientHeight};
}

std::uint32_t TCanvas::Pixel(int x, int y) const {
  const platform::BitmapPixels bitmap = bitmap_ ? PixelsOfBitmap(bitmap_->Handle()) : platform::BitmapPixels{};
  // A window's canvas has no pixels here, so it reads as 0, the same value as a black pixel.
  if (!bitmap.pixels || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return 0;
  const std::uint32_t rgb = bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x] & 0xFFFFFF;
  // Swaps red and blue and leaves green: a stored 0x112233 comes back as 0x332211.
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

void TCanvas::SetPixel(int x, int y, std::uint32_t color) {
  const platform::BitmapPixels bitmap = bitmap_ ? PixelsOfBitmap(bitmap_->Handle()) : platform::BitmapPixels{};
  if (!bitmap.pixels || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
  // The same swap in reverse; the colour's top byte is dropped and stored as zero.
  bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x] =
      (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

void TCanvas::CopyRect(const TRect& destination, TCanvas& source, const TRect& sourceRect) {
  const TRect bounds = ClipRect();
  // Rectangles that leave their surface are not drawn.
  if (!bitmap_ || destination.Left < 0 || destination.Top < 0 || destination.Right > bounds.Right ||
      destination.Bottom > bounds.Bottom || destination.Right <= destination.Left ||
      destination.Bottom <= destination.Top)
    return;
  const int width = destination.Right - destination.Left, height = destination.Bottom - destination.Top;
  const int sourceWidth = sourceRect.Right - sourceRect.Left, sourceHeight = sourceRect.Bottom - sourceRect.Top;
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  // A window's whole picture into a bitmap of its size: taken as the window
  // system keeps it, where it does, without a copy.
  if (source.window_ && sourceRect.Left == 0 && sourceRect.Top == 0 && destination.Left == 0 && destination.Top == 0 &&
      width == bounds.Right && height == bounds.Bottom && sourceWidth == width && sourceHeight == height) {
    // The client size must match too, or the picture taken would not be the rectangle asked for.
    // When the attempt fails the bitmap is untouched and the copy goes on below.
    const platform::FormWindowState& window = platform::StateOf(*source.window_);
    if (window.clientWidth == width && window.clientHeight == height &&
        platform::TakeWindowPicture(*source.window_, platform::AsBitmapHandle(bitmap_->Handle())))
      return;
  }
  const platform::BitmapPixels target = PixelsOfBitmap(bitmap_->Handle());
  if (!target.pixels) return;
  // Rows are target.width apart: with width 10, Top 2 and Left 3 start at pixel 23.
  std::uint32_t* into = target.pixels + static_cast<std::ptrdiff_t>(destination.Top) * target.width + destination.Left;

  if (source.bitmap_) {
    const platform::BitmapPixels from = PixelsOfBitmap(source.bitmap_->Handle());
    // A source without pixels has width and height 0, so this check also turns away its null
    // pointer.
    if (sourceRect.Left < 0 || sourceRect.Top < 0 || sourceRect.Right > from.width || sourceRect.Bottom > from.height)
      return;
    // Source and target may be the same bitmap.
    const std::vector<std::uint32_t> copy(from.pixels,
                                          from.pixels + static_cast<std::ptrdiff_t>(from.width) * from.height);
    platform::Stretch(copy.data() + static_cast<std::ptrdiff_t>(sourceRect.Top) * from.width + sourceRect.Left,
                      from.width, sourceWidth, sourceHeight, into, target.width, width, height);
    return;
  }
  platform::Window& window = *source.window_;
  if (sourceWidth == width && sourceHeight == height) {
    // Equal sizes need no buffer: rows go straight into the target, spaced by its full width.
    platform::ReadWindowPicture(window, sourceRect.Left, sourceRect.Top, sourceWidth, sourceHeight, into, target.width);
    return;
  }
  // Stretching waits for a successful read, so a failed one leaves the target as it was instead of
  // blackening it.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight));
  if (platform::ReadWindowPicture(window, sourceRect.Left, sourceRect.Top, sourceWidth, sourceHeight, pixels.data(),
                                  sourceWidth))
    platform::Stretch(pixels.data(), sourceWidth, sourceWidth, sourceHeight, into, target.width, width, height);
}
