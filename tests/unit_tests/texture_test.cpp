// The texture object and its four loaders on small files the tests write:
// the worked examples, what each failure leaves behind, the upload's
// arguments, hostile files, and the choice of loader by extension.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/base/SysUtils.h"
#include "platform/winapi/MessageBox.h"
#include "tests/support/GLRecorder.h"
#include "tests/support/ImageFixtures.h"
#include "texture/GLTexture.h"
#include "texture/JpegReader.h"

namespace {

using namespace testing_support;

// Shared by GenerateNames and the fixture, whose constructor puts it back to 0. The first upload
// of a test therefore gets name 1, and tests write that 1, or this counter, into the calls they
// expect.
GLuint nextName = 0;
// Takes the place of glGenTextures: it logs the call and hands out 1, 2, 3 and so on. A deleted
// name is not given out again, so a reload can be told from a first load by its name.
void GenerateNames(GLsizei n, GLuint* names) {
  CallLog().push_back(Call("glGenTextures", n, ptr));
  for (GLsizei i = 0; i < n; ++i) names[i] = ++nextName;
}

// Copies the pixel bytes into a Bytes value so that tests compare length and content in one step.
// Empty data gives an empty result.
Bytes DataOf(const TTexture& texture) {
  return Bytes(texture.Image.Data.data(), texture.Image.Data.data() + texture.Image.Data.size());
}

// The upload's calls; rows without filler whose length is not a multiple of
// four are unpacked byte-aligned, and the alignment put back.
std::vector<std::string> UploadCalls(GLuint name, const std::string& image, bool byteRows = false) {
  // Tests compare this list with the whole call log, so an extra, lost or reordered call fails
  // them, not just a wrong argument.
  std::vector<std::string> calls = {Call("glGenTextures", 1, ptr), Call("glBindTexture", GL_TEXTURE_2D, name),
                                    Call("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
                                    Call("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)};
  // GL starts with an unpack alignment of 4 and would take a nine-byte row as twelve bytes,
  // shifting each later row and reading past the end of the buffer.
  if (byteRows) calls.push_back(Call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1));
  calls.push_back(image);
  // 4 is GL's initial value. Pixel store state is global, so an alignment left at 1 would reach
  // later uploads.
  if (byteRows) calls.push_back(Call("glPixelStorei", GL_UNPACK_ALIGNMENT, 4));
  return calls;
}

// The upload of an image of that size, format and row layout.
std::string TexImage(GLenum internalFormat, GLsizei width, GLsizei height, GLenum format) {
  // The internal format and the format of the data are separate arguments because they can differ:
  // a JPEG hands over RGBA bytes for an RGB texture.
  return Call("glTexImage2D", GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, ptr);
}

// Gives each test a folder on disk, a GL call log, names counted from 1 and a list of the message
// boxes shown. The state outside the object, such as the box handler, the name counter and the
// allocation mark, is set in the constructor so that tests do not depend on their order.
class TextureTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the recording exists before its glGenTextures is
  // replaced, and the folder's name is ready before the folder is made.
  TextureTest() {
    std::filesystem::create_directories(directory);
    gl::glGenTextures = &GenerateNames;
    nextName = 0;
    // No window opens: each box becomes one string, "caption|text|type", and the caller is told
    // that OK was pressed. The handler holds `this`, so it must not outlive the fixture.
    platform::SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      boxes.push_back(caption + "|" + text + "|" + std::to_string(type));
      return IDOK;
    });
    // The mark is static and would otherwise carry over the largest buffer of an earlier test,
    // breaking the upper bounds checked below.
    ByteArray::ResetLargestAllocation();
  }
  ~TextureTest() override {
    // Done in the destructor's body, while `boxes` still exists, so no later message can reach a
    // destroyed fixture.
    platform::SetMessageBoxHandler(nullptr);
    std::filesystem::remove_all(directory);
  }
  // Returns the path, so a call can stand as a loader's argument. Tests reuse names within loops,
  // so a second call with the same name has to replace the contents.
  std::string File(const std::string& name, const Bytes& bytes) {
    const std::string path = directory + "/" + name;
    WriteFile(path, bytes);
    return path;
  }

  GLRecording recording;
  // The process id keeps test processes that run side by side out of each other's folders. Tests
  // within one process use the same name in turn, each making the folder and removing it.
  const std::string directory = testing::TempDir() + "texture_test_" + std::to_string(getpid());
  std::vector<std::string> boxes;
};

// ---- TGA ----

