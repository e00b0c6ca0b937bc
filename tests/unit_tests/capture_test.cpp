// DIB extraction and the recorder without a display: the header table, the
// rows of known pixels, the file's headers and index, and calls in an
// unexpected state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "capture/Checkpoints.h"
#include "capture/DIBitmap.h"
#include "capture/GLRenderToVideo.h"
#include "platform/winapi/Gdi.h"
#include "tests/support/RiffReader.h"

namespace {

using testing_support::RecordedFrames;
using testing_support::RiffChunk;
using testing_support::RiffFile;

// Stops a recording and waits for what its end does to the file.
void Stop(TGLRenderToVideo& video) {
  // StopCapture alone is not enough for tests that read the file next: AwaitAll returns once the
  // checkpoints still outstanding are done.
  video.StopCapture();
  capture::Checkpoints::AwaitAll();
}

void Size(TBitmap& bitmap, int width, int height) {
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
}

TEST(DIBHeader, FollowsTheTableOfColourCounts) {
  struct Case {
    std::int32_t colours;
    WORD bits;
    DWORD used;
    std::int32_t headerBlock;
    DWORD stride;
  };
  // The header block is 40 bytes plus 4 for each table colour, so 16 colours give 40 + 64 = 104.
  // Strides are for 320 pixels: 40 bytes at 1 bit, 160 at 4, 320 at 8 and 960 at 24. A count above
  // 256 means 24 bits and no table.
  const Case cases[] = {{0, 24, 0, 40, 960},      {2, 1, 2, 48, 40},       {16, 4, 16, 104, 160},
                        {256, 8, 256, 1064, 320}, {65536, 24, 0, 40, 960}, {16777216, 24, 0, 40, 960}};
  TBitmap bitmap;
  Size(bitmap, 320, 240);
  for (const Case& c : cases) {
    BITMAPINFOHEADER header;
    // Filled with junk so that a field BuildDIBHeader leaves unset shows up, above all those
    // expected to be 0.
    std::memset(&header, 0xAB, sizeof header);
    BuildDIBHeader(bitmap.Handle(), header, c.colours);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 320);
    EXPECT_EQ(header.biHeight, 240);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, c.bits) << c.colours;
    EXPECT_EQ(header.biCompression, BI_RGB);
    EXPECT_EQ(header.biSizeImage, c.stride * 240) << c.colours;
    EXPECT_EQ(header.biXPelsPerMeter, 0);
    EXPECT_EQ(header.biYPelsPerMeter, 0);
    EXPECT_EQ(header.biClrUsed, c.used) << c.colours;
    EXPECT_EQ(header.biClrImportant, 0u);
    std::int32_t headerBlock = 0;
    std::uint32_t image = 0;
    GetDIBBufferSizes(bitmap.Handle(), headerBlock, image, c.colours);
    EXPECT_EQ(headerBlock, c.headerBlock) << c.colours;
    EXPECT_EQ(image, c.stride * 240) << c.colours;
  }
  // Strides at 24 bits: one pixel wide, and 99 bytes of pixels plus one filler byte.
  for (auto [width, stride] : {std::pair{1, 4u}, std::pair{33, 100u}}) {
    Size(bitmap, width, 1);
    std::int32_t headerBlock = 0;
    std::uint32_t image = 0;
    GetDIBBufferSizes(bitmap.Handle(), headerBlock, image, 16777216);
    EXPECT_EQ(image, stride) << width;
  }
}

TEST(DIBFetch, RowsComeBottomRowFirstAsBlueGreenRed) {
  TBitmap bitmap;
  Size(bitmap, 3, 2);
  const std::uint32_t colours[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000}, {0x102030, 0x405060, 0x708090}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bitmap.Canvas()->SetPixel(x, y, colours[y][x]);
  BITMAPINFOHEADER header{};
  // Two rows of 12 bytes. The 0xEE fill shows that the filler bytes are really written as 0 and
  // not just left alone.
  std::vector<std::uint8_t> bits(24, 0xEE);
  ASSERT_TRUE(FetchDIB(bitmap.Handle(), nullptr, &header, bits.data(), 16777216));
  // Colours are 0x00BBGGRR; a DIB row holds B, G, R and one filler byte to 12.
  const std::vector<std::uint8_t> expected = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0, 0, 0,
                                              0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0};
  EXPECT_EQ(bits, expected);
}

