// The message box's text: UTF-8 drawn with Xft in a proportional font, each
// character in the first font fontconfig offers that has it, and the core
// font "fixed" only where Xft opens no font at all. Also the wrapping of a
// text to a width.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/x11/Private.h"

namespace platform::x11 {

// The fontconfig pattern of the box's font.
inline constexpr const char* kBoxFontPattern = "sans-serif:pixelsize=13";

class BoxText {
 public:
  BoxText(Display* display, int screen);
  ~BoxText();
  BoxText(const BoxText&) = delete;
  BoxText& operator=(const BoxText&) = delete;

  // The width the text takes when drawn, in pixels.
  int Width(const std::string& utf8);
  int Ascent() const { return ascent_; }
  int LineHeight() const { return lineHeight_; }
  // Draws the text in black from (x, baseline) into the window.
  void Draw(::Window window, int x, int baseline, const std::string& utf8);

 private:
  // Characters drawn with one font.
  struct Run {
    XftFont* font;
    std::vector<FcChar32> chars;
  };
  std::vector<Run> Runs(const std::string& utf8);
  XftFont* FontFor(FcChar32 c);

  Display* display_;
  int screen_;
  XftFont* primary_ = nullptr;
  FcPattern* request_ = nullptr;    // the pattern as fontconfig completes it
  FcFontSet* fallbacks_ = nullptr;  // fontconfig's fonts for it, best first
  std::vector<XftFont*> opened_;    // of those, the ones opened so far, by index
  XFontStruct* core_ = nullptr;     // where Xft has no font
  XftDraw* draw_ = nullptr;
  ::Window drawnInto_ = 0;
  XftColor black_{};
  int ascent_ = 10, lineHeight_ = 13;
};

// The text's lines, none wider than `maxWidth` by `width`: the text breaks at
// its newlines, then a line too wide after the last '/' or space that fits,
// or else after the last character that fits (one at least).
std::vector<std::string> WrapLines(const std::string& text, int maxWidth,
                                   const std::function<int(const std::string&)>& width);

}  // namespace platform::x11
