// The packages as a distribution checks them: the .deb that cpack makes and
// the one the Debian source package builds (dpkg-buildpackage) are hardened,
// clean for lintian at its pedantic level, declare what they depend on, hold
// the same files, and come out byte for byte the same from two builds in two
// folders (one with spaces, an apostrophe and letters beyond ASCII in its name)
// under two umasks, every folder in them 0755.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/support/Program.h"

namespace {

using testing_support::CommandOutput;
using testing_support::ShellWord;

// What lintian -I --pedantic may say: the picture beside the program, which
// the program reads from its own folder.
constexpr const char* kLintianExpected = "P: texture-demo: image-file-in-usr-lib [usr/lib/texture-demo/fan3.jpg]";

class Packages : public ::testing::Test {
 protected:
  Packages() { std::filesystem::create_directories(root); }
  ~Packages() override { std::filesystem::remove_all(root); }

  // Runs a command; its output goes to a log, which is printed if it fails.
  bool Run(const std::string& command) {
    const std::string log = root + "/command.log";
    if (CommandOutput("(" + command + ") >" + ShellWord(log) + " 2>&1; echo $?") == "0") return true;
    ADD_FAILURE() << command << "\n" << CommandOutput("tail -n 40 " + ShellWord(log));
    return false;
  }

  // The packages that cpack makes of the build in `buildDir`, in `into`,
  // under the umask given: the .deb, whose path it returns, and the .tar.gz.
  std::string Cpack(const std::string& buildDir, const std::string& into, const std::string& umask = "022") {
    if (!Run("umask " + umask + " && cpack -G 'DEB;TGZ' --config " + ShellWord(buildDir + "/CPackConfig.cmake") +
             " -B " + ShellWord(into)))
      return "";
    return CommandOutput("ls " + ShellWord(into) + "/texture-demo_*.deb");
  }

  static std::string Tarball(const std::string& deb) {
    return std::filesystem::path(deb).parent_path() / "texture-demo-1.0.0-Linux.tar.gz";
  }

  // The project's files as the working tree has them (tracked, and new ones
  // not ignored), copied into `into`.
  bool CopySources(const std::string& into) {
    std::filesystem::create_directories(into);
    return Run("cd " + ShellWord(PROJECT_SOURCE_DIR) +
               " && git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C " + ShellWord(into));
  }

  // What a package holds: mode, owner and path of every entry, sorted.
  std::string Contents(const std::string& deb) {
    return CommandOutput("dpkg-deb -c " + ShellWord(deb) + " | awk '$6 != \"./\" {print $1, $2, $6, $7, $8}' | sort");
  }

  // hardening-check's verdicts on the packaged executable.
  std::string Hardening(const std::string& deb) {
    const std::string tree = root + "/unpacked";
    std::filesystem::remove_all(tree);
    if (!Run("dpkg-deb -x " + ShellWord(deb) + " " + ShellWord(tree))) return "";
    return CommandOutput("hardening-check " + ShellWord(tree + "/usr/lib/texture-demo/texture-demo"));
  }

  static void ExpectHardened(const std::string& verdicts) {
    for (const char* check : {"Position Independent Executable: yes", "Stack protected: yes",
                              "Fortify Source functions: yes", "Read-only relocations: yes", "Immediate binding: yes"})
      EXPECT_NE(verdicts.find(check), std::string::npos) << check << "\n" << verdicts;
  }

  std::string Lintian(const std::string& deb) {
    return CommandOutput("lintian -I --pedantic --allow-root " + ShellWord(deb) + " 2>&1");
  }

  static std::string Depends(const std::string& deb) {
    return CommandOutput("dpkg-deb -f " + ShellWord(deb) + " Depends");
  }

