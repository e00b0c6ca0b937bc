/*
 * Copies rows of a bitmap into the caller's block at 1, 4, 8, 24 or 32 bits a pixel. GetDIBits
 * first checks the header against the bitmap; at 8 bits or fewer it then chooses a palette, writes
 * it to the colour table and has NearestColour make a lookup table of it. The rows come last,
 * converted from the bitmap's 32-bit pixels. The lookup table is kept from one call to the next.
 */
#include "platform/winapi/DIBConversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/winapi/DibStride.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/GdiObjects.h"

namespace platform {
namespace {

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
  // The cube comes first, so its colours sit at r * 36 + g * 6 + b, and the greys fill 216 to 255.
  std::vector<PALETTEENTRY> entries;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        entries.push_back({static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
  for (int i = 1; i <= 40; ++i) {
    // Dividing by 41 keeps the greys off black and white, which the cube has already: they run
    // from 6 to 248.
    const auto grey = static_cast<BYTE>(i * 255 / 41);
    entries.push_back({grey, grey, grey, 0});
  }
  return entries;
}

// Index of the nearest palette entry for every colour of 5 bits a channel.
class NearestColour {
 public:
  // Rebuilds the table only when the palette's colours differ from the last ones, since a rebuild
  // measures 32768 colours against the whole palette. The reference returned is to the one table
  // kept here, so a later call with another palette changes what it shows.
  const std::array<BYTE, 32768>& For(const std::vector<PALETTEENTRY>& palette) {
    const bool same = palette.size() == palette_.size() &&
                      std::equal(palette.begin(), palette.end(), palette_.begin(), [](auto& a, auto& b) {
                        return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
                      });
    if (same) return table_;
    palette_ = palette;
    for (int colour = 0; colour < 32768; ++colour) {
      // Stretches 5 bits to the full range: 31 becomes 255 and 16 becomes 131.
      const int r = (colour >> 10) * 255 / 31, g = ((colour >> 5) & 31) * 255 / 31, b = (colour & 31) * 255 / 31;
      int best = 0, bestDistance = 1 << 30;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = r - palette[i].peRed, dg = g - palette[i].peGreen, db = b - palette[i].peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equally near entries.
        if (distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
      }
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
    const std::uint32_t p0 = pixels[x] & 0xFFFFFF, p1 = pixels[x + 1] & 0xFFFFFF;
    const std::uint32_t p2 = pixels[x + 2] & 0xFFFFFF, p3 = pixels[x + 3] & 0xFFFFFF;
    // On a little-endian machine the words lie in memory as B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3.
    // Without the masks above, the top byte of p0 would spill into B1.
    const std::uint32_t w0 = p0 | p1 << 24, w1 = p1 >> 8 | p2 << 16, w2 = p2 >> 16 | p3 << 8;
    std::memcpy(row, &w0, 4);
    std::memcpy(row + 4, &w1, 4);
    std::memcpy(row + 8, &w2, 4);
  }
  for (; x < width; ++x, row += 3) {
    row[0] = static_cast<BYTE>(pixels[x]);
    row[1] = static_cast<BYTE>(pixels[x] >> 8);
    row[2] = static_cast<BYTE>(pixels[x] >> 16);
  }
}

// At 4 bits and 1 bit the indices are ORed into the row, so it must be zeroed beforehand.
void WriteIndexedRow(const std::uint32_t* pixels, int width, int bits, const std::array<BYTE, 32768>& nearest,
                     BYTE* row) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = pixels[x];
    // Keeps the top 5 bits of each channel: 0xFF8000 gives 31, 16 and 0, so entry 31 * 1024 + 16 *
    // 32 = 32256.
    const BYTE index = nearest[(p >> 9 & 0x7C00) | (p >> 6 & 0x3E0) | (p >> 3 & 0x1F)];
    if (bits == 8) {
      row[x] = index;
    } else if (bits == 4) {
      row[x / 2] = static_cast<BYTE>(row[x / 2] | (x % 2 ? index : index << 4));
    } else {
      if (index) row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
}

}  // namespace
}  // namespace platform

using platform::Bitmap;
using platform::LiveBitmap;

int GetDIBits(HDC dc, HBITMAP bitmapHandle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  platform::DeviceContext* context = platform::LiveDC(dc);
  const Bitmap* bitmap = LiveBitmap(bitmapHandle);
  if (!context || !bitmap || !bits || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& header = info->bmiHeader;
  const int depth = header.biBitCount;
  const bool bottomUp = header.biHeight > 0;
  // The header must describe this bitmap: the caller sized the blocks by it.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB || header.biWidth != bitmap->width ||
      (bottomUp ? header.biHeight : -static_cast<std::int64_t>(header.biHeight)) != bitmap->height ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) ||
      start >= static_cast<UINT>(bitmap->height))
    return 0;
  const int rows = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(bitmap->height) - start));
  const std::size_t stride = *platform::DibStride(static_cast<std::uint32_t>(bitmap->width), depth);

  std::vector<PALETTEENTRY> palette;
  if (depth <= 8) {
    const auto* selected = static_cast<const platform::Palette*>(platform::LiveObject(context->palette, OBJ_PAL));
    palette = !selected || selected->stock ? platform::ReferencePalette(depth) : selected->entries;
    palette.resize(std::min<std::size_t>(palette.size(), std::size_t{1} << depth));
    // The caller's info needs room for all 2, 16 or 256 entries behind the header; those past the
    // palette's end become black.
    for (std::size_t i = 0; i < (std::size_t{1} << depth); ++i) {
      const PALETTEENTRY entry = i < palette.size() ? palette[i] : PALETTEENTRY{};
      info->bmiColors[i] = {entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
  }
  static platform::NearestColour nearest;
  // Null at 24 and 32 bits, and for an empty palette, whose rows then stay zero.
  const auto* table = depth <= 8 && !palette.empty() ? &nearest.For(palette) : nullptr;

  auto* out = static_cast<BYTE*>(bits);
  for (int i = 0; i < rows; ++i) {
    const int dibRow = static_cast<int>(start) + i;
    // With height 4 and start 1, bottom row first, the first row written is bitmap row 2.
    const int bitmapRow = bottomUp ? bitmap->height - 1 - dibRow : dibRow;
    const std::uint32_t* pixels = bitmap->pixels.data() + static_cast<std::ptrdiff_t>(bitmapRow) * bitmap->width;
    BYTE* row = out + static_cast<std::size_t>(i) * stride;
    // Clears the padding and gives WriteIndexedRow the zeros it needs.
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