TEST(DIBFetch, IndexedDepthsGiveTheColourTablesAndEntriesThePlatformGives) {
  // Colours (0x00BBGGRR) and the entries Wine's GetDIBits picks for them at
  // 8, 4 and 1 bits: near ties, cube colours that the 20 fixed ones repeat,
  // greys on either side of the middle.
  struct Case {
    std::uint32_t colour;
    int at8, at4, at1;
  };
  const Case cases[] = {
      {0x200000, 64, 0, 0},  {0x201000, 72, 0, 0},   {0x620000, 4, 4, 0},  {0xD5B44A, 242, 7, 1},
      {0xE6C55A, 243, 8, 1}, {0x808080, 164, 7, 1},  {0xC0C0C0, 7, 8, 1},  {0x80807F, 164, 7, 1},
      {0x807F7F, 164, 7, 0}, {0xF0FBFF, 246, 15, 1}, {0x3264C8, 94, 3, 0}, {0x07FA03, 250, 10, 0},
  };
  constexpr int kCount = static_cast<int>(std::size(cases));
  TBitmap bitmap;
  Size(bitmap, kCount, 1);
  for (int x = 0; x < kCount; ++x) bitmap.Canvas()->SetPixel(x, 0, cases[x].colour);
  for (int bits : {1, 4, 8}) {
    const std::int32_t count = 1 << bits;
    // A 40-byte header followed by one 4-byte RGBQUAD for each colour: 48, 104 or 1064 bytes.
    std::vector<std::uint8_t> info(40 + 4 * static_cast<std::size_t>(count));
    // Enough for the 12 pixels at each depth: 12 bytes at 8 bits, 6 padded to 8 at 4 bits, and 2
    // padded to 4 at 1 bit.
    std::vector<std::uint8_t> row(16);
    ASSERT_TRUE(FetchDIB(bitmap.Handle(), nullptr, info.data(), row.data(), count));
    for (int x = 0; x < kCount; ++x) {
      // The leftmost pixel sits in the highest bits of its byte. Pixel 3 is the low half of byte 1
      // at 4 bits; pixel 9 is bit 6 of byte 1 at 1 bit.
      const int index = bits == 8   ? row[x]
                        : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(index, bits == 8   ? cases[x].at8
                       : bits == 4 ? cases[x].at4
                                   : cases[x].at1)
          << bits << " bits, colour " << std::hex << cases[x].colour;
    }
    const auto* table = reinterpret_cast<const RGBQUAD*>(info.data() + 40);
    // Gives 0xRRGGBB, the reverse of the byte order in the cases above: colour 0xF0FBFF there
    // picks entry 246, which reads 0xFFFBF0 here.
    auto rgb = [&](int i) { return table[i].rgbRed << 16 | table[i].rgbGreen << 8 | table[i].rgbBlue; };
    if (bits == 4) {
      EXPECT_EQ(rgb(7), 0x808080);
      EXPECT_EQ(rgb(8), 0xC0C0C0);
      EXPECT_EQ(rgb(9), 0xFF0000);
    }
    if (bits == 8) {
      EXPECT_EQ(rgb(9), 0xA6CAF0);
      EXPECT_EQ(rgb(10), 0x402000);
      EXPECT_EQ(rgb(245), 0xA0C0C0);
      EXPECT_EQ(rgb(246), 0xFFFBF0);
      EXPECT_EQ(rgb(255), 0xFFFFFF);
    }
  }
}

