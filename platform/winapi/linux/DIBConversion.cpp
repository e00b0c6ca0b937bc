#include "platform/winapi/DIBConversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/winapi/DibStride.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/linux/GdiObjects.h"

namespace platform {
namespace {

// The colour table of a device-independent image of `bits` bits when the
// device context has its default palette, as the platform's GetDIBits gives
// it: black and white; the first seven and last seven colours of the
// default palette with its two greys between them, darker first; the 20
// colours of the default palette, split in two halves around the entries 10
// to 245 of an 8 x 8 x 4 colour cube (red in the low bits, then green, then
// blue).
std::vector<PALETTEENTRY> ReferencePalette(int bits) {
  if (bits == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const auto& system = static_cast<const Palette*>(DefaultPalette())->entries;
  if (bits == 4) {
    std::vector<PALETTEENTRY> entries(system.begin(), system.begin() + 7);
    entries.push_back(system[12]);  // 808080
    entries.push_back(system[7]);   // C0C0C0
    entries.insert(entries.end(), system.end() - 7, system.end());
    return entries;
  }
  std::vector<PALETTEENTRY> entries(system.begin(), system.begin() + 10);
  for (int i = 10; i < 246; ++i)
    entries.push_back({static_cast<BYTE>((i & 7) * 32), static_cast<BYTE>((i >> 3 & 7) * 32),
                       static_cast<BYTE>((i >> 6 & 3) * 64), 0});
  entries.insert(entries.end(), system.end() - 10, system.end());
  return entries;
}

// The palette entry nearest to a colour (0x00RRGGBB), the first of equals.
BYTE Nearest(const std::vector<PALETTEENTRY>& palette, std::uint32_t colour) {
  const int r = static_cast<int>(colour >> 16 & 0xFF), g = static_cast<int>(colour >> 8 & 0xFF),
            b = static_cast<int>(colour & 0xFF);
  std::size_t best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = r - palette[i].peRed, dg = g - palette[i].peGreen, db = b - palette[i].peBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<BYTE>(best);
}

// How the platform picks a pixel's entry, found by trying every colour: at 8
// bits the entry nearest to the middle of the colour's cell of 5 bits a
// channel (a table of 32768 cells); at 4 and 1 bits the one nearest to the
// colour itself (a search of at most 16 entries).
class NearestColour {
 public:
  void Use(const std::vector<PALETTEENTRY>& palette, int bits) {
    const bool same = bits == bits_ && palette.size() == palette_.size() &&
                      std::equal(palette.begin(), palette.end(), palette_.begin(), [](auto& a, auto& b) {
                        return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
                      });
    if (same) return;
    palette_ = palette;
    bits_ = bits;
    lastValid_ = false;
    if (bits != 8) return;
    for (std::uint32_t cell = 0; cell < 32768; ++cell)
      cells_[cell] = Nearest(palette, (cell >> 10) << 19 | (cell >> 5 & 31) << 11 | (cell & 31) << 3 | 0x040404);
  }

  BYTE operator()(std::uint32_t colour) {
    colour &= 0xFFFFFF;
    if (bits_ == 8) return cells_[(colour >> 9 & 0x7C00) | (colour >> 6 & 0x3E0) | (colour >> 3 & 0x1F)];
    // Runs of one colour (most of a rendered frame) search once.
    if (colour != lastColour_ || !lastValid_) {
      lastColour_ = colour;
      lastIndex_ = Nearest(palette_, colour);
      lastValid_ = true;
    }
    return lastIndex_;
  }

 private:
  std::vector<PALETTEENTRY> palette_;
  int bits_ = 0;
  std::array<BYTE, 32768> cells_{};
  std::uint32_t lastColour_ = 0;
  BYTE lastIndex_ = 0;
  bool lastValid_ = false;
};

// B, G, R bytes of each pixel; four pixels go as three 32-bit words.
void WriteBgrRow(const std::uint32_t* pixels, int width, BYTE* row) {
  int x = 0;
  for (; x + 4 <= width; x += 4, row += 12) {
    const std::uint32_t p0 = pixels[x] & 0xFFFFFF, p1 = pixels[x + 1] & 0xFFFFFF;
    const std::uint32_t p2 = pixels[x + 2] & 0xFFFFFF, p3 = pixels[x + 3] & 0xFFFFFF;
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

// Palette indices, packed most significant first; every byte of the row is
// written, the padding with zeros.
void WriteIndexedRow(const std::uint32_t* pixels, int width, int bits, std::size_t stride, NearestColour& nearest,
                     BYTE* row) {
  const int perByte = 8 / bits;
  std::size_t done = 0;
  for (int x = 0; x < width; ++done) {
    unsigned byte = 0;
    for (int i = 0; i < perByte; ++i, ++x) byte = byte << bits | (x < width ? nearest(pixels[x]) : 0u);
    row[done] = static_cast<BYTE>(byte);
  }
  std::memset(row + done, 0, stride - done);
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
  // The colour table it fills is whole: the platform says so with no count.
  header.biClrUsed = 0;

  std::vector<PALETTEENTRY> palette;
  if (depth <= 8) {
    const auto* selected = static_cast<const platform::Palette*>(platform::LiveObject(context->palette, OBJ_PAL));
    palette = !selected || selected->stock ? platform::ReferencePalette(depth) : selected->entries;
    palette.resize(std::min<std::size_t>(palette.size(), std::size_t{1} << depth));
    for (std::size_t i = 0; i < (std::size_t{1} << depth); ++i) {
      const PALETTEENTRY entry = i < palette.size() ? palette[i] : PALETTEENTRY{};
      info->bmiColors[i] = {entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
  }
  static platform::NearestColour nearest;
  const bool indexed = depth <= 8 && !palette.empty();
  if (indexed) nearest.Use(palette, depth);

  auto* out = static_cast<BYTE*>(bits);
  for (int i = 0; i < rows; ++i) {
    const int dibRow = static_cast<int>(start) + i;
    const int bitmapRow = bottomUp ? bitmap->height - 1 - dibRow : dibRow;
    const std::uint32_t* pixels = bitmap->Row(bitmapRow);
    BYTE* row = out + static_cast<std::size_t>(i) * stride;
    // Each row's bytes are written once: its pixels, then zeros to its end.
    if (depth == 24) {
      platform::WriteBgrRow(pixels, bitmap->width, row);
      std::memset(row + 3 * static_cast<std::size_t>(bitmap->width), 0,
                  stride - 3 * static_cast<std::size_t>(bitmap->width));
    } else if (depth == 32) {
      for (int x = 0; x < bitmap->width; ++x) {
        const std::uint32_t pixel = pixels[x] & 0xFFFFFF;
        std::memcpy(row + 4 * x, &pixel, 4);
      }
    } else if (indexed) {
      platform::WriteIndexedRow(pixels, bitmap->width, depth, stride, nearest, row);
    } else {
      std::memset(row, 0, stride);
    }
  }
  return rows;
}
