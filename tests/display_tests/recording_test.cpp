// Recording from the program on a real X server: F1 in the form itself with
// the tick count fixed, and the real executable driven with xdotool.
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break gtest's names: Xlib comes after it.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/uio.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "app/Main.h"
#include "platform/base/SysUtils.h"
#include "platform/linux/PresentedFrame.h"
#include "platform/winapi/MessageBox.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "tests/support/DecodedFrames.h"
#include "tests/support/Desktop.h"
#include "tests/support/FormRecording.h"
#include "tests/support/PlatformAviReader.h"
#include "tests/support/Program.h"
#include "tests/support/RiffReader.h"
#include "tests/support/WindowImage.h"
#include "tests/support/XvfbServer.h"

namespace {
// Run by each pwritev, before it writes: the recording's writes.
std::function<void()> beforePwritev;
}  // namespace

// The C library's pwritev, with `beforePwritev` run first where set.
extern "C" ssize_t pwritev(int fd, const iovec* parts, int count, off_t offset) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, const iovec*, int, off_t)>(dlsym(RTLD_NEXT, "pwritev"));
  if (beforePwritev) beforePwritev();
  return real(fd, parts, count, offset);
}

namespace {

using testing_support::CommandOutput;
using testing_support::DifferentPixels;
using testing_support::FfmpegFrame;
using testing_support::FfmpegFrameCount;
using testing_support::LitPixels;
using testing_support::RiffChunk;
using testing_support::RiffFile;
using testing_support::RunningProgram;
using testing_support::ShellWord;
using testing_support::WaitForMoreFrames;

// Every frame chunk of the recording is declared in its headers and listed
// in its indexes, and ffmpeg decodes them all without a word.
void ExpectCompleteRecording(const std::string& path) {
  const RiffFile file(path, true);
  const std::vector<testing_support::IndexedFrame> onDisk = testing_support::FramesOnDisk(file);
  const auto chunks = static_cast<std::uint32_t>(onDisk.size());
  const auto inFirstPart = static_cast<std::uint32_t>(testing_support::FrameChunks(file.Part(0)).size());
  const RiffChunk& first = file.Part(0);
  EXPECT_EQ(file.U32(first.Get("strh").offset + 32), chunks);       // dwLength
  EXPECT_EQ(file.U32(first.Get("dmlh").offset), chunks);            // dwTotalFrames
  EXPECT_EQ(file.U32(first.Get("avih").offset + 16), inFirstPart);  // dwTotalFrames
  EXPECT_EQ(first.Get("idx1").size / 16, inFirstPart);
  EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), onDisk);
  EXPECT_EQ(FfmpegFrameCount(path), static_cast<int>(chunks));
  EXPECT_EQ(CommandOutput("ffmpeg -v warning -i " + ShellWord(path) + " -f null - 2>&1"), "");
  EXPECT_GT(chunks, 5u);
  testing_support::ExpectReadByPlatformAviServices(path, inFirstPart);
}

// What a recording of `frames` frames made with F1 declares, in every header
// a reader may go by, read by the strict reader, ffprobe and mediainfo: 24
// frames a second, 320 x 240 at 24 bits, uncompressed.
void ExpectDeclaredAsTheProgramRecords(const std::string& path, std::uint32_t frames) {
  constexpr std::uint32_t kFrameBytes = 320 * 240 * 3;
  const RiffFile file(path, false);
  const RiffChunk& first = file.Part(0);
  const std::uint64_t avih = first.Get("avih").offset, strh = first.Get("strh").offset;
  // Frame time, byte rate, padding, flags (interleaved, indexed), frames,
  // initial frames, streams, buffer size, width, height.
  const std::vector<std::uint32_t> mainHeader = {41666, kFrameBytes * 24, 0,   0x110, frames, 0,
                                                 1,     kFrameBytes,      320, 240};
  for (std::size_t i = 0; i < mainHeader.size(); ++i)
    EXPECT_EQ(file.U32(avih + 4 * i), mainHeader[i]) << "avih field " << i;
  // Type, handler, flags, priority and language, initial frames, scale,
  // rate, start, length, buffer size, quality, sample size.
  const std::vector<std::uint32_t> streamHeader = {0x73646976, 0, 0, 0, 0, 1, 24, 0, frames, kFrameBytes, 0, 0};
  for (std::size_t i = 0; i < streamHeader.size(); ++i)
    EXPECT_EQ(file.U32(strh + 4 * i), streamHeader[i]) << "strh field " << i;
  EXPECT_EQ(file.Bytes(strh + 48, 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 64, 1, 240, 0})) << "strh rcFrame";
  const RiffChunk& strf = first.Get("strf");
  EXPECT_EQ(strf.size, 40u);
  // Size, width, height; planes, bits, BI_RGB; image size.
  const std::vector<std::uint8_t> format = {40, 0, 0,  0, 64, 1, 0, 0, 240, 0,    0, 0,
                                            1,  0, 24, 0, 0,  0, 0, 0, 0,   0x84, 3, 0};
  EXPECT_EQ(file.Bytes(strf.offset, 24), format) << "strf";
  EXPECT_EQ(file.U32(first.Get("dmlh").offset), frames);
  EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt,"
                          "r_frame_rate,avg_frame_rate,time_base,nb_frames -of csv=p=0 " +
                          path),  // in ffprobe's order
            "rawvideo,320,240,bgr24,24/1,24/1,1/24," + std::to_string(frames));
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.0f", frames * 1000.0 / 24);
  EXPECT_EQ(CommandOutput("mediainfo --Inform='Video;%Format% %Width%x%Height% %BitDepth% bits %FrameRate% fps "
                          "%FrameCount% frames %Duration% ms %BitRate% b/s' " +
                          path),
            "RGB 320x240 8 bits 24.000 fps " + std::to_string(frames) + " frames " + duration + " ms 44236800 b/s");
}

