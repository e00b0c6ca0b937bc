// The Windows packages under Wine, in a Wine prefix made for the run, on
// the desktop the harness starts: the installer installs silently (files,
// Start menu entry, uninstall entry), the installed program records into
// the Videos folder and nothing under Program Files, the silent uninstall
// removes the package and leaves the recording; the zip's program records
// beside itself; the executable carries its icon, version and manifest; the
// installer's pages, clicked through, show what they say.
// The packages come from $TEXTURE_DEMO_INSTALLER and $TEXTURE_DEMO_ZIP, the
// executable from $TEXTURE_DEMO_WINDOWS, their bitness from
// $TEXTURE_DEMO_WINDOWS_BITS: a 32-bit installer installs into "Program Files
// (x86)" on 64-bit Windows and writes the registry's 32-bit view.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/DecodedFrames.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class WindowsPackages : public ::testing::Test {
 protected:
  // A fresh prefix, its home folder a temporary one too: Wine links the
  // prefix's Videos folder to the home's, and the user's own stays untouched.
  static void SetUpTestSuite() {
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Videos");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";
    const std::string made = RunIn(ShellWord(WINE_PREFIX_TOOL) + " || echo failed");
    ASSERT_EQ(made.find("failed"), std::string::npos) << made;
  }
  static void TearDownTestSuite() {
    RunIn(kWineServer + std::string(" -k"));
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
      if (entry.is_directory() && !entry.is_symlink())
        fs::permissions(entry, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }

  static std::string Environment() {
    return "HOME=" + ShellWord(home.string()) + " XDG_CONFIG_HOME= WINEPREFIX=" + ShellWord(prefix.string()) +
           " WINEDEBUG=-all ";
  }
  static std::string RunIn(const std::string& command) { return CommandOutput(Environment() + command + " 2>&1"); }
  // A Windows command run to its end, with every process it started
  // (installers hand over to copies of themselves); "failed" where it fails.
  static std::string Wine(const std::string& arguments) {
    const std::string output = RunIn(std::string(WINE64) + " " + arguments + " || echo failed; " + kWineServer + " -w");
    return output.find("failed") == std::string::npos ? output : "failed";
  }
  static bool ThirtyTwoBits() {
    const char* bits = std::getenv("TEXTURE_DEMO_WINDOWS_BITS");
    return bits && std::string(bits) == "32";
  }
  // The folder the installer puts the program's folder in.
  static std::string ProgramFiles() { return ThirtyTwoBits() ? "Program Files (x86)" : "Program Files"; }
  static std::string Registry(const std::string& key) {
    return Wine("reg query " + ShellWord(key) + (ThirtyTwoBits() ? " /reg:32" : ""));
  }
  // The program from a Windows path, its working folder the drive's root.
  static std::unique_ptr<RunningProgram> Start(const std::string& exe) {
    return std::make_unique<RunningProgram>(
        "/usr/bin/env", std::vector<std::string>{"HOME=" + home.string(), "XDG_CONFIG_HOME=",
                                                 "WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all", WINE64, exe});
  }
  // Records ten frames or more into `recording` with F1 ... F1, then closes.
  static void RecordTenFrames(const std::string& exe, const fs::path& recording) {
    auto program = Start(exe);
    const unsigned long window = WaitForDrawnWindow();
    ASSERT_NE(window, 0u) << "the program shows no cube";
    ASSERT_TRUE(RecordFrames(window, recording.string(), 10)) << "nothing recorded into " << recording;
    PressKeys(window, "F1");
    ASSERT_TRUE(CaptionBecomes(window, "Not capturing...."));
    PressKeys(window, "Escape");
    ASSERT_EQ(program->WaitForExit(20000), 0);
    EXPECT_GE(FfprobePacketCount(recording.string()), 10);
  }
  static std::set<std::string> Files(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
      names.insert(fs::relative(entry.path(), folder).string());
    return names;
  }

  static constexpr const char* kWineServer = WINESERVER;
  static inline const fs::path root = fs::temp_directory_path() / ("windows packages " + std::to_string(getpid()));
  static inline const fs::path home = root / "home";
  static inline const fs::path prefix = root / "prefix";
  static inline const fs::path drive = prefix / "drive_c";
  static inline const fs::path videos = drive / "users" / getpwuid(getuid())->pw_name / "Videos";
};

