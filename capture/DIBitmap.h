// Device-independent pixel data from a bitmap: a BITMAPINFOHEADER (with a
// colour table at 8 bits or less) and rows bottom row first, padded to 4
// bytes. The depth is chosen by a colour count.
#pragma once

#include <cstdint>

#include "platform/winapi/Types.h"

// Fills every field of the header for the bitmap and colour count (0: the
// bitmap's own depth; 2, 16, 256, 65536 or 16777216 colours).
void BuildDIBHeader(HBITMAP bitmap, BITMAPINFOHEADER& header, std::int32_t colourCount);

// The sizes of the header block and of the pixel block for that header.
void GetDIBBufferSizes(HBITMAP bitmap, std::int32_t& infoHeaderSize, std::uint32_t& imageSize,
                       std::int32_t colourCount);

// Fills the header block (header, then colour table) and the pixel block,
// which the caller sized with GetDIBBufferSizes. True when a row was copied.
[[nodiscard]] bool FetchDIB(HBITMAP bitmap, HPALETTE palette, void* bitmapInfo, void* bits, std::int32_t colourCount);