  const std::string root = testing::TempDir() + "package_test_" + std::to_string(getpid());
};

TEST_F(Packages, CpackDebIsHardenedReproducibleAndLintianClean) {
  const std::string deb = Cpack(PROJECT_BINARY_DIR, root + "/first");
  ASSERT_FALSE(deb.empty());
  ExpectHardened(Hardening(deb));
  // The build asked for stack clash protection; hardening-check only finds
  // it in functions whose frames need probing.
  EXPECT_NE(
      CommandOutput("readelf --debug-dump=info " + ShellWord(std::string(PROJECT_BINARY_DIR) + "/bin/texture-demo") +
                    " | grep -c -e '-fstack-clash-protection'"),
      "0");
  EXPECT_EQ(Lintian(deb), kLintianExpected);
  // Linked libraries as dpkg-shlibdeps finds them, with their versions; the
  // ones loaded by name at run time by hand.
  const std::string depends = Depends(deb);
  for (const char* needed : {"libgl1, libglu1-mesa, libglut3.12 | freeglut3, ",
                             "libc6 (>= ", "libstdc++6 (>= ", "libjpeg62-turbo (>= ", "libopengl0"})
    EXPECT_NE(depends.find(needed), std::string::npos) << needed << " in " << depends;

  // Folders are 0755 and files 0644 or 0755 in both packages.
  for (const std::string& listing :
       {CommandOutput("dpkg-deb -c " + ShellWord(deb)), CommandOutput("tar -tvzf " + ShellWord(Tarball(deb)))}) {
    std::istringstream lines(listing);
    for (std::string mode, rest; lines >> mode && std::getline(lines, rest);)
      EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rw-r--r--" || mode == "-rwxr-xr-x" || mode == "lrwxrwxrwx")
          << mode << rest;
  }

  // The same commit built again later, in a folder whose name has spaces,
  // an apostrophe and letters beyond ASCII (CMake itself takes no double
  // quote in a build folder's path), under another umask: the same bytes.
  const std::string sources = root + "/elsewhere/d\u00e9j\u00e0 vu, it's/texture-demo";
  ASSERT_TRUE(CopySources(sources));
  ASSERT_TRUE(Run("umask 077 && cmake -S " + ShellWord(sources) + " -B " + ShellWord(sources + "/build") +
                  " -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=" + PROJECT_BUILD_TYPE +
                  " -DTEXDEMO_CPPFLAGS=" + ShellWord(PROJECT_CPPFLAGS) +
                  " -DTEXTURE_DEMO_MAINTAINER=" + ShellWord(PROJECT_MAINTAINER) + " && cmake --build " +
                  ShellWord(sources + "/build") + " -j" + std::to_string(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)))));
  const std::string again = Cpack(sources + "/build", root + "/second", "077");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(CommandOutput("cmp " + ShellWord(deb) + " " + ShellWord(again) + " 2>&1"), "");
  EXPECT_EQ(CommandOutput("cmp " + ShellWord(Tarball(deb)) + " " + ShellWord(Tarball(again)) + " 2>&1"), "");
}

// Each package's menu entry starts the command where that package puts it:
// /usr/local/bin for the .tar.gz (unpacked with `sudo tar -C / -xzf`),
// /usr/bin for the .deb.
TEST_F(Packages, MenuEntriesNameTheCommandWhereEachPackagePutsIt) {
  const std::string packages = root + "/packages";
  ASSERT_TRUE(Run("cpack -G 'TGZ;DEB' --config " + ShellWord(std::string(PROJECT_BINARY_DIR) + "/CPackConfig.cmake") +
                  " -B " + ShellWord(packages)));
  struct Package {
    std::string unpack;  // into the folder that follows
    const char* prefix;
  };
  for (const Package& package : {Package{"tar -xzf " + ShellWord(packages) + "/texture-demo-*.tar.gz -C", "/usr/local"},
                                 Package{"dpkg-deb -x " + ShellWord(packages) + "/texture-demo_*.deb", "/usr"}}) {
    SCOPED_TRACE(package.unpack);
    const std::string tree = root + "/tree";
    std::filesystem::remove_all(tree);
    std::filesystem::create_directories(tree);
    ASSERT_TRUE(Run(package.unpack + " " + ShellWord(tree)));
    const std::string entry = tree + package.prefix + "/share/applications/texture-demo.desktop";
    EXPECT_EQ(CommandOutput("grep '^Exec=' " + ShellWord(entry)),
              std::string("Exec=\"") + package.prefix + "/bin/texture-demo\"");
    EXPECT_TRUE(std::filesystem::is_symlink(tree + package.prefix + "/bin/texture-demo"));
    EXPECT_EQ(CommandOutput("desktop-file-validate " + ShellWord(entry) + " 2>&1; echo $?"), "0");
  }
}