TEST_F(WindowsPackages, SilentInstallRecordsIntoVideosAndSilentUninstallLeavesTheRecordingOnly) {
  const std::set<std::string> before = Files(drive);
  ASSERT_NE(Wine(ShellWord(RequiredPath("TEXTURE_DEMO_INSTALLER")) + " /S"), "failed");
  const fs::path folder = drive / ProgramFiles() / "TTexture demo";
  const std::string installed = R"(C:\)" + ProgramFiles() + R"(\TTexture demo\)";
  EXPECT_EQ(Files(folder), (std::set<std::string>{"LICENSE.txt", "Uninstall.exe", "fan3.jpg", "texture-demo.exe"}));
  const fs::path menu = drive / "ProgramData/Microsoft/Windows/Start Menu/Programs/TTexture demo";
  EXPECT_EQ(Files(menu), (std::set<std::string>{"TTexture demo.lnk", "Uninstall.lnk"}));
  const std::string uninstallKey = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\texture-demo)";
  const std::string entry = Registry(uninstallKey);
  for (const std::string& value : std::vector<std::string>{
           "DisplayName    REG_SZ    TTexture demo", "DisplayVersion    REG_SZ    1.0.0",
           "Publisher    REG_SZ    The texture demo's developers",
           "DisplayIcon    REG_SZ    " + installed + "texture-demo.exe",
           "UninstallString    REG_SZ    \"" + installed + "Uninstall.exe\"", "EstimatedSize    REG_DWORD",
           "NoModify    REG_DWORD    0x1", "NoRepair    REG_DWORD    0x1"})
    EXPECT_NE(entry.find(value), std::string::npos) << value << " not in\n" << entry;

  // Program Files closed to the user as on Windows (as root, Unix leaves it
  // open: then nothing may appear in it all the same).
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  RecordTenFrames(installed + "texture-demo.exe", videos / "test.avi");
  EXPECT_EQ(Files(folder), (std::set<std::string>{"LICENSE.txt", "Uninstall.exe", "fan3.jpg", "texture-demo.exe"}));
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);

  ASSERT_NE(Wine("\"" + installed + "Uninstall.exe\" /S"), "failed");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_EQ(Registry(uninstallKey), "failed");
  EXPECT_EQ(Registry(R"(HKLM\Software\The texture demo's developers)"), "failed");
  // The uninstaller's copy of itself in the temporary folder goes at the
  // next restart, as on Windows; then nothing of the package is left.
  ASSERT_NE(Wine("wineboot --restart"), "failed");
  std::set<std::string> left = Files(drive);
  for (const std::string& name : before) left.erase(name);
  // Wine's restart leaves the copy's folder, empty, where Windows removes it too.
  std::erase_if(left, [](const std::string& name) { return fs::is_empty(drive / name); });
  EXPECT_EQ(left, std::set<std::string>{});
  EXPECT_GE(FfprobePacketCount((videos / "test.avi").string()), 10) << "the recording is gone";
}

TEST_F(WindowsPackages, UnpackedZipRecordsBesideItself) {
  const fs::path unpacked = root / "unpacked";
  fs::create_directories(unpacked);
  ASSERT_EQ(CommandOutput("cd " + ShellWord(unpacked.string()) + " && cmake -E tar xf " +
                          ShellWord(RequiredPath("TEXTURE_DEMO_ZIP")) + " 2>&1"),
            "");
  const fs::path zip = RequiredPath("TEXTURE_DEMO_ZIP");
  const fs::path folder = unpacked / zip.stem();  // texture-demo-VERSION-win64 or -win32
  EXPECT_EQ(Files(folder), (std::set<std::string>{"LICENSE.txt", "fan3.jpg", "texture-demo.exe"}));
  fs::remove(videos / "test.avi");
  RecordTenFrames((folder / "texture-demo.exe").string(), folder / "test.avi");
  EXPECT_FALSE(fs::exists(videos / "test.avi"));
}

