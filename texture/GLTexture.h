// One OpenGL 2D texture made from an image file: TGA, BMP, WAL (with its
// palette file) or JPEG, chosen by the file's extension.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Forms.h"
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

  // Each loader reads the file, fills the image and uploads it; see the
  // loader for how it fails.
  bool LoadTGA(const std::string& fileName);
  bool LoadBMP(const std::string& fileName);
  bool LoadWAL(const std::string& fileName, const std::string& paletteName);
  bool LoadJPG(const std::string& fileName);
  // Picks the loader by the file's extension; false for any other.
  bool LoadFromFile(const std::string& fileName);

  TTextureImage Image;
  bool Mipmaps = false;

  // Largest JPEG the loader decodes: 16384 x 16384 pixels (1 GiB of pixels).
  static constexpr std::uint64_t kMaxJpegPixels = 16384ull * 16384ull;

 private:
  void Upload(unsigned internalFormat, unsigned pixelFormat, bool rowsPadded);
};

// The extension of a file name: from its last '.' when no path delimiter
// ('\', '/' or ':') comes after it, upper-cased; empty otherwise.
std::string UpperExtension(const std::string& fileName);
// "palette.pal" in the directory of the file name.
std::string PaletteBeside(const std::string& fileName);