// The Debian source package, built twice in two folders: byte for byte the
// same package, hardened, lintian-clean, with the cpack package's files.
TEST_F(Packages, SourcePackageBuildsTheSamePackageTwiceWithTheCpackFiles) {
  std::vector<std::string> debs;
  for (const char* folder : {"/one/texture-demo", "/another/place/texture-demo"}) {
    const std::string sources = root + folder;
    ASSERT_TRUE(CopySources(sources));
    ASSERT_TRUE(Run("cd " + ShellWord(sources) + " && dpkg-buildpackage -us -uc -b"));
    debs.push_back(std::filesystem::path(sources).parent_path() / "texture-demo_1.0.0_amd64.deb");
  }
  EXPECT_EQ(CommandOutput("cmp " + ShellWord(debs[0]) + " " + ShellWord(debs[1]) + " 2>&1"), "");
  ExpectHardened(Hardening(debs[0]));
  EXPECT_EQ(Lintian(debs[0]), kLintianExpected);
  const std::string cpack = Cpack(PROJECT_BINARY_DIR, root + "/cpack");
  ASSERT_FALSE(cpack.empty());
  EXPECT_EQ(Contents(debs[0]), Contents(cpack));
  EXPECT_EQ(Depends(debs[0]), Depends(cpack));
}

// The words of a text with one space between each.
std::string Flowing(const std::string& text) {
  std::istringstream words(text);
  std::string flowing;
  for (std::string word; words >> word;) flowing += (flowing.empty() ? "" : " ") + word;
  return flowing;
}

// Every text that says where recordings go says it one way: an installed
// program records into test.avi in your videos folder, never into its own.
TEST(Texts, SayOneRecordingPlace) {
  const std::string source = PROJECT_SOURCE_DIR;
  const auto file = [&](const std::string& path) { return CommandOutput("cat " + ShellWord(source + "/" + path)); };
  struct Text {
    const char* name;
    std::string words;
  };
  const Text texts[] = {
      {"README", file("README.md")},
      {"manual page", file("packaging/texture-demo.1")},
      {"--help", CommandOutput(ShellWord(TEXTURE_DEMO) + " --help")},
      {"Debian package description", file("debian/control")},
      {"cpack package description", file("packaging/Packaging.cmake")},
      {"menu entry", file("app/texture-demo.desktop.in")},
      {"AppStream description", file("packaging/example.c_seed_69f70255.texture_demo.metainfo.xml.in")},
      {"Windows installer's welcome page", file("packaging/windows/welcome.txt")},
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(text.name);
    const std::string flowing = Flowing(text.words);
    EXPECT_NE(flowing.find("test.avi in your videos folder"), std::string::npos);
    for (const char* old : {"test.avi in the program's folder", "(/usr/lib/texture-demo)", "lib/texture-demo/test.avi",
                            "removes that recording"})
      EXPECT_EQ(flowing.find(old), std::string::npos) << old;
  }
}

// The Windows installer's welcome page says what README.md's Windows
// section says: each of its paragraphs is there, word for word.
TEST(Texts, InstallerWelcomeIsTheReadmes) {
  const std::string source = PROJECT_SOURCE_DIR;
  const std::string readme = Flowing(CommandOutput("cat " + ShellWord(source + "/README.md")));
  std::istringstream welcome(CommandOutput("cat " + ShellWord(source + "/packaging/windows/welcome.txt")));
  int paragraphs = 0;
  for (std::string paragraph; std::getline(welcome, paragraph); ++paragraphs)
    EXPECT_NE(readme.find(Flowing(paragraph)), std::string::npos) << paragraph;
  EXPECT_EQ(paragraphs, 2);
}

}  // namespace