// What wrestool finds in the executable, and what the program says of itself.
TEST_F(WindowsPackages, ExecutableCarriesItsIconVersionAndManifest) {
  const std::string exe = ShellWord(RequiredPath("TEXTURE_DEMO_WINDOWS"));
  // (Through a file: icotool reads a PNG image only from one it can seek in.)
  const std::string icon = ShellWord((root / "icon.ico").string());
  EXPECT_EQ(CommandOutput("wrestool -x -t14 " + exe + " > " + icon + " && icotool -l " + icon +
                          " | grep -o 'width=[0-9]*' | tr '\\n' ' '"),
            "width=16 width=24 width=32 width=48 width=64 width=128 width=256 ");
  // The largest image is a PNG, as Windows' own icons store it.
  EXPECT_EQ(CommandOutput("wrestool -x --raw -t3 -n7 " + exe + " | head -c 4 | tail -c 3"), "PNG");
  // The version resource's texts are UTF-16: their ASCII letters are read.
  const std::string version = CommandOutput("wrestool -x --raw -t16 " + exe + " | tr -d '\\000'");
  for (const char* text : {"FileVersion1.0.0", "ProductVersion1.0.0", "ProductNameTTexture demo",
                           "LegalCopyrightCopyright (c) 2026 The texture demo's developers"})
    EXPECT_NE(version.find(text), std::string::npos) << text;
  const std::string manifest = CommandOutput("wrestool -x --raw -t24 " + exe);
  for (const char* text : {"requestedExecutionLevel level=\"asInvoker\"", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",
                           "PerMonitorV2", "<activeCodePage", "Microsoft.Windows.Common-Controls"})
    EXPECT_NE(manifest.find(text), std::string::npos) << text;
  EXPECT_EQ(RunIn(std::string(WINE64) + " " + exe + " --version | tr -d '\\r'"),
            "texture-demo " + std::string(TEXTURE_DEMO_VERSION));
}

// What the installer's pages show, read off their controls as it runs:
// both paragraphs of the welcome text, the program's own line at the bottom
// of each page, the space the installed folder takes, and a box on the last
// page that starts the program (cleared here, so it does not).
TEST_F(WindowsPackages, InstallerPagesShowWhatTheySay) {
  auto installer = Start(RequiredPath("TEXTURE_DEMO_INSTALLER"));
  const std::string reader = std::string(WINE64) + " " + ShellWord(WINDOW_TEXTS) + " 'TTexture demo'";
  std::string shown;
  const auto pageShows = [&](const std::string& text) {
    return WaitUntil([&] { return (shown = RunIn(reader)).find(text) != std::string::npos; }, 60000);
  };
  const auto next = [&] { RunIn(reader + " click 1"); };  // NSIS's Next, Install and Finish button

  std::ifstream welcomeFile(WELCOME_TEXT);
  std::string first, second;
  std::getline(welcomeFile, first);
  std::getline(welcomeFile, second);
  ASSERT_TRUE(pageShows("Welcome to TTexture demo Setup")) << shown;
  EXPECT_NE(shown.find(first + "\\n\\n" + second), std::string::npos) << shown;
  next();
  ASSERT_TRUE(pageShows("License Agreement")) << shown;
  EXPECT_NE(shown.find("TTexture demo " + std::string(TEXTURE_DEMO_VERSION)), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Nullsoft"), std::string::npos) << shown;
  next();
  ASSERT_TRUE(pageShows("Space required: ")) << shown;
  const std::string required = shown.substr(shown.find("Space required: "));
  next();
  ASSERT_TRUE(pageShows("Choose Start Menu Folder")) << shown;
  next();
  // InstallOptions gives its n-th field the id 1199 + n: the run box is the
  // last page's fourth.
  ASSERT_TRUE(pageShows("&Run TTexture demo")) << shown;
  ASSERT_EQ(RunIn(reader + " uncheck 1203 || echo failed"), "");
  next();
  ASSERT_EQ(installer->WaitForExit(60000), 0);

  // The space it said it needs is what the folder takes, as NSIS counts it:
  // each file in whole KiB, shown in MiB to the nearest tenth.
  std::uint64_t kib = 0;
  const fs::path folder = drive / ProgramFiles() / "TTexture demo";
  for (const auto& entry : fs::directory_iterator(folder)) kib += (fs::file_size(entry) + 1023) / 1024;
  const std::uint64_t tenths = (kib * 10 + 512) / 1024;
  const std::string expected =
      "Space required: " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
  EXPECT_EQ(required.substr(0, expected.size()), expected);

  // The uninstaller, page by page: its caption names what it removes.
  auto uninstaller = Start((folder / "Uninstall.exe").string());
  const std::string uninstalling = std::string(WINE64) + " " + ShellWord(WINDOW_TEXTS) + " 'TTexture demo Uninstall'";
  std::string title = RunIn(uninstalling + " title");
  std::erase(title, '\r');  // Wine's console ends lines with CR LF
  EXPECT_EQ(title, "TTexture demo Uninstall");
  // Its Uninstall button, then Close once the folder is gone.
  EXPECT_TRUE(WaitUntil([&] { return RunIn(uninstalling + " click 1"), !fs::exists(folder); }, 60000));
  RunIn(uninstalling + " click 1");
}

}  // namespace
