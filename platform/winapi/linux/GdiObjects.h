// What stands behind device-context and drawing-object handles. Internal to
// the platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/winapi/Types.h"

namespace platform {

struct GdiObject {
  explicit GdiObject(DWORD objectType) : type(objectType) {}
  virtual ~GdiObject() = default;
  const DWORD type;
  bool stock = false;
};

struct Palette : GdiObject {
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
  int realizeCount = 0;
};

// Pixels as 0x..RRGGBB (the top byte is not used), top row first; or, where
// the bitmap took a window's whole picture as the window system kept it,
// that picture, bottom row first, shared until its pixels are wanted.
struct Bitmap : GdiObject {
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  // The pixels top row first, taken out of a shared picture first.
  std::vector<std::uint32_t>& TopDown();
  // Row `y` (0: the top) of the pixels, either way.
  const std::uint32_t* Row(int y) const {
    return bottomUp ? bottomUp->data() + static_cast<std::ptrdiff_t>(height - 1 - y) * width
                    : pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
  }

  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::shared_ptr<const std::vector<std::uint32_t>> bottomUp;
};

struct DeviceContext {
  Window* window = nullptr;  // null: the screen
  GdiObject* palette = nullptr;
  GdiObject* bitmap = nullptr;
};

// Takes ownership of a new drawing object and returns its handle.
GdiObject* AddObject(std::unique_ptr<GdiObject> object);
// The live object of that handle and type, or null.
GdiObject* LiveObject(HGDIOBJ handle, DWORD type);
// The live bitmap of that handle, or null.
inline Bitmap* LiveBitmap(HGDIOBJ handle) { return static_cast<Bitmap*>(LiveObject(handle, OBJ_BITMAP)); }
// The stock palette every device context starts with: the 20 reserved colours.
GdiObject* DefaultPalette();
// The live device context of that handle, or null.
DeviceContext* LiveDC(HDC dc);

}  // namespace platform
