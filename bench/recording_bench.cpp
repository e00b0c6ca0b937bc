// Recording costs on a private Xvfb: one recorded frame of the program
// (grab, fetch, write) and its parts, the ticks a second while recording,
// and the AVI writer's throughput against libavformat's AVI muxer writing the
// same raw frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/Main.h"
#include "capture/DIBitmap.h"
#include "capture/VFW.h"
#include "platform/SysUtils.h"

#ifdef HAVE_LIBAVFORMAT
extern "C" {
#include <libavformat/avformat.h>
}
#endif

namespace {

const std::string kPath = "/tmp/recording_bench_" + std::to_string(getpid()) + ".avi";

// The program's form on screen, drawn once.
struct ShownForm {
  ShownForm() {
    application.CreateForm(MainForm);
    MainForm->Video->FileName = kPath;
    MainForm->Show();
    application.RunUntil(platform::MonotonicMilliseconds() + 300);
  }
  ~ShownForm() { std::filesystem::remove(kPath); }
  TApplication application;
};

void GrabFrame(benchmark::State& state) {
  ShownForm shown;
  for (auto _ : state) MainForm->GrabFrame(*MainForm->FrameBitmap);
}
BENCHMARK(GrabFrame)->Unit(benchmark::kMicrosecond);

// Presenting a frame, which keeps its pixels for the grab.
void PresentFrame(benchmark::State& state) {
  ShownForm shown;
  for (auto _ : state) MainForm->OpenGL->SwapBuffers();
}
BENCHMARK(PresentFrame)->Unit(benchmark::kMicrosecond);

void FetchFrame(benchmark::State& state) {
  ShownForm shown;
  std::int32_t headerSize = 0;
  std::uint32_t imageSize = 0;
  GetDIBBufferSizes(MainForm->FrameBitmap->Handle(), headerSize, imageSize, 65536);
  std::vector<std::uint8_t> header(static_cast<std::size_t>(headerSize)), bits(imageSize);
  for (auto _ : state) FetchDIB(MainForm->FrameBitmap->Handle(), nullptr, header.data(), bits.data(), 65536);
}
BENCHMARK(FetchFrame)->Unit(benchmark::kMicrosecond);

// One recorded frame as the frame loop makes it: grab, fetch and write.
void RecordedFrame(benchmark::State& state) {
  ShownForm shown;
  MainForm->DoKeyDown(VK_F1, 0);
  for (auto _ : state) {
    MainForm->GrabFrame(*MainForm->FrameBitmap);
    MainForm->Video->AddFrame(*MainForm->FrameBitmap);
  }
  MainForm->DoKeyDown(VK_F1, 0);
}
// A bounded run: ten seconds' worth of frames, as the page cache takes them.
BENCHMARK(RecordedFrame)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

void TicksWhileRecording(benchmark::State& state) {
  double ticks = 0, seconds = 0, work = 0;
  for (auto _ : state) {
    ShownForm shown;
    int count = 0;
    auto draw = MainForm->Timer->OnTimer;
    MainForm->Timer->OnTimer = [&](TObject* sender) {
      ++count;
      const std::uint64_t start = platform::MonotonicMicroseconds();
      draw(sender);
      work += static_cast<double>(platform::MonotonicMicroseconds() - start);
    };
    MainForm->DoKeyDown(VK_F1, 0);
    const std::uint64_t start = platform::MonotonicMilliseconds();
    shown.application.RunUntil(start + 5000);
    seconds += static_cast<double>(platform::MonotonicMilliseconds() - start) / 1000.0;
    ticks += count;
    MainForm->DoKeyDown(VK_F1, 0);
  }
  state.counters["ticks_per_second"] = ticks / seconds;
  state.counters["work_per_tick_ms"] = work / ticks / 1000.0;
}
BENCHMARK(TicksWhileRecording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr int kFrames = 200;
constexpr int kFrameBytes = 320 * 240 * 3;

std::string PathIn(const char* directory) { return std::string(directory) + "/throughput_" + std::to_string(getpid()) + ".avi"; }

// The writer alone: the same raw 320 x 240 frames, 200 to a file on disk
// (/tmp) or in memory (/dev/shm).
void AviWriterThroughput(benchmark::State& state, const char* directory) {
  const std::string path = PathIn(directory);
  std::vector<std::uint8_t> frame(kFrameBytes, 0x5A);
  BITMAPINFOHEADER format{40, 320, 240, 1, 24, BI_RGB, kFrameBytes, 0, 0, 0, 0};
  for (auto _ : state) {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 24;
    AVIFileCreateStreamA(file, &stream, &info);
    AVIStreamSetFormat(stream, 0, &format, sizeof format);
    for (int i = 0; i < kFrames; ++i)
      AVIStreamWrite(stream, i, 1, frame.data(), kFrameBytes, AVIIF_KEYFRAME, nullptr, nullptr);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * kFrameBytes);
  std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(AviWriterThroughput, disk, "/tmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AviWriterThroughput, memory, "/dev/shm")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef HAVE_LIBAVFORMAT
void LibavformatAviThroughput(benchmark::State& state, const char* directory) {
  const std::string path = PathIn(directory);
  std::vector<std::uint8_t> frame(kFrameBytes, 0x5A);
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, "avi", path.c_str());
    AVStream* stream = avformat_new_stream(context, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    stream->codecpar->format = AV_PIX_FMT_BGR24;
    stream->codecpar->width = 320;
    stream->codecpar->height = 240;
    stream->codecpar->bits_per_coded_sample = 24;
    stream->time_base = {1, 24};
    avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(context, nullptr) < 0) state.SkipWithError("header");
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < kFrames; ++i) {
      packet->data = frame.data();
      packet->size = kFrameBytes;
      packet->pts = packet->dts = i;
      packet->duration = 1;
      packet->stream_index = 0;
      packet->flags = AV_PKT_FLAG_KEY;
      av_write_frame(context, packet);
    }
    av_packet_free(&packet);
    av_write_trailer(context);
    avio_closep(&context->pb);
    avformat_free_context(context);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * kFrameBytes);
  std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(LibavformatAviThroughput, disk, "/tmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LibavformatAviThroughput, memory, "/dev/shm")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