TEST_F(TextureTest, TgaWorkedExamplesSwapRedAndBlueAndUploadByDepth) {
  // `byteRows` says whether the upload must be wrapped in the two alignment calls. It has no
  // default, so each case is meant to state it.
  struct Case {
    std::uint16_t width, height;
    std::uint8_t depth;
    Bytes pixels, expected;
    std::string upload;
    bool byteRows, mipmaps = false;
  };
  // With mipmaps GLU builds them, to three components whatever the depth.
  const auto mipmapped = [](GLsizei width, GLsizei height, GLenum format) {
    return Call("gluBuild2DMipmaps", GL_TEXTURE_2D, 3, width, height, format, GL_UNSIGNED_BYTE, ptr);
  };
  // Eighteen bytes are six pixels of 24 bits and serve as 3 x 2 and as 2 x 3. The swapped bytes
  // are the same for both; only the row length differs, nine or six, and neither is a multiple of
  // four.
  const Bytes rows{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const Bytes swapped{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16};
  // The 2 x 1 case has a row of six bytes yet expects no alignment calls: alignment only decides
  // where the next row starts, and there is none. Pixels of 32 bits make rows that are multiples
  // of four at any width, so those cases expect none either.
  const Case cases[] = {
      {2,
       1,
       24,
       {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
       {0x30, 0x20, 0x10, 0x60, 0x50, 0x40},
       TexImage(GL_RGB, 2, 1, GL_RGB),
       false},
      {1, 1, 32, {0x10, 0x20, 0x30, 0x80}, {0x30, 0x20, 0x10, 0x80}, TexImage(GL_RGBA, 1, 1, GL_RGBA), false},
      // Rows of nine bytes, packed one after the other.
      {3, 2, 24, rows, swapped, TexImage(GL_RGB, 3, 2, GL_RGB), true},
      {2, 3, 24, rows, swapped, TexImage(GL_RGB, 2, 3, GL_RGB), true},  // rows of six bytes
      {3, 2, 32, Bytes(24, 7), Bytes(24, 7), TexImage(GL_RGBA, 3, 2, GL_RGBA), false},
      {3, 2, 24, rows, swapped, mipmapped(3, 2, GL_RGB), true, true},
      {1, 1, 32, {0x10, 0x20, 0x30, 0x80}, {0x30, 0x20, 0x10, 0x80}, mipmapped(1, 1, GL_RGBA), false, true},
  };
  for (const Case& c : cases) {
    TTexture texture;
    texture.Mipmaps = c.mipmaps;
    // The texture of the previous round logs its glDeleteTextures when it is destroyed, so the log
    // is emptied before each load.
    CallLog().clear();
    ASSERT_TRUE(
        texture.LoadTGA(File("a.tga", TgaFile({.width = c.width, .height = c.height, .depth = c.depth}, c.pixels))));
    EXPECT_EQ(DataOf(texture), c.expected);
    EXPECT_EQ(texture.Image.BitsPerPixel, c.depth);
    EXPECT_EQ(texture.Image.Width, c.width);
    EXPECT_EQ(texture.Image.Height, c.height);
    // Each round makes a new texture and so a new name; `nextName` is the one handed out last.
    EXPECT_EQ(CallLog(), UploadCalls(nextName, c.upload, c.byteRows)) << c.width << "x" << c.height;
    // The upload may not read beyond the pixels. At an alignment of 4 the 3 x 2 picture of 24 bits
    // would take 12 + 9 = 21 bytes from a buffer of 18.
    EXPECT_LE(TexImageBytesRead(), texture.Image.Data.size()) << c.width << "x" << c.height;
  }
}

TEST_F(TextureTest, TgaOfAnotherKindIsRefusedSilently) {
  // Twelve bytes fill 2 x 2 pixels of 24 bits and are more than the 16-bit and 8-bit headers need,
  // so a refusal comes from the header field and not from missing pixels.
  const Bytes pixels(12, 0x33);
  const TgaHeader refused[] = {
      {.width = 2, .height = 2, .depth = 16},     {.width = 2, .height = 2, .depth = 8},
      {.imageType = 10, .width = 2, .height = 2}, {.colourMapType = 1, .imageType = 1, .width = 2, .height = 2},
      {.idLength = 1, .width = 2, .height = 2},   {.xOrigin = 1, .width = 2, .height = 2},
      {.yOrigin = 1, .width = 2, .height = 2}};
  for (const TgaHeader& header : refused) {
    // A new object for each header, so that the empty data and the zero name cannot be left from
    // an earlier round.
    TTexture texture;
    EXPECT_FALSE(texture.LoadTGA(File("b.tga", TgaFile(header, pixels))));
    EXPECT_TRUE(texture.Image.Data.empty());
    EXPECT_EQ(texture.Image.TextureID, 0u);
  }
  TTexture texture;
  EXPECT_FALSE(texture.LoadTGA(File("c.tga", TgaFile({.width = 0, .height = 7}, {}))));
  // A width of 0 is refused, yet both sizes are already stored by then: callers cannot take a set
  // Height as a sign of success.
  EXPECT_EQ(texture.Image.Width, 0u);
  EXPECT_EQ(texture.Image.Height, 7u);
  // One byte short of the pixels: the header's values stay, the data is empty.
  EXPECT_FALSE(texture.LoadTGA(File("d.tga", TgaFile({.width = 2, .height = 2, .depth = 24}, Bytes(11, 1)))));
  EXPECT_EQ(texture.Image.Width, 2u);
  EXPECT_EQ(texture.Image.BitsPerPixel, 24u);
  EXPECT_TRUE(texture.Image.Data.empty());
  // The log is not empty here, since the textures of the loop logged their deletion. Only the
  // making of a name would show an upload.
  EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), Call("glGenTextures", 1, ptr)), 0);  // nothing uploaded
}

