/*
 * Keeps bitmaps in memory and copies pixels between bitmaps, windows and device-independent
 * images. Pixels are 32-bit words with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
 * stored row by row from the top without padding. TBitmap holds only a handle, and each operation
 * looks the live object up through it. A canvas stands on either a bitmap or a form, but only a
 * bitmap can be drawn to here; a form serves as a source for CopyRect. GetDIBits converts the
 * stored rows to the layout and depth the caller's header asks for.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Gdi.h"
#include "platform/GdiObjects.h"
#include "platform/WindowCapture.h"

namespace platform {
namespace {

Bitmap* LiveBitmap(HGDIOBJ handle) { return static_cast<Bitmap*>(LiveObject(handle, OBJ_BITMAP)); }

// Copies a rectangle of pixels into another, stretching by nearest neighbour.
void Stretch(const std::uint32_t* source, int sourceStride, int sourceWidth, int sourceHeight, std::uint32_t* target,
             int targetStride, int targetWidth, int targetHeight) {
  for (int row = 0; row < targetHeight; ++row) {
    // Rounds down: stretching 4 rows to 6 reads source rows 0, 0, 1, 2, 2, 3. Strides count
    // pixels, not bytes.
    const std::uint32_t* from = source + static_cast<std::ptrdiff_t>(row * sourceHeight / targetHeight) * sourceStride;
    std::uint32_t* to = target + static_cast<std::ptrdiff_t>(row) * targetStride;
    // Equal widths need no column mapping, so the row is copied whole. The two areas must not
    // overlap.
    if (sourceWidth == targetWidth) {
      std::copy_n(from, targetWidth, to);
      continue;
    }
    for (int column = 0; column < targetWidth; ++column) to[column] = from[column * sourceWidth / targetWidth];
  }
}

// The palette a device-independent image of `bits` bits is converted against
// when the device context has its default palette: black and white; the 16
// colours of the default palette (its first and last eight); a 6 x 6 x 6
// colour cube with 40 further greys.
std::vector<PALETTEENTRY> ReferencePalette(int bits) {
  if (bits == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const auto& system = static_cast<const Palette*>(DefaultPalette())->entries;
  if (bits == 4) {
    std::vector<PALETTEENTRY> entries(system.begin(), system.begin() + 8);
    entries.insert(entries.end(), system.end() - 8, system.end());
    return entries;
  }
  // Six levels in steps of 51 run from 0 to 255 and give 216 colours; the 40 greys fill the table
  // to 256.
  std::vector<PALETTEENTRY> entries;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        entries.push_back({static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
  for (int i = 1; i <= 40; ++i) {
    // The greys run from 6 to 248; black and white are left out because the cube already has them.
    const auto grey = static_cast<BYTE>(i * 255 / 41);
    entries.push_back({grey, grey, grey, 0});
  }
  return entries;
}

// Index of the nearest palette entry for every colour of 5 bits a channel.
class NearestColour {
 public:
  // Remembers the table for the last palette, as a rebuild compares 32768 colours with every
  // entry. The returned reference points into this object, and the next call with another palette
  // overwrites what it shows.
  const std::array<BYTE, 32768>& For(const std::vector<PALETTEENTRY>& palette) {
    const bool same = palette.size() == palette_.size() &&
                      std::equal(palette.begin(), palette.end(), palette_.begin(), [](auto& a, auto& b) {
                        // The flags are left out of the comparison because they do not affect the
                        // distances.
                        return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
                      });
    if (same) return table_;
    palette_ = palette;
    for (int colour = 0; colour < 32768; ++colour) {
      // Widens 5 bits to 8: a level of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
      const int r = (colour >> 10) * 255 / 31, g = ((colour >> 5) & 31) * 255 / 31, b = (colour & 31) * 255 / 31;
      // The greatest possible distance is 3 * 255 * 255 = 195075, so the first entry always beats
      // this start value.
      int best = 0, bestDistance = 1 << 30;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = r - palette[i].peRed, dg = g - palette[i].peGreen, db = b - palette[i].peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie.
        if (distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
      }
      // An index must fit a byte; GetDIBits cuts the palette to at most 256 entries before the
      // call.
      table_[static_cast<std::size_t>(colour)] = static_cast<BYTE>(best);
    }
    return table_;
  }

 private:
  std::vector<PALETTEENTRY> palette_;
  std::array<BYTE, 32768> table_{};
};

// B, G, R bytes of each pixel; four pixels go as three 32-bit words.
void WriteBgrRow(const std::uint32_t* pixels, int width, BYTE* row) {
  int x = 0;
  for (; x + 4 <= width; x += 4, row += 12) {
    // The top byte is masked off because it would otherwise mix with the neighbouring pixel when
    // the words are packed.
    const std::uint32_t p0 = pixels[x] & 0xFFFFFF, p1 = pixels[x + 1] & 0xFFFFFF;
    const std::uint32_t p2 = pixels[x + 2] & 0xFFFFFF, p3 = pixels[x + 3] & 0xFFFFFF;
    // Relies on little-endian order: with p0 = 0x112233 and p1 = 0x445566, w0 is 0x66112233,
    // stored as 33 22 11 66, which is all of p0 and the blue of p1.
    const std::uint32_t w0 = p0 | p1 << 24, w1 = p1 >> 8 | p2 << 16, w2 = p2 >> 16 | p3 << 8;
    std::memcpy(row, &w0, 4);
    std::memcpy(row + 4, &w1, 4);
    std::memcpy(row + 8, &w2, 4);
  }
  // The last one to three pixels go byte by byte, so nothing is written past width * 3.
  for (; x < width; ++x, row += 3) {
    row[0] = static_cast<BYTE>(pixels[x]);
    row[1] = static_cast<BYTE>(pixels[x] >> 8);
    row[2] = static_cast<BYTE>(pixels[x] >> 16);
  }
}

// The row must be zeroed beforehand, because at 4 bits and 1 bit the pixels are ORed into shared
// bytes.
void WriteIndexedRow(const std::uint32_t* pixels, int width, int bits, const std::array<BYTE, 32768>& nearest,
                     BYTE* row) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = pixels[x];
    // Keeps the top 5 bits of each channel: 0xFF8000 has red 31, green 16 and blue 0, which gives
    // entry 31 * 1024 + 16 * 32 = 32256.
    const BYTE index = nearest[(p >> 9 & 0x7C00) | (p >> 6 & 0x3E0) | (p >> 3 & 0x1F)];
    if (bits == 8) {
      row[x] = index;
    } else if (bits == 4) {
      // The left pixel of each pair takes the high half of the byte.
      row[x / 2] = static_cast<BYTE>(row[x / 2] | (x % 2 ? index : index << 4));
    } else {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (index) row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
}

}  // namespace
}  // namespace platform

using platform::Bitmap;
using platform::LiveBitmap;

TBitmap::TBitmap() : handle_(platform::AddObject(std::make_unique<Bitmap>())), canvas_(this) {}

// The object table owns the pixels, so they are released through the handle.
TBitmap::~TBitmap() { DeleteObject(handle_); }

int TBitmap::Width() const { return LiveBitmap(handle_)->width; }
int TBitmap::Height() const { return LiveBitmap(handle_)->height; }

// Any call, even with the same width, discards the picture and leaves all pixels 0. Negative
// widths count as 0.
void TBitmap::SetWidth(int width) {
  Bitmap* bitmap = LiveBitmap(handle_);
  bitmap->width = std::max(width, 0);
  bitmap->pixels.assign(static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height), 0);
}

// Clears the picture just as SetWidth does, so both dimensions must be set before anything is
// drawn.
void TBitmap::SetHeight(int height) {
  Bitmap* bitmap = LiveBitmap(handle_);
  bitmap->height = std::max(height, 0);
  bitmap->pixels.assign(static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height), 0);
}

TRect TCanvas::ClipRect() const {
  if (bitmap_) return {0, 0, bitmap_->Width(), bitmap_->Height()};
  return {0, 0, form_->ClientWidth(), form_->ClientHeight()};
}

// Gives 0 outside the bitmap and on a form's canvas, which cannot be told from a black pixel.
std::uint32_t TCanvas::Pixel(int x, int y) const {
  const Bitmap* bitmap = bitmap_ ? LiveBitmap(bitmap_->Handle()) : nullptr;
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
  const std::uint32_t rgb = bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x] & 0xFFFFFF;
  // Swaps red and blue, since callers use colours with red in the low byte: a stored 0x112233 is
  // returned as 0x332211.
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

void TCanvas::SetPixel(int x, int y, std::uint32_t color) {
  Bitmap* bitmap = bitmap_ ? LiveBitmap(bitmap_->Handle()) : nullptr;
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return;
  // The same swap in the other direction; the top byte of the colour is dropped.
  bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x] =
      (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Draws on a bitmap only, stretching when the sizes differ. A rectangle that is empty or inverted
// on either side draws nothing.
void TCanvas::CopyRect(const TRect& destination, TCanvas& source, const TRect& sourceRect) {
  Bitmap* target = bitmap_ ? LiveBitmap(bitmap_->Handle()) : nullptr;
  const TRect bounds = ClipRect();
  // Rectangles that leave their surface are not drawn.
  if (!target || destination.Left < 0 || destination.Top < 0 || destination.Right > bounds.Right ||
      destination.Bottom > bounds.Bottom || destination.Right <= destination.Left ||
      destination.Bottom <= destination.Top)
    return;
  const int width = destination.Right - destination.Left, height = destination.Bottom - destination.Top;
  const int sourceWidth = sourceRect.Right - sourceRect.Left, sourceHeight = sourceRect.Bottom - sourceRect.Top;
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  std::uint32_t* into = target->pixels.data() + static_cast<std::ptrdiff_t>(destination.Top) * target->width +
                        destination.Left;

  if (source.bitmap_) {
    const Bitmap* from = LiveBitmap(source.bitmap_->Handle());
    if (sourceRect.Left < 0 || sourceRect.Top < 0 || sourceRect.Right > from->width || sourceRect.Bottom > from->height)
      return;
    // Without the copy, a stretch within one bitmap could read pixels it had already overwritten.
    std::vector<std::uint32_t> copy(from->pixels);  // source and target may be the same bitmap
    platform::Stretch(copy.data() + static_cast<std::ptrdiff_t>(sourceRect.Top) * from->width + sourceRect.Left,
                      from->width, sourceWidth, sourceHeight, into, target->width, width, height);
    return;
  }
  // Handle() creates the form's window if it does not exist yet.
  const platform::Window& window = *source.form_->Handle();
  // At equal sizes the window is read straight into the target, using the target's own stride to
  // step between rows.
  if (sourceWidth == width && sourceHeight == height) {
    platform::ReadWindowArea(window, sourceRect.Left, sourceRect.Top, width, height, into, target->width);
    return;
  }
  // Otherwise the area is read into a temporary buffer first, and the target stays untouched if
  // that fails.
  std::vector<std::uint32_t> read(static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight));
  if (platform::ReadWindowArea(window, sourceRect.Left, sourceRect.Top, sourceWidth, sourceHeight, read.data(),
                               sourceWidth))
    platform::Stretch(read.data(), sourceWidth, sourceWidth, sourceHeight, into, target->width, width, height);
}

// Answers for bitmaps only and returns the number of bytes written, or 0 when the handle is no
// live bitmap or the buffer is missing or too small.
int GetObject(HGDIOBJ object, int size, void* buffer) {
  const Bitmap* bitmap = LiveBitmap(object);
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

// Returns the number of rows written, or 0 when the request is refused. A null `bits` is refused
// as well, so it cannot be used to query the header.
int GetDIBits(HDC dc, HBITMAP bitmapHandle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  platform::DeviceContext* context = platform::LiveDC(dc);
  const Bitmap* bitmap = LiveBitmap(bitmapHandle);
  if (!context || !bitmap || !bits || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& header = info->bmiHeader;
  const int depth = header.biBitCount;
  // A positive height means the first row of the image is the bottom one; a negative height means
  // top first.
  const bool bottomUp = header.biHeight > 0;
  // The header must describe this bitmap: the caller sized the blocks by it.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB || header.biWidth != bitmap->width ||
      (bottomUp ? header.biHeight : -static_cast<std::int64_t>(header.biHeight)) != bitmap->height ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) || start >= static_cast<UINT>(bitmap->height))
    return 0;
  // The subtraction cannot wrap, because `start` was checked to be below the height.
  const int rows = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(bitmap->height) - start));
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, which take 12 bytes.
  const std::size_t stride = (static_cast<std::size_t>(bitmap->width) * depth + 31) / 32 * 4;

  std::vector<PALETTEENTRY> palette;
  if (depth <= 8) {
    const auto* selected = static_cast<const platform::Palette*>(platform::LiveObject(context->palette, OBJ_PAL));
    palette = !selected || selected->stock ? platform::ReferencePalette(depth) : selected->entries;
    // Indices must fit the depth, so at 4 bits a 256-entry palette is cut to its first 16.
    palette.resize(std::min<std::size_t>(palette.size(), std::size_t{1} << depth));
    // The whole colour table is written, with black for missing entries, so `info` needs room for
    // 2, 16 or 256 colours after the header.
    for (std::size_t i = 0; i < (std::size_t{1} << depth); ++i) {
      const PALETTEENTRY entry = i < palette.size() ? palette[i] : PALETTEENTRY{};
      info->bmiColors[i] = {entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
  }
  // Kept between calls, so reading an image in several blocks with one palette builds the table
  // once.
  static platform::NearestColour nearest;
  const auto* table = depth <= 8 && !palette.empty() ? &nearest.For(palette) : nullptr;

  auto* out = static_cast<BYTE*>(bits);
  for (int i = 0; i < rows; ++i) {
    const int dibRow = static_cast<int>(start) + i;
    // For a bottom-up image of 480 rows, image row 0 is bitmap row 479.
    const int bitmapRow = bottomUp ? bitmap->height - 1 - dibRow : dibRow;
    const std::uint32_t* pixels = bitmap->pixels.data() + static_cast<std::ptrdiff_t>(bitmapRow) * bitmap->width;
    // Counted from the block's own first row, so `bits` receives row `start` at its beginning.
    BYTE* row = out + static_cast<std::size_t>(i) * stride;
    // Clears the padding and gives WriteIndexedRow the zeroed bytes it ORs into.
    std::memset(row, 0, stride);
    if (depth == 24) {
      platform::WriteBgrRow(pixels, bitmap->width, row);
    } else if (depth == 32) {
      for (int x = 0; x < bitmap->width; ++x) {
        const std::uint32_t pixel = pixels[x] & 0xFFFFFF;
        std::memcpy(row + 4 * x, &pixel, 4);
      }
    } else if (table) {
      platform::WriteIndexedRow(pixels, bitmap->width, depth, *table, row);
    }
  }
  return rows;
}
