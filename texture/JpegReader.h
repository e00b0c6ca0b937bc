// JPEG decoding with libjpeg, straight into bottom-row-first R, G, B, 255 rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "texture/ByteArray.h"

class JpegReader {
 public:
  explicit JpegReader(std::vector<std::uint8_t> bytes);
  ~JpegReader();
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Parses the header; false when it cannot, when the picture has more than
  // `maxPixels` pixels, or when the file is too short to hold the picture
  // its header claims (a Huffman-coded picture spends at least a bit on
  // every block). An empty file has nothing to parse and passes.
  bool ReadHeader(std::uint64_t maxPixels);
  std::uint32_t Width() const;
  std::uint32_t Height() const;
  // Decodes the whole picture at full size; raises Exception("JPEG error #N")
  // on a fatal libjpeg error, leaving `rgba` as it was. Warnings are ignored.
  void DecodeTo(ByteArray& rgba);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