TEST_F(TextureTest, HostileTgaIsRefusedBeforeAnythingIsAllocated) {
  TTexture texture;
  // 19 bytes that claim 65535 x 65535 pixels of 32 bits, and more than 32 bits of size.
  Bytes claim = TgaFile({.width = 65535, .height = 65535, .depth = 32}, {0});
  ASSERT_EQ(claim.size(), 19u);
  // 65535 x 65535 x 4 is 17,179,344,900 bytes, so the size has to be worked out in more than 32
  // bits before it is compared with what the file holds.
  EXPECT_FALSE(texture.LoadTGA(File("claim.tga", claim)));
  // 40000 x 40000 x 3 is 4,800,000,000, which would wrap to 505,032,704 in 32 bits.
  EXPECT_FALSE(texture.LoadTGA(File("claim24.tga", TgaFile({.width = 40000, .height = 40000}, Bytes(100, 1)))));
  // Zero means that the claim was checked against the file before any pixel buffer was made, not
  // that an allocation was tried and failed.
  EXPECT_EQ(ByteArray::LargestAllocation(), 0u);
  const Bytes whole = TgaFile({.width = 1, .height = 1}, {1, 2, 3});
  // The whole file is 18 bytes of header and 3 of pixels. Lengths 0 to 17 cut the header, and 18
  // to 20 cut the pixel.
  for (std::size_t length = 0; length < whole.size(); ++length)
    EXPECT_FALSE(
        texture.LoadTGA(File("cut.tga", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)))));
  // A directory in place of a file, for every loader.
  EXPECT_FALSE(texture.LoadTGA(directory));
  EXPECT_FALSE(texture.LoadBMP(directory));
  EXPECT_FALSE(texture.LoadWAL(directory, directory));
  EXPECT_FALSE(texture.LoadJPG(directory));
  // The one box is LoadJPG's; the other three loaders report the failure through their result
  // alone.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TextureTest, TgaOriginBitsChangeNothing) {
  // The two files differ only in the descriptor. Equal data shows that the rows keep the order of
  // the file and are not turned over for either value.
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TTexture up, down;
  ASSERT_TRUE(up.LoadTGA(File("up.tga", TgaFile({.width = 2, .height = 2, .descriptor = 0x20}, pixels))));
  ASSERT_TRUE(down.LoadTGA(File("down.tga", TgaFile({.width = 2, .height = 2, .descriptor = 0x00}, pixels))));
  EXPECT_EQ(DataOf(up), DataOf(down));
}

// ---- BMP ----

TEST_F(TextureTest, BmpWorkedExamplesExchangeEveryPixel) {
  Bytes rows(24);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i);
  Bytes exchanged = rows;
  // The first and third byte of each pixel change places: 0, 1, 2, 3, 4, 5 becomes 2, 1, 0, 5, 4,
  // 3.
  for (std::size_t i = 0; i < 24; i += 3) std::swap(exchanged[i], exchanged[i + 2]);
  TTexture texture;
  // Four pixels make a row of twelve bytes, already a multiple of four, so there is no filler and
  // no alignment call.
  ASSERT_TRUE(texture.LoadBMP(File("a.bmp", BmpFile({.width = 4, .height = 2, .sizeImage = 24}, rows))));
  EXPECT_EQ(DataOf(texture), exchanged);
  EXPECT_EQ(CallLog(), UploadCalls(1, TexImage(GL_RGB, 4, 2, GL_RGB)));
  // Size 0 falls back to width x height x 3; no signature, and a colour table
  // of two entries before the pixels at offset 62.
  const Bytes row(rows.begin(), rows.begin() + 12);
  const Bytes swapped(exchanged.begin(), exchanged.begin() + 12);
  ASSERT_TRUE(texture.LoadBMP(File("b.bmp", BmpFile({.signature = false, .width = 4, .height = 1}, row))));
  EXPECT_EQ(DataOf(texture), swapped);
  const Bytes withTable = BmpFile({.width = 4, .height = 1, .coloursUsed = 2}, row);
  // Checks the test's own file first: 54 bytes of headers and two entries of four bytes give 62,
  // then twelve bytes of pixels. Without the table the load would pass without stepping over
  // anything.
  ASSERT_EQ(withTable.size(), 62u + 12);
  ASSERT_TRUE(texture.LoadBMP(File("c.bmp", withTable)));
  EXPECT_EQ(DataOf(texture), swapped);
  // Unlike LoadTGA, LoadBMP does not store a depth, so the field still has its starting value.
  EXPECT_EQ(texture.Image.BitsPerPixel, 0u);
}

