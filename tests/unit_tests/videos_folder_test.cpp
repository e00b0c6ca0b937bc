// The user's videos folder as the environment and user-dirs.dirs give it,
// and the folders a recording there makes, kept only for a recording that
// starts.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/base/RecordingPlace.h"

namespace {

class VideosFolder : public ::testing::Test {
 protected:
  VideosFolder() {
    std::filesystem::create_directories(root + "/config");
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  }
  // The environment as it was, for the tests that run after in this process.
  ~VideosFolder() override {
    unsetenv("XDG_CONFIG_HOME");
    if (home)
      setenv("HOME", home->c_str(), 1);
    else
      unsetenv("HOME");
    std::filesystem::remove_all(root);
  }

  const std::string root = testing::TempDir() + "videos_folder_test_" + std::to_string(getpid());
  const std::optional<std::string> home =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
};

TEST_F(VideosFolder, ComesFromHomeAndUserDirsAsTheShellReadsThem) {
  const std::string passwdHome = getpwuid(getuid())->pw_dir;
  struct Case {
    const char* home;
    std::optional<std::string> videosLine;  // XDG_VIDEOS_DIR's line, where there is one
    std::string expected;
  };
  const Case cases[] = {
      {.home = "/home/ann", .videosLine = {}, .expected = "/home/ann/Videos/"},
      {.home = "/home/ann/", .videosLine = {}, .expected = "/home/ann/Videos/"},
      {.home = "/", .videosLine = {}, .expected = "/Videos/"},
      // A relative HOME counts as unset.
      {.home = "relative/ann", .videosLine = {}, .expected = passwdHome + "/Videos/"},
      {.home = "/home/ann", .videosLine = R"(XDG_VIDEOS_DIR="$HOME/Films")", .expected = "/home/ann/Films/"},
      {.home = "/", .videosLine = R"(XDG_VIDEOS_DIR="$HOME/Films")", .expected = "/Films/"},
      {.home = "/home/ann",
       .videosLine = R"(XDG_VIDEOS_DIR="$HOME/with\"quote")",
       .expected = "/home/ann/with\"quote/"},
      {.home = "/home/ann", .videosLine = R"(XDG_VIDEOS_DIR="/srv/a\$b\`c\\d")", .expected = "/srv/a$b`c\\d/"},
      // Other backslashes stay, as in the shell.
      {.home = "/home/ann", .videosLine = R"(XDG_VIDEOS_DIR="/srv/a\nb")", .expected = "/srv/a\\nb/"},
      // "\$HOME/x" is a relative path for the shell: not a usable folder.
      {.home = "/home/ann", .videosLine = R"(XDG_VIDEOS_DIR="\$HOME/x")", .expected = "/home/ann/Videos/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " " + c.videosLine.value_or("(no line)"));
    setenv("HOME", c.home, 1);
    std::filesystem::remove(root + "/config/user-dirs.dirs");
    if (c.videosLine) std::ofstream(root + "/config/user-dirs.dirs") << *c.videosLine << "\n";
    EXPECT_EQ(platform::UserVideosDirectory(), c.expected);
  }
}

// Folders made for a recording in the videos folder that does not start are
// removed again, the outermost last; those there before stay; a kept
// recording keeps them. Nothing is made outside the videos folder.
TEST_F(VideosFolder, FoldersMadeForARecordingStayOnlyWhenKept) {
  setenv("HOME", root.c_str(), 1);
  const std::string there = root + "/Videos";
  { const platform::RecordingFolders folders(root + "/elsewhere/test.avi"); }
  EXPECT_FALSE(std::filesystem::exists(root + "/elsewhere"));
  { const platform::RecordingFolders folders(there + "/test.avi"); }
  EXPECT_FALSE(std::filesystem::exists(there));
  std::filesystem::create_directories(there);
  const std::string path = there + "/a/b/c/test.avi";
  { const platform::RecordingFolders folders(path); }
  EXPECT_FALSE(std::filesystem::exists(there + "/a"));
  EXPECT_TRUE(std::filesystem::exists(there));
  {
    platform::RecordingFolders folders(path);
    EXPECT_TRUE(std::filesystem::is_directory(there + "/a/b/c"));
    folders.Keep();
  }
  EXPECT_TRUE(std::filesystem::is_directory(there + "/a/b/c"));
  // A path too long for the system: what was made of it goes again.
  const std::string deep = there + "/" + std::string(200, 'x');
  std::string tooLong = deep;
  while (tooLong.size() < 5000) tooLong += "/" + std::string(200, 'y');
  { const platform::RecordingFolders folders(tooLong + "/test.avi"); }
  EXPECT_FALSE(std::filesystem::exists(deep));
}

}  // namespace