// Counts the GL calls that keep a presented frame, and passes them on.
class CountedFrameReads {
 public:
  CountedFrameReads() {
    real = platform::FrameReadGL();
    calls = reads = 0;
    platform::FrameReadGL() = {[](unsigned name, int* value) { ++calls, real.getIntegerv(name, value); },
                               [](unsigned mode) { ++calls, real.readBuffer(mode); },
                               [](unsigned name, int value) { ++calls, real.pixelStorei(name, value); },
                               [](int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
                                 ++calls, ++reads;
                                 real.readPixels(x, y, width, height, format, type, pixels);
                               }};
  }
  ~CountedFrameReads() { platform::FrameReadGL() = real; }
  CountedFrameReads(const CountedFrameReads&) = delete;
  CountedFrameReads& operator=(const CountedFrameReads&) = delete;

  static inline int calls = 0, reads = 0;

 private:
  static inline platform::FrameReadCalls real{};
};

using testing_support::FormRecordingTest;

TEST_F(FormRecordingTest, RecordingHoldsThePictureAtF1AndOneFramePerTick) {
  tick.Set(1000 + 1234);
  RunTicks(2);
  EXPECT_EQ(MainForm->Caption(), "TTexture demo");
  const testing_support::WindowImage shown = testing_support::ReadWindow(MainForm->Handle());
  PressF1();
  EXPECT_EQ(MainForm->Caption(), "Capture in progress...");
  RunTicks(5);
  const int recordedTicks = ticks;
  PressF1();
  EXPECT_EQ(MainForm->Caption(), "Not capturing....");
  EXPECT_GT(recordedTicks, 0);
  EXPECT_EQ(FfmpegFrameCount(path), recordedTicks + 1);
  ExpectDeclaredAsTheProgramRecords(path, static_cast<std::uint32_t>(recordedTicks + 1));
  const auto first = FfmpegFrame(path, 0);
  ASSERT_EQ(first.size(), 320u * 240 * 3);
  EXPECT_EQ(DifferentPixels(shown, first), 0);
  EXPECT_GT(LitPixels(first), 2000);

  // A second recording replaces the first.
  PressF1();
  PressF1();
  EXPECT_EQ(FfmpegFrameCount(path), 1);
}

// A tick's frame is grabbed and written with the frame loop's timer off, so
// that the next tick is due an interval after the frame is on disk, not at
// once after a slow write.
TEST_F(FormRecordingTest, TimerIsOffWhileATicksFrameIsWritten) {
  bool inTick = false;
  int written = 0, whileOn = 0;
  const TNotifyEvent counted = MainForm->Timer->OnTimer;
  MainForm->Timer->OnTimer = [&](TObject* sender) {
    inTick = true;
    counted(sender);
    inTick = false;
  };
  struct Unhooked {
    ~Unhooked() { beforePwritev = nullptr; }
  } unhooked;
  beforePwritev = [&] {
    if (!inTick) return;
    ++written;
    whileOn += MainForm->Timer->Enabled();
  };
  PressF1();
  RunTicks(5);
  PressF1();
  EXPECT_GT(written, 0);
  EXPECT_EQ(whileOn, 0) << "the timer was on for " << whileOn << " of " << written << " writes";
}

