// Decoding a file into the texture's pixel layout: each loader against
// stb_image and DevIL converting to the same layout, and the JPEG loader
// against TurboJPEG's own decode to bottom-up RGBA, on the same files in the
// same run. Run it with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 as well.
//   texture_bench [benchmark options]
//   texture_bench --peak-memory FORMAT   one load of the 4096 x 4096 file, peak memory
#include <IL/il.h>
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <sys/resource.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/ImageFixtures.h"
#include "texture/GLTexture.h"

namespace {

using namespace testing_support;

const std::string kDirectory = "/tmp/texture_bench";

std::string PathOf(const std::string& name) { return kDirectory + "/" + name; }

// A colourful picture with fine detail, R, G, B, top row first.
Bytes Picture(int size) {
  Bytes rgb(static_cast<std::size_t>(size) * size * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      noise = noise * 1103515245u + 12345u;
      const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 3;
      rgb[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.01) + (noise >> 28));
      rgb[i + 1] = static_cast<std::uint8_t>(128 + 100 * std::cos(y * 0.013) + (noise >> 29));
      rgb[i + 2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
  return rgb;
}

// The benchmark's files, written once.
void WriteFiles() {
  if (std::filesystem::exists(PathOf("done"))) return;
  std::filesystem::create_directories(kDirectory);
  const int size = 4096;
  const Bytes rgb = Picture(size);
  WriteFile(PathOf("baseline.jpg"), JpegFile(size, size, rgb, {.quality = 90, .fullChroma = false}));
  WriteFile(PathOf("progressive.jpg"),
            JpegFile(size, size, rgb, {.quality = 90, .fullChroma = false, .progressive = true}));
  Bytes bgr(rgb.size()), bgra;
  bgra.reserve(rgb.size() / 3 * 4);
  // Stored bottom row first, as BMP and TGA usually are.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::size_t from = (static_cast<std::size_t>(size - 1 - y) * size + x) * 3;
      const std::size_t to = (static_cast<std::size_t>(y) * size + x) * 3;
      bgr[to] = rgb[from + 2], bgr[to + 1] = rgb[from + 1], bgr[to + 2] = rgb[from];
      bgra.insert(bgra.end(), {rgb[from + 2], rgb[from + 1], rgb[from], 200});
    }
  WriteFile(PathOf("image.bmp"),
            BmpFile({.width = size, .height = size, .sizeImage = static_cast<std::uint32_t>(bgr.size())}, bgr));
  WriteFile(PathOf("image24.tga"), TgaFile({.width = size, .height = size, .depth = 24}, bgr));
  WriteFile(PathOf("image32.tga"), TgaFile({.width = size, .height = size, .depth = 32, .descriptor = 8}, bgra));
  Bytes indices(1024 * 1024);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 10));
  WriteFile(PathOf("image.wal"), WalFile(1024, 1024, indices));
  WriteFile(PathOf("palette.pal"), PaletteFile(768));
  WriteFile(PathOf("done"), {});
}

// Our loaders; the GL entries are not bound, so the upload costs nothing.
void Ours(benchmark::State& state, const char* file) {
  for (auto _ : state) {
    TTexture texture;
    benchmark::DoNotOptimize(texture.LoadFromFile(PathOf(file)));
  }
}

// stb_image, flipped to bottom row first; `components` as our layout has them.
void Stb(benchmark::State& state, const char* file, int components) {
  stbi_set_flip_vertically_on_load(1);
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(PathOf(file).c_str(), &width, &height, &channels, components);
    if (!pixels) state.SkipWithError("stb_image failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

// DevIL, converted to our layout (bottom row first) and copied out.
void Devil(benchmark::State& state, const char* file, ILenum format) {
  ilInit();
  ilEnable(IL_ORIGIN_SET);
  ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
  for (auto _ : state) {
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (!ilLoadImage(PathOf(file).c_str()) || !ilConvertImage(format, IL_UNSIGNED_BYTE))
      state.SkipWithError("DevIL failed");
    const auto size = static_cast<std::size_t>(ilGetInteger(IL_IMAGE_WIDTH)) * ilGetInteger(IL_IMAGE_HEIGHT) *
                      (format == IL_RGBA ? 4 : 3);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(size));
    ilCopyPixels(0, 0, 0, static_cast<ILuint>(ilGetInteger(IL_IMAGE_WIDTH)),
                 static_cast<ILuint>(ilGetInteger(IL_IMAGE_HEIGHT)), 1, format, IL_UNSIGNED_BYTE, pixels);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    ilDeleteImages(1, &image);
  }
}

// TurboJPEG's decode to bottom-up RGBA, the file read first as ours is.
void TurboJpeg(benchmark::State& state, const char* file) {
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    std::vector<unsigned char> jpeg(std::filesystem::file_size(PathOf(file)));
    std::ifstream(PathOf(file), std::ios::binary)
        .read(reinterpret_cast<char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace);
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
    tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, width, 0, height, TJPF_RGBA, TJFLAG_BOTTOMUP);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  tjDestroy(handle);
}

#define PEERS(name, file, stbComponents, devilFormat)                                              \
  BENCHMARK_CAPTURE(Ours, name, file)->Unit(benchmark::kMillisecond)->UseRealTime();               \
  BENCHMARK_CAPTURE(Stb, name, file, stbComponents)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  BENCHMARK_CAPTURE(Devil, name, file, devilFormat)->Unit(benchmark::kMillisecond)->UseRealTime()

PEERS(jpeg_baseline, "baseline.jpg", 4, IL_RGBA);
BENCHMARK_CAPTURE(TurboJpeg, jpeg_baseline, "baseline.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
PEERS(jpeg_progressive, "progressive.jpg", 4, IL_RGBA);
BENCHMARK_CAPTURE(TurboJpeg, jpeg_progressive, "progressive.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
PEERS(bmp_24, "image.bmp", 3, IL_RGB);
PEERS(tga_24, "image24.tga", 3, IL_RGB);
PEERS(tga_32, "image32.tga", 4, IL_RGBA);
BENCHMARK_CAPTURE(Ours, wal_1024, "image.wal")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Devil, wal_1024, "image.wal", IL_RGB)->Unit(benchmark::kMillisecond)->UseRealTime();

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One load in a fresh process: how far the peak rises above the file and Data.
int PeakMemory(const std::string& file) {
  const long before = PeakKiB();
  TTexture texture;
  if (!texture.LoadFromFile(PathOf(file))) return 1;
  const double rise = static_cast<double>(PeakKiB() - before) / 1024.0;
  const double fileMiB = static_cast<double>(std::filesystem::file_size(PathOf(file))) / (1 << 20);
  const double dataMiB = static_cast<double>(texture.Image.Data.size()) / (1 << 20);
  std::printf("%s: peak rose %.1f MiB; file %.1f MiB + Data %.1f MiB = %.1f MiB; beyond: %.2f MiB\n", file.c_str(),
              rise, fileMiB, dataMiB, fileMiB + dataMiB, rise - fileMiB - dataMiB);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  WriteFiles();
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return PeakMemory(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
