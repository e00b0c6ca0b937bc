// One OpenGL 2D texture made from an image file: TGA, BMP, WAL (with its
// palette file) or JPEG, chosen by the file's extension.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Object.h"
#include "texture/ByteArray.h"

struct TTextureImage {
  ByteArray Data;  // rows as handed to OpenGL, row 0 first
  std::uint32_t BitsPerPixel = 0;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t TextureID = 0;
};

class TTexture : public TObject {
 public:
  TTexture() = default;
  // Deletes the texture name and releases the pixels.
  ~TTexture() override;
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;

  virtual void Bind();
  virtual void Unbind();
  void DisableBlend();

  // Each loader reads the file, fills the image and uploads it. How each fails:
  // False when the file is missing or is not an uncompressed true-colour
  // image of 24 or 32 bits, or holds fewer pixels than its header claims;
  // never raises.
  bool LoadTGA(const std::string& fileName);
  // False when the file cannot be opened or is not a bottom-up, uncompressed
  // bitmap of 24 bits a pixel with the 40-byte header, or its pixels are cut
  // short; never raises.
  bool LoadBMP(const std::string& fileName);
  // False when either file is missing or the sizes are negative or too large;
  // raises EInOutError when a file cannot be opened or is shorter than the
  // sizes claim (before anything is allocated).
  bool LoadWAL(const std::string& fileName, const std::string& paletteName);
  // Shows the "BMP Unit" message box and returns False when the file cannot
  // be read, its header is not a picture libjpeg can decode within
  // kMaxJpegPixels, or (without mipmaps) a side exceeds the largest texture
  // of the current GL context; raises Exception("JPEG error #N") when libjpeg fails
  // while decoding.
  bool LoadJPG(const std::string& fileName);
  // Picks the loader by the file's extension; false for any other.
  bool LoadFromFile(const std::string& fileName);

  TTextureImage Image;
  bool Mipmaps = false;

  // Largest JPEG the loader decodes: 16384 x 16384 pixels (1 GiB of pixels).
  static constexpr std::uint64_t kMaxJpegPixels = 16384ull * 16384ull;

 private:
  // Whether the upload can take a picture of this size: without mipmaps,
  // neither side may exceed the current GL context's largest texture.
  bool FitsTheContext(std::uint32_t width, std::uint32_t height) const;
  void Upload(unsigned internalFormat, unsigned pixelFormat, bool rowsPadded);
};

// The extension of a file name: from its last '.' when no path delimiter
// ('\', '/' or ':') comes after it, upper-cased; empty otherwise.
std::string UpperExtension(const std::string& fileName);
// "palette.pal" in the directory of the file name.
std::string PaletteBeside(const std::string& fileName);