TEST_F(FormRecordingTest, BackBufferIsReadOnlyWhileRecording) {
  // A window the screen shows whole: what it presented is on the screen.
  RunUntil([] { return platform::x11::Own(MainForm->Handle())->WhollyVisible(); });
  RunTicks(1);
  CountedFrameReads gl;
  RunTicks(5);
  EXPECT_EQ(gl.calls, 0);  // not a read, not a state query
  PressF1();
  RunTicks(5);
  const int recordedTicks = ticks;
  EXPECT_EQ(gl.reads, recordedTicks);
  PressF1();
  RunTicks(5);
  // The first frame after the stop is still kept: a frame was grabbed since the swap before it.
  EXPECT_EQ(gl.reads, recordedTicks + 1);
  // Each read: the read buffer and pack alignment asked, set and put back.
  EXPECT_EQ(gl.calls, 7 * gl.reads);
}

// A grabbed picture is the bitmap's own: the frame the next tick presents,
// kept for the next grab, leaves it as it was grabbed.
TEST_F(FormRecordingTest, GrabbedPictureStaysTheBitmapsAfterTheNextFrame) {
  RunUntil([] { return platform::x11::Own(MainForm->Handle())->WhollyVisible(); });
  TBitmap grabbed;
  grabbed.SetWidth(320);
  grabbed.SetHeight(240);
  MainForm->GrabFrame(grabbed);  // the next frame is kept
  tick.Set(1000 + 500);
  RunTicks(1);
  const testing_support::WindowImage shown = testing_support::ReadWindow(MainForm->Handle());
  MainForm->GrabFrame(grabbed);
  tick.Set(1000 + 1700);
  RunTicks(1);
  const testing_support::WindowImage next = testing_support::ReadWindow(MainForm->Handle());
  int different = 0, changed = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t colour = grabbed.Canvas()->Pixel(x, y);  // 0x00BBGGRR
      const std::uint32_t rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
      different += rgb != shown.At(x, y);
      changed += next.At(x, y) != shown.At(x, y);
    }
  EXPECT_GT(changed, 1000) << "the two frames differ";
  EXPECT_EQ(different, 0) << "pixels of the grabbed picture changed by the next frame";
}

// Frame 0 is the picture the last tick presented, also where the screen shows
// none or only part of it at F1; never a frame of the recording before.
TEST_F(FormRecordingTest, FirstFrameIsTheLastTicksWholePictureWhereTheScreenDoesNotShowIt) {
  platform::x11::Window& window = *platform::x11::Own(MainForm->Handle());
  Display* display = platform::x11::XDisplay();
  int left = 0, top = 0;
  ::Window child;
  XTranslateCoordinates(display, window.xid, DefaultRootWindow(display), 0, 0, &left, &top, &child);
  XSetWindowAttributes unmanaged{};
  unmanaged.override_redirect = True;
  unmanaged.background_pixel = WhitePixel(display, DefaultScreen(display));
  const ::Window cover =
      XCreateWindow(display, DefaultRootWindow(display), left + 20, top + 20, 320, 240, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &unmanaged);
  // What the program has been told; a covering window under a compositor
  // leaves the window unobscured (the frame is then read from its pixmap), so
  // there the cover's map is waited for, which queues the window's events.
  const auto told = [&] { return !window.WhollyVisible(); };
  const auto coverShown = [&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, cover, &attributes) && attributes.map_state == IsViewable;
  };
  struct Case {
    const char* what;
    std::function<void()> hide;
    std::function<bool()> hidden;
    std::function<void()> show;
  } cases[] = {
      {"covered by another window", [&] { XMapRaised(display, cover); }, coverShown,
       [&] { XUnmapWindow(display, cover); }},
      {"cut by the screen's edge", [&] { XMoveWindow(display, window.xid, -160, -120); }, told,
       [&] { XMoveWindow(display, window.xid, left, top); }},
      {"unmapped", [&] { XUnmapWindow(display, window.xid); }, told, [&] { XMapWindow(display, window.xid); }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunUntil([&] { return window.WhollyVisible(); });
    // A recording of another picture first.
    tick.Set(1000 + 500 * ++round);
    RunTicks(1);
    PressF1();
    RunTicks(1);
    PressF1();
    RunTicks(2);  // idle again: the ticks since keep nothing
    tick.Set(1000 + 500 * round + 250);
    c.hide();
    RunUntil(c.hidden);
    RunTicks(2);
    PressF1();
    RunTicks(1);
    PressF1();
    c.show();
    // The tick is fixed: frame 1, kept from the back buffer, is the same picture.
    const auto first = FfmpegFrame(path, 0);
    EXPECT_TRUE(first == FfmpegFrame(path, 1)) << "frame 0 is not the picture presented";
    EXPECT_GT(LitPixels(first), 2000);
  }
  XDestroyWindow(display, cover);
}

