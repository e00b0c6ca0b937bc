// The program on a real X server: the picture of the cube against its
// silhouette computed from the matrices, and the real executable driven from
// outside with xdotool.
#include "tests/support/Program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/Main.h"
#include "platform/base/SysUtils.h"
#include "tests/support/Desktop.h"
#include "tests/support/FixedTick.h"
#include "tests/support/FormLoop.h"
#include "tests/support/WindowImage.h"

// After GoogleTest: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;
using Vector = std::array<double, 4>;

// Vectors are columns, so in a product a * b it is b that acts on a point first. The sum needs m
// to start at zero, which the empty braces see to.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

Vector Transform(const Matrix& m, const Vector& v) {
  Vector r{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) r[i] += m[i][k] * v[k];
  return r;
}

// fovy is the full vertical angle in degrees, so dividing by 360 gives half of it in radians: 30
// becomes 15 degrees and f is about 3.73. The last row sets w to -z, the distance in front of the
// eye, by which x and y are divided later.
Matrix Perspective(double fovy, double aspect, double zNear, double zFar) {
  const double f = 1.0 / std::tan(fovy * std::numbers::pi / 360.0);
  return {{{f / aspect, 0, 0, 0},
           {0, f, 0, 0},
           {0, 0, (zFar + zNear) / (zNear - zFar), 2 * zFar * zNear / (zNear - zFar)},
           {0, 0, -1, 0}}};
}

// Axis 0 turns about x; any other value turns about y.
Matrix Rotation(double degrees, int axis) {
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  if (axis == 0) return {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 0, 0, 1}}};
  return {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}}};
}

struct Point {
  double x, y;
};

// Twice the signed area of the triangle o, a, b: (0,0), (1,0), (0,1) gives 1, swapping a and b
// gives -1, and three points on a line give 0.
double Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise convex hull.
std::vector<Point> Hull(std::vector<Point> points) {
  // Both passes below rely on this order: the first walks the points left to right for one chain
  // of the hull, the second walks back for the other.
  std::sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Point> hull(2 * points.size());
  std::size_t k = 0;
  // A point is dropped when the turn through it is not strictly positive, so duplicates and points
  // in the middle of an edge go too, and no edge of the result has length zero.
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The last sorted point already ends the first chain, so the walk starts one before it. The
  // bound t keeps this pass from popping anything of the first chain.
  for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  // The second pass ends on the point the first began with; it is cut off here so that it stands
  // in the hull once.
  hull.resize(k - 1);
  return hull;
}

// Signed distance of a point inside the hull to its nearest edge (negative outside).
double Inside(const std::vector<Point>& hull, const Point& p) {
  double nearest = 1e9;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Point& a = hull[i];
    const Point& b = hull[(i + 1) % hull.size()];
    // Twice the triangle's area over its base is its height, the distance to the edge's line,
    // positive on the inner side because the hull runs in Cross's positive direction. Past a
    // corner this understates the true distance, which only makes the test more lenient there.
    nearest = std::min(nearest, Cross(a, b, p) / std::hypot(b.x - a.x, b.y - a.y));
  }
  return nearest;
}

// The cube's outline in window pixels (y down) after `elapsed` milliseconds.
std::vector<Point> Silhouette(std::uint32_t elapsed) {
  // The product ends as projection, shift, x turn, y turn, so a corner is turned about y first,
  // then x, then moved 10 away. The angles are divided in float: 2000000 ms gives 40000 and about
  // 33333.33 degrees, where neighbouring floats lie some 0.004 degrees apart.
  Matrix m = Perspective(30.0, static_cast<double>(320.0f / 240.0f), 1.0, 100.0);
  m = Multiply(m, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -10}, {0, 0, 0, 1}}});
  m = Multiply(m, Rotation(static_cast<float>(elapsed) / 50.0f, 0));
  m = Multiply(m, Rotation(static_cast<float>(elapsed) / 60.0f, 1));
  std::vector<Point> corners;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: i = 5 is the corner (1, -1, 1).
    const Vector clip = Transform(m, {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0, 1.0});
    // Division by w gives -1 to 1, which is spread over 320 by 240 with y flipped: (0, 0) lands on
    // (160, 120). The flip comes before Hull, so the sign that Inside relies on holds in window
    // coordinates.
    corners.push_back({(clip[0] / clip[3] + 1) * 160.0, 240.0 - (clip[1] / clip[3] + 1) * 120.0});
  }
  return Hull(corners);
}

TEST(CubePicture, MatchesTheSilhouetteOfItsMatrices) {
  for (std::uint32_t elapsed : {0u, 4321u, 2000000u}) {
    // The clock stands at 777 while the form is made and shown and then moves on by elapsed.
    // Silhouette is given elapsed alone, so a picture turned by the absolute tick would not match.
    testing_support::FixedTick tick{777};
    testing_support::WindowImage image;
    {
      TApplication application;
      application.CreateForm(MainForm);
      MainForm->Show();
      tick.Set(777 + elapsed);
      ASSERT_TRUE(testing_support::RunUntilPresented(application, 2));
      image = testing_support::ReadWindow(MainForm->Handle());
    }
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    const std::vector<Point> hull = Silhouette(elapsed);
    int wrong = 0, lit = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        // Pixels are measured at their centres, hence the halves.
        const double depth = Inside(hull, {x + 0.5, y + 0.5});
        const bool black = image.At(x, y) == 0;
        lit += !black;
        // A band of 1.5 pixels on either side of the outline is not judged. Deeper inside, any
        // pixel that is exactly 0 counts as wrong, even one the texture itself made black.
        if (depth > 1.5 && black) ++wrong;
        if (depth < -1.5 && !black) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "elapsed " << elapsed;
    // A loose floor: at elapsed 0 the front face alone is about 99.5 pixels square, some 9900
    // pixels.
    EXPECT_GT(lit, 2000) << "elapsed " << elapsed;
  }
}