TEST_F(TextureTest, BmpRowFillerIsKeptAndSteppedOver) {
  // 3 x 2: nine bytes of pixels and three of filler a row.
  const Bytes rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xF1, 0xF2, 0xF3,
                      11, 12, 13, 14, 15, 16, 17, 18, 19, 0xF4, 0xF5, 0xF6};
  // The filler keeps its order. Exchanging straight through the buffer would treat it as a fourth
  // pixel and give F3, F2, F1.
  const Bytes expected = {3,  2,  1,  6,  5,  4,  9,  8,  7,  0xF1, 0xF2, 0xF3,
                          13, 12, 11, 16, 15, 14, 19, 18, 17, 0xF4, 0xF5, 0xF6};
  TTexture texture;
  // The size of 24 is two rows of twelve with their filler. The filler can stay for the upload,
  // since GL's alignment of 4 also rounds a nine-byte row up to twelve.
  ASSERT_TRUE(texture.LoadBMP(File("a.bmp", BmpFile({.width = 3, .height = 2, .sizeImage = 24}, rows))));
  EXPECT_EQ(DataOf(texture), expected);
}

TEST_F(TextureTest, BmpFailuresLeaveTheObjectUnchanged) {
  TTexture texture;
  ASSERT_TRUE(texture.LoadBMP(File("good.bmp", BmpFile({.width = 1, .height = 1}, {1, 2, 3, 0}))));
  const Bytes before = DataOf(texture);
  // Several entries would pass a careless check. 0x40000000 colours of four bytes come to 2^32,
  // which is 0 in 32 bits; 0x7FFFFFFF x 0x7FFFFFFF x 3 leaves 3 in 32 bits, which the eight bytes
  // given would cover. The 32-bit picture has more bytes than a 24-bit one of its size needs, so
  // only a check of the bit count refuses it.
  const std::pair<BmpHeader, Bytes> refused[] = {
      {{.width = 4, .height = 2, .sizeImage = 24}, Bytes(23, 0)},                     // pixels short
      {{.width = 4, .height = 1, .coloursUsed = 0x40000000}, Bytes(12, 0)},           // colour table short
      {{.width = 4, .height = -2, .sizeImage = 24}, Bytes(24, 0)},                    // top-down
      {{.width = 4, .height = 2, .compression = 1, .sizeImage = 24}, Bytes(24, 0)},   // compressed
      {{.headerSize = 108, .width = 4, .height = 2, .sizeImage = 24}, Bytes(24, 0)},  // another header layout
      {{.width = 3, .height = 2}, Bytes(18, 0)},                                      // fallback size without filler
      {{.width = 4, .height = 2, .bitCount = 16, .sizeImage = 16}, Bytes(16, 0)},     // 16 bits a pixel
      {{.width = 4, .height = 2, .bitCount = 32, .sizeImage = 32},
       Bytes(32, 0)},  // 32 bits: enough bytes, other layout
      {{.width = 4, .height = 2, .bitCount = 64, .sizeImage = 64}, Bytes(64, 0)},  // 64 bits a pixel
      {{.width = 65535, .height = 65535, .sizeImage = 0xFFFFFFFF}, Bytes(8, 0)},   // more than the file holds
      {{.width = 0x7FFFFFFF, .height = 0x7FFFFFFF}, Bytes(8, 0)},                  // overflowing size
  };
  // No pixels, however many rows: nothing to exchange, and quickly.
  EXPECT_TRUE(
      texture.LoadBMP(File("empty.bmp", BmpFile({.width = 0, .height = 0x7FFFFFFF, .sizeImage = 4}, Bytes(4, 0)))));
  EXPECT_EQ(texture.Image.Height, 0x7FFFFFFFu);
  // The empty picture replaced the first one, so the good file is loaded again to bring the object
  // back to what `before` holds.
  ASSERT_TRUE(texture.LoadBMP(File("good.bmp", BmpFile({.width = 1, .height = 1}, {1, 2, 3, 0}))));
  for (const auto& [header, pixels] : refused) {
    EXPECT_FALSE(texture.LoadBMP(File("bad.bmp", BmpFile(header, pixels)))) << header.width << " " << header.height;
    // The loader has to finish its checks before it touches the object. Each round relies on the
    // picture having survived the rounds before it.
    EXPECT_EQ(DataOf(texture), before);
    EXPECT_EQ(texture.Image.Width, 1u);
  }
  // The claims of gigabytes above never became a buffer.
  EXPECT_LE(ByteArray::LargestAllocation(), 64u);
  // Cut at every byte of the headers.
  const Bytes whole = BmpFile({.width = 1, .height = 1}, {1, 2, 3, 0});
  // 54 is the 14-byte file header and the 40-byte info header, so each length here ends inside one
  // of them.
  for (std::size_t length = 0; length < 54; ++length)
    EXPECT_FALSE(
        texture.LoadBMP(File("cut.bmp", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)))));
}

// ---- WAL ----

