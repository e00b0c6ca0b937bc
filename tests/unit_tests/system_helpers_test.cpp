// The system helpers and the texture decoders on real files, in both builds:
// UTF-8 names, exact reads and their errors, the executable's folder,
// library loading by name, and libjpeg as each build links it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/base/FileInput.h"
#include "platform/base/Library.h"
#include "platform/base/SysUtils.h"
#include "tests/support/ImageFixtures.h"
#include "texture/ImageDecoders.h"
#include "texture/JpegReader.h"

namespace {

using testing_support::Bytes;

class FileOnDisk : public ::testing::Test {
 protected:
  FileOnDisk() { std::filesystem::create_directories(folder_); }
  ~FileOnDisk() override { std::filesystem::remove_all(folder_); }

  // A folder of this test's own, named in several scripts.
  const std::filesystem::path& Folder() const { return folder_; }
  // A file of `bytes` in the test's folder; its path in UTF-8, as the program passes paths.
  std::string File(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path path = folder_ / std::filesystem::u8path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() /
      std::filesystem::u8path("system helpers ✓ проверка " + std::to_string(std::random_device()()) + " " +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(FileOnDisk, ReadsExactlyStepsOverAndSaysWhyItCannot) {
  const std::string path = File("ünïcode名.bin", Bytes{1, 2, 3, 4, 5, 6, 7});
  ASSERT_TRUE(platform::FileExists(path));
  platform::InputFile file(path);
  ASSERT_TRUE(file.Opened()) << file.OpenError();
  EXPECT_EQ(file.Remaining(), 7u);
  std::uint8_t two[2]{};
  ASSERT_TRUE(file.ReadExact(two, 2));
  EXPECT_EQ(two[1], 2);
  EXPECT_TRUE(file.Skip(3));
  EXPECT_EQ(file.Remaining(), 2u);
  EXPECT_FALSE(file.Skip(3));
  std::uint8_t three[3]{};
  try {
    file.ReadOrRaise(three, 3);
    ADD_FAILURE() << "read past the end";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), "Read beyond end of file");
  }

  platform::InputFile missing(path + ".none");
  EXPECT_FALSE(missing.Opened());
  EXPECT_EQ(missing.OpenError(), "File not found");
  const std::u8string folder = Folder().u8string();
  EXPECT_FALSE(platform::FileExists(std::string(folder.begin(), folder.end())));
}

TEST(Executable, ItsFolderEndsWithASeparatorAndHoldsIt) {
  const std::string path = platform::ExePath(), folder = platform::ExeDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
  EXPECT_EQ(path.substr(0, folder.size()), folder);
  EXPECT_TRUE(platform::FileExists(path)) << path;
}

TEST(SharedLibraryByName, LoadsASystemLibraryAndFindsItsEntries) {
#ifdef _WIN32
  const platform::SharedLibrary library("kernel32.dll");
  const char* entry = "GetTickCount";
#else
  const platform::SharedLibrary library("libc.so.6");
  const char* entry = "getpid";
#endif
  ASSERT_TRUE(library.Loaded());
  EXPECT_NE(library.Symbol(entry), nullptr);
  EXPECT_EQ(library.Symbol("NoSuchEntryAnywhere"), nullptr);
  EXPECT_FALSE(platform::SharedLibrary("no-such-library-anywhere").Loaded());
}

// A library loaded for the process stays once its object is gone; on Linux
// one loaded for the object goes with it (Wine keeps its own DLLs loaded).
TEST(SharedLibraryTest, ALibraryLoadedForTheProcessStaysAfterItsObject) {
#ifdef _WIN32
  const auto stillLoaded = [](const char* name) { return GetModuleHandleA(name) != nullptr; };
  const char* name = "winmm.dll";
#else
  const auto stillLoaded = [](const char* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  };
  // Two small libraries of the tests', which keep nothing once unloaded.
  const char* name = GL_WITH_CHOOSER;
  const char* freed = PARTIAL_GL;
  ASSERT_FALSE(stillLoaded(freed));
  ASSERT_TRUE(platform::SharedLibrary(freed).Loaded());
  EXPECT_FALSE(stillLoaded(freed));
#endif
  ASSERT_FALSE(stillLoaded(name));
  ASSERT_TRUE(platform::SharedLibrary(name, platform::SharedLibrary::Lifetime::kProcess).Loaded());
  EXPECT_TRUE(stillLoaded(name));
}

TEST_F(FileOnDisk, EveryDecoderReadsItsFormatFromDisk) {
  // Top row red, green; bottom row blue, white: R, G, B, top row first.
  const Bytes topFirst{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  auto read = [](const std::string& path) {
    platform::InputFile file(path);
    Bytes bytes(static_cast<std::size_t>(file.Remaining()));
    EXPECT_TRUE(file.ReadExact(bytes.data(), bytes.size()));
    return bytes;
  };

  // TGA and BMP hold B, G, R bottom row first; the decoders give R, G, B.
  const Bytes bgrBottomFirst{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
  {
    const Bytes bytes = read(File("a.tga", testing_support::TgaFile({.width = 2, .height = 2}, bgrBottomFirst)));
    decoding::MemorySource source(bytes);
    decoding::TgaHeader header;
    ByteArray pixels;
    ASSERT_EQ(decoding::DecodeTga(source, header, pixels), decoding::Decoded::kDecoded);
    EXPECT_EQ(Bytes(pixels.data(), pixels.data() + pixels.size()),
              (Bytes{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
  }
  {
    Bytes rows = bgrBottomFirst;
    rows.insert(rows.begin() + 6, {0, 0});  // each row padded to 4 bytes
    rows.insert(rows.end(), {0, 0});
    const Bytes bytes = read(File("a.bmp", testing_support::BmpFile({.width = 2, .height = 2, .sizeImage = 16}, rows)));
    decoding::MemorySource source(bytes);
    decoding::BmpHeader header;
    ByteArray pixels;
    ASSERT_EQ(decoding::DecodeBmp(source, header, pixels), decoding::Decoded::kDecoded);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);
  }
  {
    const Bytes wal = read(File("a.wal", testing_support::WalFile(2, 1, {3, 200})));
    const Bytes palette = read(File("a.pal", testing_support::PaletteFile(768)));
    decoding::MemorySource image(wal), colours(palette);
    decoding::WalHeader header;
    ByteArray rgb;
    ASSERT_EQ(decoding::DecodeWal(image, colours, header, rgb), decoding::Decoded::kDecoded);
    EXPECT_EQ(Bytes(rgb.data(), rgb.data() + rgb.size()), (Bytes{3, 252, 1, 200, 55, 100}));
  }
  {
    JpegReader jpeg(read(File("a.jpg", testing_support::JpegFile(2, 2, topFirst))));
    ASSERT_TRUE(jpeg.ReadHeader(1u << 20));
    EXPECT_EQ(jpeg.Width(), 2u);
    ByteArray rgba;
    jpeg.DecodeTo(rgba);
    ASSERT_EQ(rgba.size(), 16u);
    // Bottom row first, R, G, B, A: blue then white.
    const Bytes expected{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(rgba[i], expected[i], 12) << i;
  }
}

}  // namespace
