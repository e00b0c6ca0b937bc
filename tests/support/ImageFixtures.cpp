/*
 * Builds image files in memory: TGA, BMP, WAL and palettes byte by byte, JPEG through libjpeg. The
 * byte-wise builders write header fields as given and do not compare them with the pixels, so a
 * test can also make files that contradict themselves. WithFrameSize does the same to a finished
 * JPEG, and WriteFile puts any of the results on disk.
 */
#include "tests/support/ImageFixtures.h"

#include <cstdio>
#include <fstream>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace testing_support {
namespace {

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

Bytes TgaFile(const TgaHeader& h, const Bytes& pixels) {
  // The five zeros are the colour map's start, length and entry size; with the fields below the
  // header comes to 18 bytes.
  Bytes b = {h.idLength, h.colourMapType, h.imageType, 0, 0, 0, 0, 0};
  Put16(b, h.xOrigin);
  Put16(b, h.yOrigin);
  Put16(b, h.width);
  Put16(b, h.height);
  b.push_back(h.depth);
  b.push_back(h.descriptor);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes BmpFile(const BmpHeader& h, const Bytes& pixels) {
  Bytes b;
  b.push_back(h.signature ? 'B' : 'X');
  b.push_back(h.signature ? 'M' : 'Y');
  // 54 is the 14-byte file header plus the 40-byte info header, and table entries take four bytes:
  // 256 colours put the pixels at 54 + 1024 = 1078. A different headerSize does not change this
  // sum.
  Put32(b, static_cast<std::uint32_t>(54 + 4 * h.coloursUsed + pixels.size()));
  Put32(b, 0);
  Put32(b, 54 + 4 * h.coloursUsed);
  Put32(b, static_cast<std::uint32_t>(h.headerSize));
  Put32(b, static_cast<std::uint32_t>(h.width));
  Put32(b, static_cast<std::uint32_t>(h.height));
  Put16(b, 1);
  Put16(b, h.bitCount);
  Put32(b, static_cast<std::uint32_t>(h.compression));
  Put32(b, h.sizeImage);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, h.coloursUsed);
  Put32(b, 0);
  // The table stops at 1024 entries, so a huge coloursUsed can be declared without a huge file;
  // the header keeps the full number.
  for (std::uint32_t i = 0; i < h.coloursUsed && i < 1024; ++i) Put32(b, 0x00AABBCC);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes WalFile(std::int32_t width, std::int32_t height, const Bytes& indices, std::uint32_t firstMipOffset) {
  Bytes b(32, 0);
  std::snprintf(reinterpret_cast<char*>(b.data()), 32, "textures/test");
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put32(b, firstMipOffset);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  // 56 bytes are written by now, and zeros fill the header up to 100.
  b.resize(100, 0);
  b.insert(b.end(), indices.begin(), indices.end());
  return b;
}

Bytes PaletteFile(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) {
    // Bytes 30, 31 and 32 belong to entry 10 and become 10, 245 and 5. Past 768 bytes the entries
    // start again at 0.
    const std::size_t entry = (i / 3) % 256;
    b[i] = static_cast<std::uint8_t>(i % 3 == 0 ? entry : i % 3 == 1 ? 255 - entry : entry / 2);
  }
  return b;
}

Bytes JpegFile(int width, int height, const Bytes& pixels, const JpegOptions& options) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one with malloc and enlarges it as needed; the caller
  // has to free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = options.grayscale ? 1 : options.cmyk ? 4 : 3;
  info.in_color_space = options.grayscale ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the options follow, because this
  // call would reset them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options.quality, TRUE);
  // By default libjpeg halves the chroma resolution both ways; factors of 1 keep a sample for
  // every pixel.
  if (options.fullChroma)
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (options.progressive) jpeg_simple_progression(&info);
  info.arith_code = options.arithmetic;
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(info.input_components);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but the compressor only reads the row. Each write advances
    // next_scanline, which ends the loop.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // Copied only after jpeg_finish_compress, which flushes the last bytes and sets the final buffer
  // and size.
  Bytes file(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return file;
}

Bytes WithFrameSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  // Any start-of-frame marker: 0xC0 to 0xCF but for the table markers C4, C8 and CC.
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] & 0xF0) == 0xC0 && jpeg[i + 1] != 0xC4 && jpeg[i + 1] != 0xC8 &&
        jpeg[i + 1] != 0xCC) {
      // After the two marker bytes come a two-byte length and one byte of precision, so the height
      // is at offset 5 and the width at 7, high byte first. Only the first frame header is
      // changed.
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  return jpeg;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
