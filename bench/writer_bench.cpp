// The AVI writer against libavformat's AVI muxer, writing the same raw
// 24-bit frames to a file on disk (/tmp) or in memory (/dev/shm): 200 frames
// of 320 x 240, 32 of 1920 x 1080, 8 of 4096 x 2160. The floor writes the
// same frame chunks with one writev each into a new file and nothing else:
// no headers, no index. Each benchmark writes
// one file untimed first, so neither side meets a cold page cache or a fresh
// path. Run it with repetitions and random interleaving (bench/run does), so
// that both sides see the same machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/VFW.h"

#ifdef HAVE_LIBAVFORMAT
extern "C" {
#include <libavformat/avformat.h>
}
#endif

namespace {

struct Recording {
  const char* directory;
  int width, height, frames;

  std::uint32_t FrameBytes() const { return static_cast<std::uint32_t>(width * height * 3); }
  std::string Path(const char* writer) const {
    return std::string(directory) + "/" + writer + "_" + std::to_string(width) + "_" + std::to_string(getpid()) +
           ".avi";
  }
};

void WriteWithOurs(const Recording& recording, const std::string& path, const std::vector<std::uint8_t>& frame) {
  const std::uint32_t bytes = recording.FrameBytes();
  BITMAPINFOHEADER format{40, recording.width, recording.height, 1, 24, BI_RGB, bytes, 0, 0, 0, 0};
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr);
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 24;
  AVIFileCreateStreamA(file, &stream, &info);
  AVIStreamSetFormat(stream, 0, &format, sizeof format);
  for (int i = 0; i < recording.frames; ++i)
    AVIStreamWrite(stream, i, 1, frame.data(), static_cast<LONG>(bytes), AVIIF_KEYFRAME, nullptr, nullptr);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

// Times `write` on the same frame over and over; the first file is not timed.
template <class Write>
void Throughput(benchmark::State& state, const Recording& recording, const char* writer, Write write) {
  const std::string path = recording.Path(writer);
  const std::vector<std::uint8_t> frame(recording.FrameBytes(), 0x5A);
  write(recording, path, frame);
  for (auto _ : state) write(recording, path, frame);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * recording.frames * recording.FrameBytes());
  std::filesystem::remove(path);
}

void AviWriterThroughput(benchmark::State& state, Recording recording) {
  Throughput(state, recording, "ours", WriteWithOurs);
}

void WriteTheFloor(const Recording& recording, const std::string& path, const std::vector<std::uint8_t>& frame) {
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const std::uint32_t bytes = recording.FrameBytes();
  char header[8] = {'0', '0', 'd', 'b'};
  std::memcpy(header + 4, &bytes, 4);
  iovec parts[2] = {{header, sizeof header}, {const_cast<std::uint8_t*>(frame.data()), bytes}};
  for (int i = 0; i < recording.frames; ++i)
    if (writev(fd, parts, 2) != static_cast<ssize_t>(sizeof header + bytes)) break;
  close(fd);
}

void NewFileWritevFloor(benchmark::State& state, Recording recording) {
  Throughput(state, recording, "floor", WriteTheFloor);
}

#ifdef HAVE_LIBAVFORMAT
void WriteWithLibavformat(const Recording& recording, const std::string& path, const std::vector<std::uint8_t>& frame) {
  AVFormatContext* context = nullptr;
  avformat_alloc_output_context2(&context, nullptr, "avi", path.c_str());
  AVStream* stream = avformat_new_stream(context, nullptr);
  stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
  stream->codecpar->format = AV_PIX_FMT_BGR24;
  stream->codecpar->width = recording.width;
  stream->codecpar->height = recording.height;
  stream->codecpar->bits_per_coded_sample = 24;
  stream->time_base = {1, 24};
  avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (avformat_write_header(context, nullptr) >= 0) {
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < recording.frames; ++i) {
      packet->data = const_cast<std::uint8_t*>(frame.data());
      packet->size = static_cast<int>(recording.FrameBytes());
      packet->pts = packet->dts = i;
      packet->duration = 1;
      packet->stream_index = 0;
      packet->flags = AV_PKT_FLAG_KEY;
      av_write_frame(context, packet);
    }
    av_packet_free(&packet);
    av_write_trailer(context);
  }
  avio_closep(&context->pb);
  avformat_free_context(context);
}

void LibavformatAviThroughput(benchmark::State& state, Recording recording) {
  Throughput(state, recording, "libavformat", WriteWithLibavformat);
}
#endif

}  // namespace

// One row per writer, medium and frame size; the 320 x 240 rows keep their
// old names ("disk", "memory").
int main(int argc, char** argv) {
  struct Medium {
    const char* name;
    const char* directory;
  };
  struct Size {
    const char* suffix;
    int width, height, frames;
  };
  const Medium media[] = {{"disk", "/tmp"}, {"memory", "/dev/shm"}};
  const Size sizes[] = {{"", 320, 240, 200}, {"_1920x1080", 1920, 1080, 32}, {"_4096x2160", 4096, 2160, 8}};
  using Writer = void (*)(benchmark::State&, Recording);
  std::vector<std::pair<const char*, Writer>> writers = {{"AviWriterThroughput", AviWriterThroughput},
                                                         {"NewFileWritevFloor", NewFileWritevFloor}};
#ifdef HAVE_LIBAVFORMAT
  writers.emplace_back("LibavformatAviThroughput", LibavformatAviThroughput);
#endif
  for (const auto& [family, writer] : writers)
    for (const Medium& medium : media)
      for (const Size& size : sizes)
        benchmark::RegisterBenchmark((std::string(family) + "/" + medium.name + size.suffix).c_str(), writer,
                                     Recording{medium.directory, size.width, size.height, size.frames})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