TEST(DIBFetch, PalettePassedGivesTheColourTable) {
  TBitmap bitmap;
  Size(bitmap, 2, 1);
  bitmap.Canvas()->SetPixel(0, 0, 0x0000FF);
  bitmap.Canvas()->SetPixel(1, 0, 0x00FF00);
  // LOGPALETTE already contains one entry, so three more make room for four.
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 4;
  // Entries are red, green, blue, flags: black, green, red, blue. Green comes before red so that
  // an index taken from the pixel order would not pass by chance.
  const PALETTEENTRY entries[4] = {{0, 0, 0, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
  std::memcpy(logical->palPalEntry, entries, sizeof entries);
  HPALETTE palette = CreatePalette(logical);
  std::vector<std::uint8_t> info(40 + 4 * 256), row(4);
  // Taken before the call and compared after it, so that what other tests left selected does not
  // count.
  const int leftSelected = platform::PalettesLeftSelected();
  ASSERT_TRUE(FetchDIB(bitmap.Handle(), palette, info.data(), row.data(), 256));
  EXPECT_EQ(platform::RealizeCount(palette), 1);
  EXPECT_EQ(platform::PalettesLeftSelected(), leftSelected) << "the earlier palette was not selected back";
  EXPECT_EQ(row[0], 2);  // red
  EXPECT_EQ(row[1], 1);  // green
  const auto* table = reinterpret_cast<const RGBQUAD*>(info.data() + 40);
  // Blue is entry 3 of the palette passed in, so the table was filled from that palette and in its
  // order.
  EXPECT_EQ(table[3].rgbBlue, 255);
  DeleteObject(palette);
}

class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() {
    Size(bitmap, 320, 240);
    // Sets only every fifth pixel of every seventh row, which gives the frames some content at
    // little cost.
    for (int y = 0; y < 240; y += 7)
      for (int x = 0; x < 320; x += 5) bitmap.Canvas()->SetPixel(x, y, static_cast<std::uint32_t>(x * 977 + y * 131));
    video.FileName = path;
    video.FrameRate = 24;
  }
  // Where the path is a symbolic link this removes the link only; a test that makes a target has
  // to remove it itself.
  ~RecorderTest() override { std::filesystem::remove(path); }

  // The process id keeps test processes running at the same time off each other's file. The
  // constructor body hands this path to the recorder.
  const std::string path = testing::TempDir() + "recorder_test_" + std::to_string(getpid()) + ".avi";
  TBitmap bitmap;
  TGLRenderToVideo video;
};

TEST_F(RecorderTest, FileHoldsTheStreamHeaderFormatAndOneKeyFramePerCall) {
  EXPECT_EQ(video.ColorDepth, 3);
  EXPECT_EQ(video.ColorCount, 65536);
  video.StartCapture(bitmap);
  for (int i = 0; i < 5; ++i) video.AddFrame(bitmap);
  // StartCapture writes the first frame itself, so five AddFrame calls make six.
  EXPECT_EQ(video.FrameCount, 6);
  EXPECT_EQ(video.StreamInfo.dwSuggestedBufferSize, video.BitsSize);
  // 320 pixels of 3 bytes make a row of 960, already a multiple of 4, and 240 rows make 230400.
  EXPECT_EQ(video.BitsSize, 230400u);
  Stop(video);

  RiffFile file(path, true);
  ASSERT_EQ(file.Parts().size(), 1u);
  const RiffChunk& riff = file.Part(0);
  EXPECT_EQ(riff.listType, "AVI ");
  ASSERT_EQ(riff.Get("strh").size, 56u);
  const std::uint64_t h = riff.Get("strh").offset;
  EXPECT_EQ(file.U32(h), streamtypeVIDEO);
  EXPECT_EQ(file.U32(h + 4), 0u);  // no compressor
  EXPECT_EQ(file.U32(h + 8), 0u);  // flags, priority and language
  EXPECT_EQ(file.U32(h + 12), 0u);
  EXPECT_EQ(file.U32(h + 16), 0u);   // initial frames
  EXPECT_EQ(file.U32(h + 20), 1u);   // scale
  EXPECT_EQ(file.U32(h + 24), 24u);  // rate
  EXPECT_EQ(file.U32(h + 28), 0u);   // start
  EXPECT_EQ(file.U32(h + 32), 6u);   // length
  EXPECT_EQ(file.U32(h + 36), 230400u);
  EXPECT_EQ(file.U32(h + 40), 0u);  // quality
  EXPECT_EQ(file.U32(h + 44), 0u);  // sample size
  // The frame rectangle is four 16-bit little-endian numbers, left, top, right and bottom: 320 is
  // 0x0140, stored as 64, 1.
  EXPECT_EQ(file.Bytes(h + 48, 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 64, 1, 240, 0}));

  ASSERT_EQ(riff.Get("strf").size, 40u);
  BITMAPINFOHEADER expected{};
  BuildDIBHeader(bitmap.Handle(), expected, 65536);
  const auto format = file.Bytes(riff.Get("strf").offset, 40);
  // The stored format must equal, byte for byte, the header built directly from the same bitmap at
  // 65536 colours.
  EXPECT_EQ(std::memcmp(format.data(), &expected, 40), 0);

  std::vector<testing_support::IndexedFrame> frames;
  for (const RiffChunk* chunk : testing_support::FrameChunks(riff)) {
    EXPECT_EQ(chunk->size, 230400u);
    frames.push_back({chunk->offset, chunk->size});
  }
  ASSERT_EQ(frames.size(), 6u);
  const RiffChunk& idx1 = riff.Get("idx1");
  ASSERT_EQ(idx1.size, 6u * 16);
  const std::uint64_t moviFourcc = riff.Get("movi").offset;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint64_t entry = idx1.offset + 16 * i;
    EXPECT_EQ(file.U32(entry), MakeFourCC('0', '0', 'd', 'b'));
    EXPECT_EQ(file.U32(entry + 4), AVIIF_KEYFRAME);
    // Index offsets count from the list's "movi" letters to the chunk's own header, 8 bytes before
    // its data. A chunk right after those letters has its data at 12 and so its entry says 4.
    EXPECT_EQ(file.U32(entry + 8), frames[i].offset - 8 - moviFourcc) << i;
    EXPECT_EQ(file.U32(entry + 12), 230400u);
  }
  // The OpenDML indexes as a reader uses them list the same frames.
  EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), frames);
  EXPECT_EQ(file.U32(riff.Get("avih").offset + 16), 6u);         // total frames
  EXPECT_NE(file.U32(riff.Get("avih").offset + 12) & 0x10, 0u);  // has an index
}

