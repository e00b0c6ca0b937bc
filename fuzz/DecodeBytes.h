// Runs a texture decoder on arbitrary bytes, from memory, as the texture's
// loader runs it on a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texture/ImageDecoders.h"

template <class Header>
void DecodeBytes(const std::uint8_t* data, std::size_t size,
                 decoding::Decoded (*decode)(decoding::ByteSource&, Header&, ByteArray&)) {
  decoding::MemorySource file({data, size});
  Header header;
  ByteArray pixels;
  static_cast<void>(decode(file, header, pixels));
}