using testing_support::CommandOutput;
using testing_support::RunningProgram;

// The images of a window's _NET_WM_ICON, each its side and the alpha of its
// centre pixel; nothing where the property is missing or malformed.
std::vector<std::pair<unsigned long, unsigned long>> IconImages(unsigned long window) {
  std::vector<std::pair<unsigned long, unsigned long>> images;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return images;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Success does not mean that the property exists, so data and format are checked as well. The
  // length is counted in 32-bit units; the four icons expected below take 7688 of them.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                         &type, &format, &count, &remaining, &data) == Success &&
      data && format == 32) {
    // Xlib returns format 32 data as an array of C longs, even where a long has 64 bits.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long at = 0; at + 2 <= count;) {
      const unsigned long width = values[at], height = values[at + 1];
      // The loop's condition keeps count - at - 2 from wrapping below zero. One bad header also
      // discards the images read before it.
      if (width != height || width == 0 || width * height > count - at - 2) {
        images.clear();
        break;
      }
      // Two header values, then the rows: for side 16 the centre is at + 2 + 128 + 8. Alpha is the
      // top byte of the 32-bit pixel, and the mask removes whatever a wider long holds above it.
      images.emplace_back(width, values[at + 2 + width * (height / 2) + width / 2] >> 24 & 0xFF);
      at += 2 + width * height;
    }
  }
  if (data) XFree(data);
  XCloseDisplay(display);
  return images;
}

TEST(Program, WindowTitleSizeAndPlaceThenEscapeEndsIt) {
  RunningProgram program(TEXTURE_DEMO);
  const unsigned long window = testing_support::WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  const std::string id = std::to_string(window);
  EXPECT_EQ(CommandOutput("xdotool getwindowname " + id), "TTexture demo");
  const std::string info = CommandOutput("xwininfo -id " + id);
  // The newline is part of the match, so that a width of 3200 does not pass.
  EXPECT_NE(info.find("Width: 320\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 240\n"), std::string::npos) << info;
  // Its icon for task bars and switchers, opaque at the centre.
  const std::vector<std::pair<unsigned long, unsigned long>> icon = {{16, 255}, {32, 255}, {48, 255}, {64, 255}};
  EXPECT_EQ(IconImages(window), icon);
  // At 192, 107; under a window manager its frame is there, the client a
  // border and a title bar further in.
  const int inset = testing_support::UnderWindowManager() ? 40 : 0;
  const int x = testing_support::XwininfoField(info, "Absolute upper-left X");
  const int y = testing_support::XwininfoField(info, "Absolute upper-left Y");
  // With the bare server inset is 0, and the two bounds together demand exactly 192 and 107.
  EXPECT_GE(x, 192) << info;
  EXPECT_LE(x, 192 + inset) << info;
  EXPECT_GE(y, 107) << info;
  EXPECT_LE(y, 107 + inset) << info;

  // Other keys change nothing: once the F1 pressed after them has shown, the
  // program still runs.
  testing_support::PressKeys(window, "F2 a shift+b F1");
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return CommandOutput("xdotool getwindowname " + id) == "Capture in progress..."; }));
  EXPECT_TRUE(program.Running());

  // The first key stops the recording begun above, so Escape comes with no capture running.
  testing_support::PressKeys(window, "F1 Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
}

// What it says without a display it can open, and what --help says then.
TEST(Program, WithoutADisplayItSaysWhyAndEnds) {
  struct Case {
    const char* environment;
    const char* says;
  };
  const Case cases[] = {
      {"", "texture-demo: cannot open the X display (is DISPLAY set?)\nexit 1"},
      {"WAYLAND_DISPLAY=no-such-compositor XDG_RUNTIME_DIR=/tmp",
       "texture-demo: the Wayland compositor WAYLAND_DISPLAY=no-such-compositor names does not answer, and the X "
       "display cannot be opened either (is DISPLAY set?)\nexit 1"},
      {"TEXTURE_DEMO_WINDOW_SYSTEM=bogus",
       "texture-demo: TEXTURE_DEMO_WINDOW_SYSTEM=bogus names no window system (x11 or wayland)\nexit 1"},
  };
  const std::string program = testing_support::ShellWord(TEXTURE_DEMO);
  for (const Case& c : cases) {
    // The case's text goes to the shell unquoted, so that one string can hold several assignments
    // for env.
    const std::string environment = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + c.environment;
    EXPECT_EQ(CommandOutput(environment + " " + program + " 2>&1; echo \"exit $?\""), c.says) << environment;
  }
  // Standard error is not redirected here, so the reason has to come with the help on standard
  // output.
  const std::string help = CommandOutput("env TEXTURE_DEMO_WINDOW_SYSTEM=bogus " + program + " --help");
  EXPECT_NE(help.find("\nThe window cannot open: TEXTURE_DEMO_WINDOW_SYSTEM=bogus names no window system (x11 or "
                      "wayland)."),
            std::string::npos)
      << help;
}

TEST(Program, CloseCommandEndsIt) {
  RunningProgram program(TEXTURE_DEMO);
  const unsigned long window = testing_support::WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  testing_support::SendCloseCommand(window);
  EXPECT_EQ(program.WaitForExit(5000), 0);
}

}  // namespace
