// The forms' bitmaps on the stand-in's GDI bitmap objects.
#include <algorithm>
#include <memory>

#include "platform/forms/SystemHandles.h"
#include "platform/forms/WindowSystem.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/linux/GdiObjects.h"

namespace platform {

BitmapHandle NewBitmap() { return AsBitmapHandle(AddObject(std::make_unique<Bitmap>())); }

void DeleteBitmap(BitmapHandle bitmap) { DeleteObject(AsHbitmap(bitmap)); }

BitmapHandle ResizeBitmap(BitmapHandle handle, int width, int height) {
  Bitmap* bitmap = LiveBitmap(AsHbitmap(handle));
  if (!bitmap) return handle;
  bitmap->width = std::max(width, 0);
  bitmap->height = std::max(height, 0);
  bitmap->bottomUp.reset();
  // Overwrites every element, where a plain resize of the vector would keep old pixels in rows of
  // the wrong length. Widening before the multiplication keeps 65536 x 65536 from overflowing int.
  bitmap->pixels.assign(static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height), 0);
  return handle;
}

BitmapPixels PixelsOf(BitmapHandle handle) {
  Bitmap* bitmap = LiveBitmap(AsHbitmap(handle));
  if (!bitmap) return {};
  // The pointer leads into the bitmap's own storage, so ask for it again after a ResizeBitmap.
  return {bitmap->TopDown().data(), bitmap->width, bitmap->height};
}

}  // namespace platform