TEST_F(FormRecordingTest, FramesOfAWindowLargerThanItsClientAreaAreItsTopLeftCorner) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "a window manager keeps the window at its fixed size";
  platform::x11::Window& window = *platform::x11::Own(MainForm->Handle());
  XResizeWindow(platform::x11::XDisplay(), window.xid, 400, 300);
  RunUntil([&] { return window.width == 400 && window.height == 300; });
  RunTicks(2);
  const testing_support::WindowImage shown = testing_support::ReadWindow(&window);
  PressF1();
  RunTicks(2);
  PressF1();
  // Frame 0 comes from the screen, frame 2 from the back buffer.
  for (int n : {0, 2}) EXPECT_EQ(DifferentPixels(shown, FfmpegFrame(path, n)), 0) << "frame " << n;
}

// A frame that cannot be added ends the recording with one box: the file
// holds every frame before it, the frame loop goes on, and the next F1
// records anew.
TEST_F(FormRecordingTest, FailedFrameEndsTheRecordingWithOneBoxAndTheLoopGoesOn) {
  std::vector<std::string> boxes;
  platform::SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  PressF1();
  RunTicks(2);
  const int written = 1 + ticks;
  // A capture bitmap of another size: the next frame cannot be added.
  MainForm->FrameBitmap->SetWidth(100);
  RunUntil([&] { return !boxes.empty(); });
  EXPECT_TRUE(MainForm->Timer->Enabled());
  EXPECT_FALSE(MainForm->Capturing);
  EXPECT_EQ(MainForm->Caption(), "Not capturing....");
  EXPECT_EQ(FfmpegFrameCount(path), written);
  RunTicks(3);  // the frame loop goes on
  EXPECT_EQ(boxes, std::vector<std::string>{"Could not add frame"});

  MainForm->FrameBitmap->SetWidth(320);
  PressF1();
  RunTicks(3);
  PressF1();
  platform::SetMessageBoxHandler(nullptr);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(FfmpegFrameCount(path), 1 + ticks);
}

// A start that fails (a file refused, a frame 0 that cannot be written)
// is reported once and records nothing: the caption says so, the cube turns
// on, and the next F1 records.
TEST_F(FormRecordingTest, FailedStartIsReportedAndTheNextF1Records) {
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
    std::string box;
  };
  const std::string refused = "/nonexistent/test.avi";
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY}, tiny{4096, RLIM_INFINITY};
  const Case cases[] = {
      {"a refused file", [&] { MainForm->Video->FileName = refused; }, [&] { MainForm->Video->FileName = path; },
       "Could not open/create AVI file " + refused},
      {"frame 0 unwritable",
       [&] {
         signal(SIGXFSZ, SIG_IGN);
         setrlimit(RLIMIT_FSIZE, &tiny);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &unlimited);
         signal(SIGXFSZ, SIG_DFL);
       },
       "Could not add frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> boxes;
    platform::SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    c.spoil();
    PressF1();
    c.mend();
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    EXPECT_FALSE(MainForm->Capturing);
    EXPECT_EQ(MainForm->Caption(), "Not capturing....");
    RunTicks(3);  // the frame loop goes on, recording nothing
    EXPECT_TRUE(MainForm->Timer->Enabled());
    PressF1();
    EXPECT_EQ(MainForm->Caption(), "Capture in progress...");
    RunTicks(2);
    PressF1();
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(FfmpegFrameCount(path), 1 + ticks);
  }
}

class ProgramRecordingTest : public ::testing::Test {
 protected:
  ProgramRecordingTest() { std::filesystem::remove(recording); }
  ~ProgramRecordingTest() override { std::filesystem::remove(recording); }

