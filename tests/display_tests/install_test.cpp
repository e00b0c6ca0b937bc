// The program installed as a desktop program: `cmake --install` into a prefix
// whose path has spaces and quotes, the command started from elsewhere and
// recording into the videos folder, the desktop entry validated and launched
// the way desktops launch it; another user's install of their own build
// after root installed it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/DecodedFrames.h"
#include "tests/support/Desktop.h"
#include "tests/support/Program.h"

namespace {

using testing_support::CommandOutput;
using testing_support::RunningProgram;
using testing_support::ShellWord;

class InstalledProgram : public ::testing::Test {
 protected:
  InstalledProgram() {
    std::filesystem::create_directories(prefix);
    installed = CommandOutput("cmake --install " + ShellWord(TEXTURE_DEMO_BUILD_DIR) + " --prefix " +
                              ShellWord(prefix) + " >/dev/null 2>&1; echo $?") == "0";
  }
  ~InstalledProgram() override { std::filesystem::remove_all(root); }

  const std::string root = testing::TempDir() + "install_test_" + std::to_string(getpid());
  const std::string prefix = root + "/a prefix \"with\" $pace's";
  const std::string entry = prefix + "/share/applications/texture-demo.desktop";
  bool installed = false;
};

// An installed program writes nothing under its prefix at run time, root's
// included: it records into the user's videos folder.
TEST_F(InstalledProgram, CommandShowsTheTexturedCubeAndRecordsIntoTheVideosFolder) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  ASSERT_TRUE(installed);
  for (const char* file :
       {"/bin/texture-demo", "/lib/texture-demo/texture-demo", "/lib/texture-demo/fan3.jpg",
        "/share/applications/texture-demo.desktop", "/share/icons/hicolor/48x48/apps/texture-demo.png",
        "/share/icons/hicolor/256x256/apps/texture-demo.png"})
    EXPECT_TRUE(std::filesystem::exists(prefix + file)) << file;
  EXPECT_TRUE(std::filesystem::is_symlink(prefix + "/bin/texture-demo"));
  const std::string stamp = root + "/installed";
  std::ofstream{stamp};

  // Started by its command, from a working directory that is not its folder.
  const std::string home = root + "/home";
  RunningProgram program("/usr/bin/env", {"-u", "XDG_CONFIG_HOME", "HOME=" + home, prefix + "/bin/texture-demo"});
  const unsigned long window = testing_support::WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  const std::vector<std::uint8_t> shot = testing_support::WaitForDrawnPicture(window);
  EXPECT_GT(testing_support::LitPixels(shot), 2000);
  int lit = 0;
  // An untextured cube is all white.
  EXPECT_LT(testing_support::ShareOf(shot, 255, 255, 255, 0, lit), 0.5) << "the cube is not textured: no fan3.jpg";
  testing_support::PressKeys(window, "F1");
  EXPECT_TRUE(testing_support::WaitForMoreFrames(home + "/Videos/test.avi", 10));
  testing_support::PressKeys(window, "F1 Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
  EXPECT_GE(testing_support::FfmpegFrameCount(home + "/Videos/test.avi"), 10);
  EXPECT_EQ(CommandOutput("find " + ShellWord(prefix) + " -newer " + ShellWord(stamp)), "");
}

TEST_F(InstalledProgram, DesktopEntryIsValidAndLaunchesTheProgram) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  ASSERT_TRUE(installed);
  EXPECT_EQ(CommandOutput("desktop-file-validate " + ShellWord(entry) + " 2>&1; echo $?"), "0");
  // GLib reads the entry's Exec as desktops do.
  // Its output goes elsewhere: the program would hold the pipe open.
  CommandOutput("cd / && gio launch " + ShellWord(entry) + " >/dev/null 2>&1");
  const unsigned long window = testing_support::WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  testing_support::PressKeys(window, "Escape");
  EXPECT_TRUE(testing_support::WaitUntil(
      [] { return CommandOutput("xdotool search --onlyvisible --name '^TTexture demo$'").empty(); }));
}

// A user installs a build of theirs into their own prefix after root
// installed it: the install writes only under its prefix and replaces the
// record of root's install (install_manifest.txt, which CMake writes into the
// build), nothing else in the build, where root's install made nothing. The
// user builds their own copy of the sources, in a folder of theirs: the
// checkout may lie where they may not read it.
TEST_F(InstalledProgram, AUserInstallsTheirBuildAfterRootDid) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  if (getuid() != 0) GTEST_SKIP() << "acts as another user: needs root";
  constexpr uid_t kUser = 65534;  // nobody
  const std::filesystem::path own = root + "/user";
  const std::filesystem::path sources = own / "sources", build = own / "build";
  std::filesystem::create_directories(sources);
  std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  // The sources without the builds and the history.
  for (const auto& item : std::filesystem::directory_iterator(TEXTURE_DEMO_SOURCE_DIR)) {
    if (item.path().filename() == ".git" || std::filesystem::exists(item.path() / "CMakeCache.txt")) continue;
    std::filesystem::copy(item.path(), sources / item.path().filename(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }
  ASSERT_EQ(CommandOutput("chown -R " + std::to_string(kUser) + ":" + std::to_string(kUser) + " " +
                          ShellWord(own.string()) + " 2>&1"),
            "");
  const auto asUser = [&](const std::string& command) {
    return CommandOutput("setpriv --reuid=" + std::to_string(kUser) + " --regid=" + std::to_string(kUser) +
                         " --clear-groups -- env HOME=" + ShellWord(own.string()) + " " + command +
                         " 2>&1 >/dev/null; echo $?");
  };
  ASSERT_EQ(
      asUser("cmake -S " + ShellWord(sources.string()) + " -B " + ShellWord(build.string()) + " -DBUILD_TESTING=OFF"),
      "0");
  ASSERT_EQ(asUser("cmake --build " + ShellWord(build.string()) + " -j\"$(nproc)\""), "0");
  ASSERT_EQ(CommandOutput("cmake --install " + ShellWord(build.string()) + " --prefix " + ShellWord(prefix) +
                          " 2>&1 >/dev/null; echo $?"),
            "0");
  EXPECT_EQ(
      asUser("cmake --install " + ShellWord(build.string()) + " --prefix " + ShellWord((own / ".local").string())),
      "0");
  EXPECT_EQ(
      CommandOutput("grep '^Exec=' " + ShellWord((own / ".local/share/applications/texture-demo.desktop").string())),
      "Exec=\"" + (own / ".local/bin/texture-demo").string() + "\"");
}

// What a distribution checks: the manual page renders without a warning (all
// of groff's) and the AppStream metadata validates. The packages have tests
// of their own.
TEST_F(InstalledProgram, ManualPageAndMetadataPassTheirChecks) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  ASSERT_TRUE(installed);
  const std::string page = ShellWord(prefix + "/share/man/man1/texture-demo.1.gz");
  EXPECT_EQ(
      CommandOutput("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 -Z " + page + " 2>&1 >/dev/null"),
      "");
  EXPECT_NE(CommandOutput("LC_ALL=C.UTF-8 MANWIDTH=80 man -l " + page + " 2>&1").find("Could not open/create AVI file"),
            std::string::npos);
  const std::string metainfo = prefix + "/share/metainfo/example.c_seed_69f70255.texture_demo.metainfo.xml";
  const std::string validation = CommandOutput("appstreamcli validate --no-net " + ShellWord(metainfo) + " 2>&1");
  EXPECT_NE(validation.find("Validation was successful"), std::string::npos) << validation;
  EXPECT_EQ(validation.find("W:"), std::string::npos) << validation;
}

}  // namespace
