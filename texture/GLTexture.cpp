#include "texture/GLTexture.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "glbinding/GL.h"
#include "glbinding/GLu.h"
#include "platform/base/CheckedSize.h"
#include "platform/base/FileInput.h"
#include "platform/winapi/GLContext.h"
#include "platform/winapi/MessageBox.h"
#include "platform/base/SysUtils.h"
#include "texture/JpegReader.h"

using namespace gl;
using platform::CheckedSize32;

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The rows of a 24-bit bitmap: each padded to 4 bytes; what the exchange and
// the upload read (the last row without its filler); and width x height x 3.
struct BmpRows {
  std::uint32_t stride, needed, whole;
};

std::optional<BmpRows> BmpRowsOf(std::uint32_t width, std::uint32_t height) {
  const std::optional<std::uint32_t> rowBytes = CheckedSize32(width, 3);
  if (!rowBytes) return std::nullopt;
  const std::optional<std::uint32_t> stride = CheckedSize32((*rowBytes + 3ull) / 4, 4);
  const std::optional<std::uint32_t> whole = CheckedSize32(width, height, 3);
  if (!stride || !whole) return std::nullopt;
  if (width == 0 || height == 0) return BmpRows{*stride, 0, *whole};
  const std::optional<std::uint32_t> before = CheckedSize32(height - 1, *stride);
  if (!before || *before > UINT32_MAX - *rowBytes) return std::nullopt;
  return BmpRows{*stride, *before + *rowBytes, *whole};
}

// Sizes the array; false when the memory cannot hold it.
bool TryResize(ByteArray& array, std::size_t size) {
  try {
    array.Resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Exchanges the first and third byte of `pixels` pixels of `bytes` bytes each.
void SwapRedBlue(std::uint8_t* data, std::size_t pixels, std::size_t bytes) {
  for (std::size_t i = 0; i < pixels * bytes; i += bytes) std::swap(data[i], data[i + 2]);
}

}  // namespace

TTexture::~TTexture() { glDeleteTextures(1, &Image.TextureID); }

void TTexture::Bind() { glBindTexture(GL_TEXTURE_2D, Image.TextureID); }

void TTexture::Unbind() { glBindTexture(GL_TEXTURE_2D, 0); }

void TTexture::DisableBlend() { glDisable(GL_BLEND); }

void TTexture::Upload(unsigned internalFormat, unsigned pixelFormat, bool rowsPadded) {
  // A texture loaded before gives its name back first.
  if (Image.TextureID != 0) glDeleteTextures(1, &Image.TextureID);
  glGenTextures(1, &Image.TextureID);
  glBindTexture(GL_TEXTURE_2D, Image.TextureID);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
  // Rows without filler are unpacked byte-aligned when their length needs it.
  const bool byteRows = !rowsPadded && Image.Height > 1 && (Image.Width * (pixelFormat == GL_RGBA ? 4u : 3u)) % 4 != 0;
  if (byteRows) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const auto width = static_cast<GLsizei>(Image.Width), height = static_cast<GLsizei>(Image.Height);
  if (!Mipmaps)
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, pixelFormat, GL_UNSIGNED_BYTE,
                 Image.Data.data());
  else
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, pixelFormat, GL_UNSIGNED_BYTE, Image.Data.data());
  if (byteRows) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

