/*
 * Keeps drawing objects and device contexts in two registries and answers the drawing calls from
 * them. A handle is the pointer to its entry, and the calls look it up through LiveObject or
 * LiveDC before using it, so a handle no longer registered makes them fail instead of reading
 * freed memory. AddObject and GetDC put entries in; DeleteObject and ReleaseDC take them out. A
 * device context only points at its palette and bitmap, which the object registry owns.
 */
#include "platform/winapi/Gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/base/HandleRegistry.h"
#include "platform/winapi/linux/GdiObjects.h"

namespace platform {
namespace {

// Made on first use, so it is ready even for a call during static initialisation.
HandleRegistry<GdiObject>& Objects() {
  static HandleRegistry<GdiObject> objects;
  return objects;
}

HandleRegistry<DeviceContext>& DeviceContexts() {
  static HandleRegistry<DeviceContext> contexts;
  return contexts;
}

int palettesLeftSelected = 0;

}  // namespace

// Row reads the shared picture for as long as bottomUp is set, so the rows are copied before it is
// reset. With height 3, row 0 comes from the picture's row 2. The picture itself stays unchanged
// for its other holders.
std::vector<std::uint32_t>& Bitmap::TopDown() {
  if (bottomUp) {
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) std::copy_n(Row(y), width, pixels.data() + static_cast<std::ptrdiff_t>(y) * width);
    bottomUp.reset();
  }
  return pixels;
}

// The 20 reserved colours of a palette device: eight dark colours, four
// pastel shades, eight light colours.
GdiObject* DefaultPalette() {
  static GdiObject* const palette = [] {
    auto stock = std::make_unique<Palette>();
    stock->stock = true;
    // The order matters: ReferencePalette picks entries 7 and 12 by number and takes others from
    // both ends.
    stock->entries = {{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
                      {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
                      {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
                      {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                      {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
    return AddObject(std::move(stock));
  }();
  return palette;
}

GdiObject* AddObject(std::unique_ptr<GdiObject> object) { return Objects().Add(std::move(object)); }

// Type 0 accepts an object of any type.
GdiObject* LiveObject(HGDIOBJ handle, DWORD type) {
  GdiObject* object = handle ? Objects().Find(handle) : nullptr;
  return object && (type == 0 || object->type == type) ? object : nullptr;
}

DeviceContext* LiveDC(HDC dc) { return DeviceContexts().Find(dc); }

int PalettesLeftSelected() { return palettesLeftSelected; }

int RealizeCount(HPALETTE palette) {
  auto* live = static_cast<Palette*>(LiveObject(palette, OBJ_PAL));
  return live ? live->realizeCount : 0;
}

}  // namespace platform

using platform::LiveDC;
using platform::LiveObject;
using platform::Palette;

HDC GetDC(HWND window) {
  auto context = std::make_unique<platform::DeviceContext>();
  context->window = window;
  context->palette = platform::DefaultPalette();
  return platform::DeviceContexts().Add(std::move(context));
}

int ReleaseDC(HWND window, HDC dc) {
  platform::DeviceContext* context = LiveDC(dc);
  if (!context || context->window != window) return 0;
  // Counted before Remove, which ends the context. The stock palette is the measure because GetDC
  // starts a context with it.
  platform::palettesLeftSelected += context->palette != platform::DefaultPalette();
  platform::DeviceContexts().Remove(context);
  return 1;
}

// The caller's block must hold palNumEntries entries. An empty palette is refused, so one made
// here has at least one entry.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0) return nullptr;
  auto created = std::make_unique<Palette>();
  created->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return platform::AddObject(std::move(created));
}

// On failure returns null and leaves the selection as it was.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  platform::DeviceContext* context = LiveDC(dc);
  if (!context || !LiveObject(palette, OBJ_PAL)) return nullptr;
  HPALETTE previous = context->palette;
  context->palette = palette;
  return previous;
}

// Maps nothing: it counts the call for RealizeCount and reports all the entries as mapped.
UINT RealizePalette(HDC dc) {
  platform::DeviceContext* context = LiveDC(dc);
  auto* palette = context ? static_cast<Palette*>(LiveObject(context->palette, OBJ_PAL)) : nullptr;
  if (!palette) return 0;
  ++palette->realizeCount;
  return static_cast<UINT>(palette->entries.size());
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto* live = static_cast<Palette*>(LiveObject(palette, OBJ_PAL));
  if (!live || start >= live->entries.size()) return 0;
  // With 20 entries, start 15 and count 10 give 5.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(live->entries.size()) - start);
  if (entries) std::copy_n(live->entries.begin() + start, n, entries);
  return n;
}

BOOL DeleteObject(HGDIOBJ object) {
  platform::GdiObject* live = LiveObject(object, 0);
  if (!live) return 0;
  // Reports success, though the stock object stays registered and selected.
  if (live->stock) return 1;
  // A deleted object is no longer selected anywhere.
  for (const auto& context : platform::DeviceContexts()) {
    // Must come before Remove, or the context would keep a dangling pointer. A context reset here
    // no longer adds to palettesLeftSelected when it is released.
    if (context->palette == live) context->palette = platform::DefaultPalette();
    if (context->bitmap == live) context->bitmap = nullptr;
  }
  platform::Objects().Remove(live);
  return 1;
}

DWORD GetObjectType(HGDIOBJ object) {
  platform::GdiObject* live = LiveObject(object, 0);
  return live ? live->type : 0;
}

// Only bitmaps are described; a live palette gives 0 too.
int GetObject(HGDIOBJ object, int size, void* buffer) {
  const platform::Bitmap* bitmap = platform::LiveBitmap(object);
  if (!bitmap || !buffer || size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP description{};
  description.bmWidth = bitmap->width;
  description.bmHeight = bitmap->height;
  description.bmWidthBytes = bitmap->width * 4;
  description.bmPlanes = 1;
  description.bmBitsPixel = 32;
  std::memcpy(buffer, &description, sizeof description);
  return sizeof description;
}

HGDIOBJ GetStockObject(int which) { return which == DEFAULT_PALETTE ? platform::DefaultPalette() : nullptr; }

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  platform::DeviceContext* context = LiveDC(dc);
  if (!context) return nullptr;
  if (type == OBJ_PAL) return context->palette;
  if (type == OBJ_BITMAP) return context->bitmap;
  return nullptr;
}