TEST_F(RecorderTest, FormatBlockGrowsWithTheColourTableBelow24Bits) {
  // The whole table, its count left at 0 as GetDIBits leaves it.
  for (auto [depth, formatSize, used] : {std::tuple{2, 1064u, 0u}, std::tuple{1, 104u, 0u}, std::tuple{0, 48u, 0u}}) {
    video.SetColorDepth(static_cast<std::uint8_t>(depth));
    video.StartCapture(bitmap);
    Stop(video);
    RiffFile file(path, false);
    const RiffChunk& strf = file.Part(0).Get("strf");
    EXPECT_EQ(strf.size, formatSize);
    // Offset 32 in the format is biClrUsed. BuildDIBHeader alone fills in the count, as the header
    // test above shows; the recorded format holds 0.
    EXPECT_EQ(file.U32(strf.offset + 32), used);
  }
  // A depth outside the known ones is kept as given, while the colour count falls back to 2.
  video.SetColorDepth(7);
  EXPECT_EQ(video.ColorDepth, 7);
  EXPECT_EQ(video.ColorCount, 2);
}

TEST_F(RecorderTest, SecondRecordingReplacesTheFirstKeepingItsMode) {
  video.StartCapture(bitmap);
  for (int i = 0; i < 4; ++i) video.AddFrame(bitmap);
  Stop(video);
  // A mode that a newly created file would not normally get, so finding it again afterwards shows
  // that it was carried over.
  chmod(path.c_str(), 0640);
  video.StartCapture(bitmap);
  Stop(video);
  EXPECT_EQ(RecordedFrames(path), 1u);
  RiffFile file(path, false);
  // The RIFF size leaves out its own 8-byte header. Equality means that nothing of the longer
  // first recording trails behind the new one.
  EXPECT_EQ(std::filesystem::file_size(path), file.Part(0).size + 8);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(RecorderTest, RecordingThroughALinkRewritesWhatItNames) {
  const std::string target = path + ".target";
  // The link needs an existing file behind it, with contents that are no AVI, so the frames
  // counted later can only come from this recording.
  std::ofstream(target) << "an older recording";
  std::filesystem::create_symlink(target, path);
  video.StartCapture(bitmap);
  video.AddFrame(bitmap);
  Stop(video);
  // Replacing the path itself would have turned the link into a plain file and left the target
  // with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(RecordedFrames(target), 2u);
  std::filesystem::remove(target);
}

TEST_F(RecorderTest, FileAnotherRecorderIsWritingIsRefusedAndKeepsItsFrames) {
  video.StartCapture(bitmap);
  TGLRenderToVideo second;
  second.FileName = path;
  second.FrameRate = 24;
  EXPECT_THROW(second.StartCapture(bitmap), EAVIFileOpenError);
  // Stopping the refused recorder must not touch the file, which the first one still has open and
  // goes on writing.
  Stop(second);
  video.AddFrame(bitmap);
  Stop(video);
  // One frame from StartCapture and one from the AddFrame made after the refusal.
  EXPECT_EQ(RecordedFrames(path), 2u);
  // Once the first has stopped, the file is free again.
  second.StartCapture(bitmap);
  Stop(second);
  EXPECT_EQ(RecordedFrames(path), 1u);
}

TEST_F(RecorderTest, UncreatablePathRaisesAndTheCallsThatFollowAreSafe) {
  video.FileName = "/nonexistent/directory/test.avi";
  try {
    video.StartCapture(bitmap);
    FAIL() << "no exception";
  } catch (const EAVIFileOpenError& error) {
    EXPECT_STREQ(error.what(), "Could not open/create AVI file /nonexistent/directory/test.avi");
  }
  // The failed start leaves no stream or buffers behind, and the calls below have to cope with
  // that.
  EXPECT_EQ(video.AviStream, nullptr);
  EXPECT_EQ(video.BitmapInfo, nullptr);
  EXPECT_EQ(video.Bits, nullptr);
  // With no recording open, adding frames and stopping, even twice, must neither throw nor count a
  // frame.
  video.AddFrame(bitmap);
  video.AddFrame(bitmap);
  Stop(video);
  Stop(video);
  video.AddFrame(bitmap);
  EXPECT_EQ(video.FrameCount, 0);
}

TEST_F(RecorderTest, BitmapOfAnotherSizeIsRefusedAndChangesNothing) {
  video.StartCapture(bitmap);
  TBitmap larger;
  Size(larger, 640, 480);
  // The refused frame is not counted, and the recording stays open: the next bitmap of the right
  // size becomes frame 2.
  EXPECT_THROW(video.AddFrame(larger), EAVIAddFrameError);
  EXPECT_EQ(video.FrameCount, 1);
  video.AddFrame(bitmap);
  EXPECT_EQ(video.FrameCount, 2);
  Stop(video);
}

TEST(Vfw, OperationsRefuseWhatTheyDoNotHold) {
  PAVIFILE file = nullptr;
  EXPECT_EQ(AVIFileOpenA(&file, "/nonexistent/x.avi", OF_CREATE | OF_WRITE, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(file, nullptr);
  PAVISTREAM stream = nullptr;
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  // The failed open left the file null, and each call below gets a null handle: creating and
  // writing report an error, while releasing returns a count of 0.
  EXPECT_NE(AVIFileCreateStreamA(file, &stream, &info), AVIERR_OK);
  const char frame[4] = {};
  EXPECT_NE(AVIStreamWrite(stream, 0, 1, frame, 4, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIStreamRelease(stream), 0u);
  EXPECT_EQ(AVIFileRelease(file), 0u);
}

}  // namespace