TEST_F(TextureTest, WalExpandsIndicesThroughThePalette) {
  Bytes palette = PaletteFile(768);
  // Index 0 is the entry at bytes 0 to 2 and index 255 the one at 255 x 3 = 765 to 767. Testing
  // both ends of the table shows an offset that is wrong by one.
  palette[0] = 0x10, palette[1] = 0x20, palette[2] = 0x30;
  palette[765] = 0x40, palette[766] = 0x50, palette[767] = 0x60;
  TTexture texture;
  ASSERT_TRUE(texture.LoadWAL(File("a.wal", WalFile(2, 1, {0x00, 0xFF}, 1234)), File("p.pal", palette)));
  EXPECT_EQ(DataOf(texture), (Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  EXPECT_EQ(CallLog(), UploadCalls(1, TexImage(GL_RGB, 2, 1, GL_RGB)));
  // A longer palette is read to its 768th byte only.
  palette.resize(800, 0xEE);
  ASSERT_TRUE(texture.LoadWAL(File("a.wal", WalFile(2, 1, {0x00, 0xFF})), File("p.pal", palette)));
  EXPECT_EQ(DataOf(texture), (Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  // Rows of three indices: nine bytes, packed one after the other.
  TTexture odd;
  CallLog().clear();
  ASSERT_TRUE(odd.LoadWAL(File("odd.wal", WalFile(3, 3, Bytes(9, 0xFF))), File("p.pal", palette)));
  EXPECT_EQ(CallLog(), UploadCalls(nextName, TexImage(GL_RGB, 3, 3, GL_RGB), true));
  // Three rows of nine bytes are 27. At an alignment of 4 the upload would read 12 + 12 + 9 = 33.
  EXPECT_LE(TexImageBytesRead(), odd.Image.Data.size());
  // An empty image reads nothing and uploads nothing.
  ASSERT_TRUE(texture.LoadWAL(File("e.wal", WalFile(0, 5, {})), File("p.pal", palette)));
  // The load counts as a success, and the pixels of the picture loaded before are gone.
  EXPECT_TRUE(texture.Image.Data.empty());
}

// LoadWAL has two ways to fail, and callers must handle both: false when a file cannot be opened
// or its size is refused, and an EInOutError when an opened file ends too early.
TEST_F(TextureTest, WalReadErrorsEscapeAndMissingFilesGiveFalse) {
  TTexture texture;
  const std::string image = File("a.wal", WalFile(2, 1, {0, 1}));
  EXPECT_FALSE(texture.LoadWAL(image, directory + "/missing.pal"));
  EXPECT_FALSE(texture.LoadWAL(directory + "/missing.wal", File("p.pal", PaletteFile(768))));
  EXPECT_FALSE(texture.LoadWAL(directory, File("p.pal", PaletteFile(768))));
  EXPECT_EQ(texture.Image.Width, 0u);

  // Turns the exception into its text. A load that merely returns false gives "no error", so the
  // two kinds of failure cannot be mistaken for each other. Any other exception type passes
  // through and fails the test.
  auto failure = [&](const std::string& wal, const std::string& pal) -> std::string {
    try {
      texture.LoadWAL(wal, pal);
    } catch (const EInOutError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(failure(image, File("short.pal", PaletteFile(767))), "Read beyond end of file");
  EXPECT_EQ(failure(File("b.wal", WalFile(2, 2, {0, 1, 2})), File("p.pal", PaletteFile(768))),
            "Read beyond end of file");
  const Bytes whole = WalFile(2, 1, {0, 1});
  // The WAL header is 100 bytes long. Steps of seven try lengths 0 to 98, each ending inside it.
  for (std::size_t length = 0; length < 100; length += 7)
    EXPECT_EQ(failure(File("cut.wal", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))),
                      File("p.pal", PaletteFile(768))),
              "Read beyond end of file");
  // Sizes no file can fill fail before anything is allocated; negative ones are refused.
  EXPECT_EQ(failure(File("big.wal", WalFile(30000, 30000, {1, 2, 3})), File("p.pal", PaletteFile(768))),
            "Read beyond end of file");
  // The 64 bytes given are more than 4 x 4 indices need, so the sign of the width is what refuses
  // this file.
  EXPECT_FALSE(texture.LoadWAL(File("neg.wal", WalFile(-4, 4, Bytes(64, 0))), File("p.pal", PaletteFile(768))));
  // Here 65535 x 65535 gives false, while 30000 x 30000 above raises the read error.
  EXPECT_FALSE(texture.LoadWAL(File("huge.wal", WalFile(65535, 65535, {})), File("p.pal", PaletteFile(768))));
  // Covers each load above. A palette buffer of 768 bytes made as a ByteArray would break this
  // bound too.
  EXPECT_LE(ByteArray::LargestAllocation(), 64u);
  // The error passes through LoadFromFile, whose palette is the one beside the image.
  File("palette.pal", PaletteFile(767));
  EXPECT_THROW(texture.LoadFromFile(File("c.wal", WalFile(2, 1, {0, 1}))), EInOutError);
}

// ---- JPEG ----

Bytes Colours(std::initializer_list<std::uint32_t> rgb) {
  Bytes b;
  // Splits 0xRRGGBB from the top: 0xFF0000 becomes 255, 0, 0.
  for (std::uint32_t c : rgb) b.insert(b.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  return b;
}

// JPEG loses detail, so decoded bytes are compared within a tolerance. The size check comes first
// because it keeps the loop inside both buffers; when it fails it leaves this helper only, and the
// calling test goes on.
void ExpectNear(const Bytes& actual, const Bytes& expected, int tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
}

TEST_F(TextureTest, JpegDecodesBottomRowFirstAsRgbaAndUploadsToAnRgbTexture) {
  // Top row red, blue; bottom row green, white.
  const Bytes file = JpegFile(2, 2, Colours({0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF}));
  TTexture texture;
  ASSERT_TRUE(texture.LoadJPG(File("a.jpg", file)));
  // The file's second row comes first: green, white, then red, blue, each with an alpha of 255.
  ExpectNear(DataOf(texture), {0, 255, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}, 12);
  // Alpha is not in the file but filled in by the decoder, so it has to be exact where colours may
  // be off by up to 12.
  for (std::size_t i = 3; i < 16; i += 4) EXPECT_EQ(DataOf(texture)[i], 255);
  // The data is RGBA but the texture RGB, so GL drops the alpha. Four bytes a pixel keep each row
  // a multiple of four, with no alignment calls.
  EXPECT_EQ(CallLog(), UploadCalls(1, TexImage(GL_RGB, 2, 2, GL_RGBA)));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TextureTest, JpegVariantsDecodeFully) {
  Bytes colour, grey;
  // Fifteen pixels for 3 x 5. The largest values, 14 x 17 = 238 and 238 + 3 = 241, still fit a
  // byte, so the ramps do not wrap.
  for (int i = 0; i < 15; ++i) {
    colour.insert(colour.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i * 17), std::uint8_t(i * 9)});
    grey.push_back(static_cast<std::uint8_t>(i * 17 + 3));
  }
  TTexture baseline, progressive, grayscale;
  ASSERT_TRUE(baseline.LoadJPG(File("a.jpg", JpegFile(3, 5, colour))));
  ASSERT_TRUE(progressive.LoadJPG(File("b.jpg", JpegFile(3, 5, colour, {.progressive = true}))));
  EXPECT_EQ(baseline.Image.Width, 3u);
  EXPECT_EQ(baseline.Image.Height, 5u);
  // Progressive coding changes the order in which the picture's data is stored, not the picture,
  // hence a tolerance much tighter than that against the source colours.
  ExpectNear(DataOf(progressive), DataOf(baseline), 2);
  ASSERT_TRUE(grayscale.LoadJPG(File("c.jpg", JpegFile(3, 5, grey, {.grayscale = true}))));
  const Bytes g = DataOf(grayscale);
  for (std::size_t p = 0; p < 15; ++p) {
    EXPECT_EQ(g[4 * p], g[4 * p + 1]);
    EXPECT_EQ(g[4 * p], g[4 * p + 2]);
    EXPECT_EQ(g[4 * p + 3], 255);
  }
  // Full precision: every grey of the file comes back, bottom row first.
  EXPECT_NEAR(g[0], grey[12], 2);
  // Four inks in Adobe's inverted form: no cyan, full magenta and yellow, no black: red.
  TTexture cmyk;
  // Taken as plain amounts of ink, these values would be full cyan and full black, and the pixel
  // would come out black.
  ASSERT_TRUE(cmyk.LoadJPG(File("d.jpg", JpegFile(1, 1, {255, 0, 0, 255}, {.cmyk = true}))));
  ExpectNear(DataOf(cmyk), {255, 0, 0, 255}, 8);
}

TEST_F(TextureTest, JpegLoadFailuresShowTheMessageBoxAndChangeNothing) {
  TTexture texture;
  const std::string text = File("text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});
  const std::string missing = directory + "/Missing File.JPG";
  const Bytes small = JpegFile(8, 8, Bytes(192, 0x80));
  // Past the pixel limit (arithmetic-coded: no other check refuses it); and
  // within it, but claimed by a file far too short to hold a bit for each of
  // its blocks.
  const std::string tooLarge =
      File("huge.jpg", WithFrameSize(JpegFile(8, 8, Bytes(192, 0x80), {.arithmetic = true}), 6452, 41605));
  // 16384 x 16384 is exactly at the pixel limit, so that check lets it through. It has 2048 x 2048
  // = 4,194,304 blocks for one full-size component, which at a single bit each would need 524,288
  // bytes.
  const std::string tooShort = File("claims.jpg", WithFrameSize(small, 16384, 16384));
  for (const std::string& name : {text, missing, directory, tooLarge, tooShort}) {
    boxes.clear();
    EXPECT_FALSE(texture.LoadJPG(name));
    // Comparing the whole list demands exactly one box for each failure, with the path quoted as
    // the caller gave it. The final 0 is the box type.
    EXPECT_EQ(boxes, std::vector<std::string>{"BMP Unit|Couldn't load JPG - \"" + name + "\"|0"});
  }
  EXPECT_TRUE(texture.Image.Data.empty());
  EXPECT_EQ(texture.Image.Width, 0u);
  // Zero: each of these files is refused before a pixel buffer is made, including the two whose
  // headers can be read.
  EXPECT_LE(ByteArray::LargestAllocation(), 0u);
}

// The pixel bound at its edge: 16384 x 16384 pixels is taken; the least
// number of pixels past it a frame header can claim (6452 x 41605, four
// more) is not. Arithmetic-coded headers, which no bits-per-block bound refuses.
TEST(JpegPixelBound, TakesThePictureAtTheBoundAndRefusesTheOnePastIt) {
  const Bytes arithmetic = JpegFile(8, 8, Bytes(192, 0x80), {.arithmetic = true});
  const struct {
    // The bound is on the product, not on a side: 6452 x 41605 is refused either way round, while
    // 65500 x 4098 = 268,419,000 is below 268,435,456 and taken, though its width is four times
    // 16384. Only headers are read, so no pixel memory is needed.
    std::uint16_t width, height;
    bool taken;
  } cases[] = {{16384, 16384, true}, {6452, 41605, false}, {41605, 6452, false}, {65500, 4098, true}};
  for (const auto& c : cases) {
    JpegReader reader(WithFrameSize(arithmetic, c.width, c.height));
    EXPECT_EQ(reader.ReadHeader(TTexture::kMaxJpegPixels), c.taken) << c.width << " x " << c.height;
  }
}

TEST_F(TextureTest, TruncatedJpegThatCouldHoldItsPictureStillLoads) {
  Bytes pixels(64 * 64 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  // The picture is only 8 x 8 = 64 blocks, so what is left after the cut still has far more than a
  // bit for each. The check that refuses the short file in the failure test must let this one
  // pass.
  const Bytes whole = JpegFile(64, 64, pixels);
  // Two thirds of the file: libjpeg fills the rest, as it always has.
  TTexture texture;
  EXPECT_TRUE(texture.LoadJPG(
      File("cut.jpg", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3)))));
  EXPECT_EQ(texture.Image.Width, 64u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TextureTest, FilesLargerThanTheMemoryFailAsTheirLoadersFail) {
#if defined(__SANITIZE_ADDRESS__)
  // The failure has to reach the loaders as an error they can handle, which cannot be observed
  // when the process ends at the allocation.
  GTEST_SKIP() << "AddressSanitizer ends the process on an allocation the memory cannot hold";
#else
  // Sparse files: 1 TiB of zeros behind a JPEG's name; and headers whose
  // pixels the files do hold, read under a 1 GiB address-space limit.
  const std::string jpeg = File("sparse.jpg", {});
  // The added length is a hole that takes up almost no disk space on file systems with sparse
  // files.
  std::filesystem::resize_file(jpeg, 1ull << 40);
  EXPECT_FALSE(TTexture().LoadJPG(jpeg));
  EXPECT_EQ(boxes, std::vector<std::string>{"BMP Unit|Couldn't load JPG - \"" + jpeg + "\"|0"});
  constexpr int side = 20000;  // 1.2 GB of pixels
  const std::string bmp = File("sparse.bmp", BmpFile({.width = side, .height = side}, {}));
  // Rows of 60,000 bytes need no filler. The file really has the length its header claims, so the
  // size checks pass and only the allocation can fail.
  std::filesystem::resize_file(bmp, 54 + 3ull * side * side);
  const std::string tga = File("sparse.tga", TgaFile({.width = side, .height = side}, {}));
  std::filesystem::resize_file(tga, 18 + 3ull * side * side);
  const std::string wal = File("sparse.wal", WalFile(side, side, {}));
  // The file holds one byte a pixel, 400 MB, but expands to three, 1.2 GB, which is above the
  // limit of 1,073,741,824 bytes.
  std::filesystem::resize_file(wal, 100 + 1ull * side * side);
  File("palette.pal", PaletteFile(768));
  const auto loadUnderLimit = [&] {
    const rlimit limit{1ull << 30, 1ull << 30};
    // Lowers the hard limit too, which an ordinary process cannot raise again. EXPECT_EXIT runs
    // this in a child process, so the tests that follow keep their memory.
    setrlimit(RLIMIT_AS, &limit);
    TTexture texture;
    // Each loader runs only if the one before gave false, so exit code 0 means that all three were
    // tried and failed by returning. An exception that escaped would not end in that code.
    const bool loaded = texture.LoadBMP(bmp) || texture.LoadTGA(tga) || texture.LoadWAL(wal, PaletteBeside(wal));
    std::exit(loaded ? 1 : 0);
  };
  EXPECT_EXIT(loadUnderLimit(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(TextureTest, EmptyJpegFailsInTheDecodeWithTheLibraryError) {
  TTexture texture;
  try {
    // An empty file takes another path than the five bytes of text in the failure test: it raises
    // an error instead of showing a box and returning false.
    texture.LoadFromFile(File("empty.jpg", {}));
    FAIL() << "no error";
  } catch (const Exception& error) {
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // number and text after it open.
    EXPECT_EQ(std::string(error.what()).rfind("JPEG error #", 0), 0u) << error.what();
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(texture.Image.Data.empty());
}

// ---- the object and loading by extension ----

TEST_F(TextureTest, BindDeleteAndReload) {
  {
    TTexture texture;
    texture.Bind();
    texture.Unbind();
    texture.DisableBlend();
    EXPECT_FALSE(texture.LoadTGA(directory + "/none.tga"));
    texture.Bind();
  }
  // The texture ends with the block above, so its deletion is in the log. It never got a name:
  // binding uses 0, the failed load adds no call, and the deletion is still made, for name 0,
  // which GL ignores.
  EXPECT_EQ(CallLog(),
            (std::vector<std::string>{Call("glBindTexture", GL_TEXTURE_2D, 0), Call("glBindTexture", GL_TEXTURE_2D, 0),
                                      Call("glDisable", GL_BLEND), Call("glBindTexture", GL_TEXTURE_2D, 0),
                                      Call("glDeleteTextures", 1, ptr)}));
  TTexture texture;
  const std::string file = File("a.tga", TgaFile({.width = 1, .height = 1}, {1, 2, 3}));
  ASSERT_TRUE(texture.LoadTGA(file));
  CallLog().clear();
  ASSERT_TRUE(texture.LoadTGA(file));
  // The earlier name goes back before the new one is made.
  EXPECT_EQ(CallLog().front(), Call("glDeleteTextures", 1, ptr));
  // The first load got 1 and the reload 2, so the name was made anew and not kept.
  EXPECT_EQ(texture.Image.TextureID, 2u);
}

TEST(LoadingByExtension, ExtensionsAndPalettePaths) {
  // The dot counts only in the last part of the path, after a slash, backslash or drive colon, so
  // "my.dir" gives no extension. The result keeps its dot, and a trailing dot gives "." rather
  // than an empty string.
  const std::pair<const char*, const char*> extensions[] = {{"C:\\tex\\FAN3.Jpg", ".JPG"},
                                                            {"C:\\tex\\fan3.jpeg", ".JPEG"},
                                                            {"C:\\my.dir\\texture", ""},
                                                            {"archive.tar.tga", ".TGA"},
                                                            {"/home/me/my.dir/texture", ""},
                                                            {"C:file.bmp", ".BMP"},
                                                            {"x.wal", ".WAL"},
                                                            {"trailing.", "."},
                                                            {"noext", ""}};
  for (const auto& [name, extension] : extensions) EXPECT_EQ(UpperExtension(name), extension) << name;
  // Everything up to the last separator is kept as written, and a drive colon counts as one:
  // "C:wall.wal" becomes "C:palette.pal", with no slash added.
  const std::pair<const char*, const char*> palettes[] = {{"C:\\tex\\wall.wal", "C:\\tex\\palette.pal"},
                                                          {"wall.wal", "palette.pal"},
                                                          {"/data/tex/wall.wal", "/data/tex/palette.pal"},
                                                          {"C:wall.wal", "C:palette.pal"}};
  for (const auto& [name, palette] : palettes) EXPECT_EQ(PaletteBeside(name), palette) << name;
}

TEST_F(TextureTest, LoadFromFilePicksTheLoaderByExtension) {
  TTexture texture;
  const Bytes tga = TgaFile({.width = 1, .height = 1}, {1, 2, 3});
  EXPECT_TRUE(texture.LoadFromFile(File("archive.tar.tga", tga)));
  EXPECT_TRUE(texture.LoadFromFile(File("UPPER.TgA", tga)));
  // The file is a valid JPEG, so false here comes from the name: ".JPEG" picks no loader, while
  // ".JPG" does.
  EXPECT_FALSE(texture.LoadFromFile(File("image.jpeg", JpegFile(1, 1, {1, 2, 3}))));
  EXPECT_FALSE(texture.LoadFromFile(directory + "/texture"));
  EXPECT_TRUE(boxes.empty());  // a .jpeg is not opened
  File("palette.pal", PaletteFile(768));
  EXPECT_TRUE(texture.LoadFromFile(File("wall.wal", WalFile(1, 1, {7}))));
  // Index 7 picks the palette entry 7, 248, 3, which shows that palette.pal beside the image was
  // the one used.
  EXPECT_EQ(DataOf(texture), (Bytes{7, 248, 3}));
  EXPECT_TRUE(texture.LoadFromFile(File("b.BMP", BmpFile({.width = 1, .height = 1}, {1, 2, 3, 0}))));
  EXPECT_FALSE(texture.LoadFromFile(directory + "/FAN3.Jpg"));
  // The missing FAN3.Jpg gives false just as an unknown extension would. The box is what shows
  // that its mixed-case extension reached LoadJPG.
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