  std::string Title() { return CommandOutput("xdotool getwindowname " + std::to_string(window)); }
  // Waits for the title; the program sets it when it has handled a key.
  std::string TitleOnceItIs(const std::string& title) {
    testing_support::WaitUntil([&] { return Title() == title; });
    return Title();
  }
  void Key(const std::string& key) { testing_support::PressKeys(window, key); }

  const std::string recording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";
  RunningProgram program{TEXTURE_DEMO};
  const unsigned long window = testing_support::WaitForWindow("TTexture demo");
};

TEST_F(ProgramRecordingTest, F1TwiceRecordsTheSpinningCubeBesideTheExecutable) {
  ASSERT_NE(window, 0ul);
  // Frame 0 is the last frame presented before F1.
  ASSERT_GT(LitPixels(testing_support::WaitForDrawnPicture(window)), 2000);
  Key("F1");
  EXPECT_EQ(TitleOnceItIs("Capture in progress..."), "Capture in progress...");
  EXPECT_TRUE(WaitForMoreFrames(recording, 20));
  Key("F1");
  EXPECT_EQ(TitleOnceItIs("Not capturing...."), "Not capturing....");
  Key("Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
  const int frames = FfmpegFrameCount(recording);
  EXPECT_GT(frames, 20);
  std::vector<std::uint8_t> previous;
  for (int n : {0, frames / 2, frames - 1}) {
    const auto frame = FfmpegFrame(recording, n);
    EXPECT_GT(LitPixels(frame), 2000) << "frame " << n;
    EXPECT_NE(frame, previous) << "frame " << n;
    previous = frame;
  }
}

TEST_F(ProgramRecordingTest, EscapeWhileRecordingLeavesACompleteFile) {
  ASSERT_NE(window, 0ul);
  Key("F1");
  EXPECT_TRUE(WaitForMoreFrames(recording, 10));
  Key("Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
  const std::string declared = CommandOutput(
      "ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames "
      "-of csv=p=0 " +
      ShellWord(recording));
  EXPECT_EQ(declared, std::to_string(FfmpegFrameCount(recording)));
  EXPECT_EQ(CommandOutput("ffmpeg -v warning -i " + ShellWord(recording) + " -f null - 2>&1"), "");
  ExpectCompleteRecording(recording);
}

// What a session's logout, kill or Ctrl+C in the terminal sends.
class SignalWhileRecordingTest : public ProgramRecordingTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileRecordingTest, ClosesAsEscapeDoesAndLeavesACompleteFile) {
  ASSERT_NE(window, 0ul);
  Key("F1");
  EXPECT_TRUE(WaitForMoreFrames(recording, 10));
  program.Kill(GetParam());
  EXPECT_EQ(program.WaitForExit(5000), 0);
  ExpectCompleteRecording(recording);
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, SignalWhileRecordingTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& signal) { return std::string(sigabbrev_np(signal.param)); });

TEST(ProgramLosingItsServer, EndsTheRecordingThenExitsWithOneLine) {
  const std::string recording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";
  std::filesystem::remove(recording);
  const std::string shared = std::getenv("DISPLAY");
  std::optional<testing_support::XvfbServer> server(std::in_place);
  RunningProgram program(TEXTURE_DEMO, {}, true);
  const unsigned long window = testing_support::WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  testing_support::PressKeys(window, "F1");
  EXPECT_TRUE(WaitForMoreFrames(recording, 10));
  server.reset();
  setenv("DISPLAY", shared.c_str(), 1);
  EXPECT_EQ(program.WaitForExit(10000), 1);
  EXPECT_EQ(program.ErrorOutput(), "texture-demo: lost the connection to the X server\n");
  ExpectCompleteRecording(recording);
  std::filesystem::remove(recording);
}

TEST_F(ProgramRecordingTest, WindowOffTheScreenOrUnmappedKeepsRecording) {
  ASSERT_NE(window, 0ul);
  const std::string id = std::to_string(window);
  Key("F1");
  CommandOutput("xdotool windowmove " + id + " -200 -150");
  EXPECT_TRUE(WaitForMoreFrames(recording, 10)) << "off the screen";
  CommandOutput("xdotool windowunmap --sync " + id);
  EXPECT_TRUE(WaitForMoreFrames(recording, 10)) << "unmapped";
  EXPECT_TRUE(program.Running());
  CommandOutput("xdotool windowmap --sync " + id + " windowmove " + id + " 192 107");
  EXPECT_EQ(Title(), "Capture in progress...");
  Key("F1");
  Key("Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
  EXPECT_GT(FfmpegFrameCount(recording), 20);
}

}  // namespace
