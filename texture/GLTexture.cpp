/*
 * Turns image files into OpenGL textures. The extension picks a loader, which has the file decoded
 * into bytes, records the dimensions and hands over to one shared upload step that replaces the
 * previous texture. Uploading needs a current GL context and reads everything from the Image
 * member, so size and pixels must be in place before it runs. The loaders differ in how they
 * report failure: a plain false, an exception or a message box.
 */
#include "texture/GLTexture.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "glbinding/GLuTable.h"
#include "glbinding/OpenGLTable.h"
#include "platform/base/FileInput.h"
#include "platform/base/SysUtils.h"
#include "platform/winapi/GLContext.h"
#include "platform/winapi/MessageBox.h"
#include "texture/ImageDecoders.h"
#include "texture/JpegReader.h"

using namespace gl;
using namespace decoding;

namespace {

// A file the loader opened, as the decoders read it.
class FileSource final : public ByteSource {
 public:
  // Keeps only a reference, so the file must outlive the source; the loaders declare the file
  // first for that reason.
  explicit FileSource(platform::InputFile& file) : file_(file) {}
  bool ReadExact(void* into, std::size_t size) override { return file_.ReadExact(into, size); }
  bool Skip(std::uint64_t size) override { return file_.Skip(size); }
  std::uint64_t Remaining() const override { return file_.Remaining(); }

 private:
  platform::InputFile& file_;
};

}  // namespace

// An object that never loaded anything holds name 0, which glDeleteTextures ignores.
TTexture::~TTexture() { glDeleteTextures(1, &Image.TextureID); }

void TTexture::Bind() { glBindTexture(GL_TEXTURE_2D, Image.TextureID); }

void TTexture::Unbind() { glBindTexture(GL_TEXTURE_2D, 0); }

void TTexture::DisableBlend() { glDisable(GL_BLEND); }

// Leaves the new texture bound to GL_TEXTURE_2D. The caller states through rowsPadded whether the
// rows already match OpenGL's default four-byte row alignment.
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
  // Pixel store state belongs to the context, not the texture, so the default goes back for later
  // uploads that count on padded rows.
  if (byteRows) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

bool TTexture::LoadTGA(const std::string& fileName) {
  if (!platform::FileExists(fileName)) return false;
  GLenum format = GL_RGB;
  try {
    platform::InputFile file(fileName);
    if (!file.Opened()) return false;
    FileSource source(file);
    TgaHeader header;
    // Decodes straight into Image.Data, so the array's earlier contents can be gone even when the
    // load fails.
    const Decoded decoded = DecodeTga(source, header, Image.Data);
    if (decoded == Decoded::kNoHeader) return false;
    Image.Width = header.width;
    Image.Height = header.height;
    if (decoded == Decoded::kUnsupported) return false;
    Image.BitsPerPixel = header.bitsPerPixel;
    // Drops whatever the array holds, including pixels of an earlier load, when the file ends too
    // soon.
    if (decoded == Decoded::kShort) Image.Data.Clear();
    if (decoded != Decoded::kDecoded) return false;
    format = header.bitsPerPixel == 32 ? GL_RGBA : GL_RGB;
  } catch (const std::exception&) {
    return false;
  }
  // Reached only after a full decode, and outside the try block, which covers just reading and
  // decoding.
  Upload(format, format, false);
  return true;
}

bool TTexture::LoadBMP(const std::string& fileName) {
  platform::InputFile file(fileName);
  if (!file.Opened()) return false;
  FileSource source(file);
  BmpHeader header;
  // A local array keeps Image and the existing texture unchanged until the whole file has decoded.
  ByteArray pixels;
  if (DecodeBmp(source, header, pixels) != Decoded::kDecoded) return false;
  Image.Width = header.width;
  Image.Height = header.height;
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
  FileSource imageSource(image), paletteSource(palette);
  WalHeader header;
  const Decoded decoded = DecodeWal(imageSource, paletteSource, header, Image.Data);
  // Every other result means the header was read, so the sizes are recorded even when the load
  // then fails.
  if (decoded != Decoded::kNoHeader) {
    Image.Width = static_cast<std::uint32_t>(header.width);
    Image.Height = static_cast<std::uint32_t>(header.height);
  }
  // A file that ends before what its header asks for fails as its read would.
  if (decoded == Decoded::kNoHeader || decoded == Decoded::kShort) throw EInOutError("Read beyond end of file");
  if (decoded != Decoded::kDecoded) return false;
  Upload(GL_RGB, GL_RGB, false);
  return true;
}

namespace {

// The file's bytes, or nothing when it cannot be read or held in memory.
std::optional<JpegReader> ReadJpeg(const std::string& fileName) {
  try {
    platform::InputFile file(fileName);
    // A file larger than the address space (a 32-bit build's) cannot be held.
    if (!file.Opened() || file.Remaining() > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Remaining()));
    if (!file.ReadExact(bytes.data(), bytes.size())) return std::nullopt;
    // The bytes are moved into a reader built inside the optional, so the compressed file is not
    // copied.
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
  // The limit is cached per context handle; switching back and forth between two contexts asks
  // again at each switch.
  if (current != askedOf) {
    // Cleared first because a failing glGetIntegerv writes nothing; the previous context's limit
    // would otherwise be kept for this one.
    largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    askedOf = current;
  }
  return largest;
}

}  // namespace

bool TTexture::FitsTheContext(std::uint32_t width, std::uint32_t height) const {
  if (Mipmaps) return true;  // GLU scales the picture down to what the context takes
  // Zero stands for an unknown limit and lets any size through. Negative answers are raised to
  // zero first, as the unsigned cast would turn them into huge limits.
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
    // Only running out of memory becomes the message box; other exceptions pass to the caller,
    // with Image still untouched.
    jpeg->DecodeTo(pixels);
  } catch (const std::bad_alloc&) {
    return JpegFailed(fileName);
  }
  Image.Width = jpeg->Width();
  Image.Height = jpeg->Height();
  Image.Data = std::move(pixels);
  // The decoded pixels are passed as four bytes each, while the texture is asked to store only
  // RGB.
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
  // Searches backwards for whichever comes first, a dot or a delimiter. In "a.b/c" that is the
  // slash, so the dot in the directory name does not count as an extension.
  const auto last = std::find_if(fileName.rbegin(), fileName.rend(), [](char c) { return c == '.' || IsDelimiter(c); });
  if (last == fileName.rend() || *last != '.') return {};
  // base() points one past the character found, so stepping back one keeps the dot: "wall.jpg"
  // yields ".JPG", the form LoadFromFile compares with.
  std::string extension(last.base() - 1, fileName.end());
  for (char& c : extension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return extension;
}

std::string PaletteBeside(const std::string& fileName) {
  const auto last = std::find_if(fileName.rbegin(), fileName.rend(), IsDelimiter);
  // base() lies just after the last delimiter, so "maps/wall.wal" gives "maps/palette.pal".
  // Without a delimiter it equals begin(), leaving the bare "palette.pal".
  return std::string(fileName.begin(), last.base()) + "palette.pal";
}