bool TTexture::LoadTGA(const std::string& fileName) {
  if (!platform::FileExists(fileName)) return false;
  GLenum format = GL_RGB;
  try {
    platform::InputFile file(fileName);
    if (!file.Opened()) return false;
    static constexpr std::uint8_t kSignature[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::uint8_t header[18];
    if (!file.ReadExact(header, sizeof header) || !std::equal(header, header + 12, kSignature)) return false;
    Image.Width = U16(header + 12);
    Image.Height = U16(header + 14);
    if (Image.Width == 0 || Image.Height == 0) return false;
    const std::uint8_t depth = header[16];
    if (depth != 24 && depth != 32) return false;
    Image.BitsPerPixel = depth;
    const std::uint32_t bytes = depth / 8u;
    // Never more than the file holds: a header alone cannot make the loader allocate.
    const std::optional<std::uint32_t> size = CheckedSize32(bytes, Image.Width, Image.Height);
    if (!size || file.Remaining() < *size) {
      Image.Data.Clear();
      return false;
    }
    Image.Data.Resize(*size);
    if (!file.ReadExact(Image.Data.data(), *size)) {
      Image.Data.Clear();
      return false;
    }
    SwapRedBlue(Image.Data.data(), *size / bytes, bytes);
    format = depth == 32 ? GL_RGBA : GL_RGB;
  } catch (const std::exception&) {
    return false;
  }
  Upload(format, format, false);
  return true;
}

bool TTexture::LoadBMP(const std::string& fileName) {
  platform::InputFile file(fileName);
  if (!file.Opened()) return false;
  // The file header is not used; the info header is read whole or not at all.
  std::uint8_t headers[54];
  if (!file.ReadExact(headers, sizeof headers)) return false;
  const std::uint8_t* info = headers + 14;
  const std::int32_t headerSize = I32(info), width = I32(info + 4), height = I32(info + 8);
  const std::uint16_t bitCount = U16(info + 14);
  const std::int32_t compression = I32(info + 16);
  const auto sizeImage = static_cast<std::uint32_t>(I32(info + 20));
  const auto coloursUsed = static_cast<std::uint32_t>(I32(info + 32));
  // Only bottom-up, uncompressed bitmaps of 24 bits a pixel with the 40-byte header.
  if (headerSize != 40 || bitCount != 24 || compression != 0 || width < 0 || height < 0) return false;
  if (!file.Skip(4ull * coloursUsed)) return false;

  const std::optional<BmpRows> rows = BmpRowsOf(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  if (!rows) return false;
  const std::uint32_t size = sizeImage != 0 ? sizeImage : rows->whole;
  if (size < rows->needed || file.Remaining() < size) return false;
  ByteArray pixels;
  if (!TryResize(pixels, size) || !file.ReadExact(pixels.data(), size)) return false;
  // Each row's pixels are exchanged; the filler after them is stepped over.
  // An empty picture has nothing to exchange, however many rows it claims.
  if (rows->needed != 0)
    for (std::uint64_t row = 0; row < static_cast<std::uint64_t>(height); ++row)
      SwapRedBlue(pixels.data() + row * rows->stride, static_cast<std::size_t>(width), 3);
  Image.Width = static_cast<std::uint32_t>(width);
  Image.Height = static_cast<std::uint32_t>(height);
  Image.Data = std::move(pixels);
  Upload(GL_RGB, GL_RGB, true);
  return true;
}

bool TTexture::LoadWAL(const std::string& fileName, const std::string& paletteName) {
  if (!platform::FileExists(fileName) || !platform::FileExists(paletteName)) return false;
  platform::InputFile image(fileName);
  if (!image.Opened()) throw EInOutError(image.OpenError());
  platform::InputFile palette(paletteName);
  if (!palette.Opened()) throw EInOutError(palette.OpenError());
  std::uint8_t header[100];
  image.ReadOrRaise(header, sizeof header);
  const std::int32_t width = I32(header + 32), height = I32(header + 36);
  Image.Width = static_cast<std::uint32_t>(width);
  Image.Height = static_cast<std::uint32_t>(height);
  // Sizes that are negative or do not fit are refused; sizes the files cannot
  // fill fail as their reads would, before anything is allocated.
  const std::optional<std::uint32_t> rgbSize =
      width < 0 || height < 0 ? std::nullopt : CheckedSize32(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3);
  if (!rgbSize) return false;
  const std::uint32_t pixels = *rgbSize / 3;
  if (image.Remaining() < pixels || palette.Remaining() < 768) throw EInOutError("Read beyond end of file");
  ByteArray indices;
  if (!TryResize(indices, pixels) || !TryResize(Image.Data, *rgbSize)) return false;
  image.ReadOrRaise(indices.data(), pixels);
  std::uint8_t colours[768];
  palette.ReadOrRaise(colours, sizeof colours);
  std::uint8_t* out = Image.Data.data();
  for (std::uint32_t p = 0; p < pixels; ++p, out += 3) {
    const std::uint8_t* colour = colours + 3 * indices.data()[p];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
  }
  Upload(GL_RGB, GL_RGB, false);
  return true;
}

namespace {

// The file's bytes, or nothing when it cannot be read or held in memory.
std::optional<JpegReader> ReadJpeg(const std::string& fileName) {
  try {
    platform::InputFile file(fileName);
    if (!file.Opened()) return std::nullopt;
    std::vector<std::uint8_t> bytes(file.Remaining());
    if (!file.ReadExact(bytes.data(), bytes.size())) return std::nullopt;
    return std::optional<JpegReader>(std::in_place, std::move(bytes));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

bool JpegFailed(const std::string& fileName) {
  const std::string text = "Couldn't load JPG - \"" + fileName + "\"";
  MessageBoxA(nullptr, text.c_str(), "BMP Unit", MB_OK);
  return false;
}

// The largest texture side the current GL context takes, asked once of each
// context; 0 without a current context.
GLint LargestTextureOfTheCurrentContext() {
  static HGLRC askedOf = nullptr;
  static GLint largest = 0;
  const HGLRC current = wglGetCurrentContext();
  if (!current) return 0;
  if (current != askedOf) {
    largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    askedOf = current;
  }
  return largest;
}

}  // namespace

bool TTexture::FitsTheContext(std::uint32_t width, std::uint32_t height) const {
  if (Mipmaps) return true;  // GLU scales the picture down to what the context takes
  const auto largest = static_cast<std::uint32_t>(std::max(LargestTextureOfTheCurrentContext(), 0));
  return largest == 0 || (width <= largest && height <= largest);
}

bool TTexture::LoadJPG(const std::string& fileName) {
  std::optional<JpegReader> jpeg = ReadJpeg(fileName);
  // A picture the texture cannot take is refused before it costs its pixels.
  if (!jpeg || !jpeg->ReadHeader(kMaxJpegPixels) || !FitsTheContext(jpeg->Width(), jpeg->Height()))
    return JpegFailed(fileName);
  ByteArray pixels;
  try {
    jpeg->DecodeTo(pixels);
  } catch (const std::bad_alloc&) {
    return JpegFailed(fileName);
  }
  Image.Width = jpeg->Width();
  Image.Height = jpeg->Height();
  Image.Data = std::move(pixels);
  Upload(GL_RGB, GL_RGBA, true);
  return true;
}

bool TTexture::LoadFromFile(const std::string& fileName) {
  const std::string extension = UpperExtension(fileName);
  if (extension == ".JPG") return LoadJPG(fileName);
  if (extension == ".BMP") return LoadBMP(fileName);
  if (extension == ".TGA") return LoadTGA(fileName);
  if (extension == ".WAL") return LoadWAL(fileName, PaletteBeside(fileName));
  return false;
}

namespace {
bool IsDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }
}  // namespace

std::string UpperExtension(const std::string& fileName) {
  const auto last = std::find_if(fileName.rbegin(), fileName.rend(), [](char c) { return c == '.' || IsDelimiter(c); });
  if (last == fileName.rend() || *last != '.') return {};
  std::string extension(last.base() - 1, fileName.end());
  for (char& c : extension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return extension;
}

std::string PaletteBeside(const std::string& fileName) {
  const auto last = std::find_if(fileName.rbegin(), fileName.rend(), IsDelimiter);
  return std::string(fileName.begin(), last.base()) + "palette.pal";
}
