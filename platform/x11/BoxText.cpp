/*
 * Measures, draws and wraps UTF-8 text for a box. The constructor settles on one of two ways: Xft
 * with fontconfig's fallback fonts if primary_ opens, otherwise the X server's core font; Width
 * and Draw branch on primary_ accordingly. With Xft both split the text through Runs, which asks
 * FontFor about one character after another, so the width measured is the width drawn. WrapLines
 * stands apart and knows widths only through the function it is given.
 */
#include "platform/x11/BoxText.h"

#include <algorithm>

namespace platform::x11 {
namespace {

constexpr FcChar32 kReplacement = 0xFFFD;  // for bytes that are not UTF-8

// The text's characters; each byte of a malformed sequence becomes U+FFFD.
std::vector<FcChar32> Characters(const std::string& utf8) {
  std::vector<FcChar32> chars;
  const auto* bytes = reinterpret_cast<const FcChar8*>(utf8.data());
  for (int at = 0, size = static_cast<int>(utf8.size()); at < size;) {
    FcChar32 c = 0;
    const int used = FcUtf8ToUcs4(bytes + at, &c, size - at);
    chars.push_back(used > 0 ? c : kReplacement);
    // Moves on by one byte after a malformed one, so the loop ends: a, 0xFF, b give three
    // characters.
    at += used > 0 ? used : 1;
  }
  return chars;
}

// Whether a character begins at byte `at` (not a continuation byte).
bool StartsCharacter(const std::string& text, std::size_t at) {
  // The text's end counts as a boundary, and testing it first keeps the index in range.
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

BoxText::BoxText(Display* display, int screen) : display_(display), screen_(screen) {
  primary_ = XftFontOpenName(display_, screen_, kBoxFontPattern);
  if (primary_) {
    request_ = FcNameParse(reinterpret_cast<const FcChar8*>(kBoxFontPattern));
    if (request_) {
      // Both substitutions complete the pattern before FcFontSort matches against it.
      FcConfigSubstitute(nullptr, request_, FcMatchPattern);
      XftDefaultSubstitute(display_, screen_, request_);
      FcResult result;
      fallbacks_ = FcFontSort(nullptr, request_, FcTrue, nullptr, &result);
    }
    // Runs parallel to the fallback list; FontFor opens a font when a character first needs it.
    if (fallbacks_) opened_.assign(static_cast<std::size_t>(fallbacks_->nfont), nullptr);
    ascent_ = primary_->ascent;
    lineHeight_ = primary_->ascent + primary_->descent;
    const XRenderColor black{0, 0, 0, 0xFFFF};
    XftColorAllocValue(display_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_), &black, &black_);
  } else {
    core_ = XLoadQueryFont(display_, "fixed");
    if (core_) {
      ascent_ = core_->ascent;
      lineHeight_ = core_->ascent + core_->descent;
    }
  }
}

// The display must still be open here, since the fonts, the colour and the draw object are given
// back through it.
BoxText::~BoxText() {
  if (draw_) XftDrawDestroy(draw_);
  if (primary_) XftColorFree(display_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_), &black_);
  for (XftFont* font : opened_)
    if (font) XftFontClose(display_, font);
  if (fallbacks_) FcFontSetDestroy(fallbacks_);
  if (request_) FcPatternDestroy(request_);
  if (primary_) XftFontClose(display_, primary_);
  if (core_) XFreeFont(display_, core_);
}

// The box's font where it has the character, else the first of fontconfig's
// fonts for the pattern that has it; a character no font has is drawn as
// the primary font's "?".
XftFont* BoxText::FontFor(FcChar32 c) {
  // Needs primary_, so Runs is called only in the Xft way.
  if (XftCharExists(display_, primary_, c)) return primary_;
  for (std::size_t i = 0; fallbacks_ && i < opened_.size(); ++i) {
    FcCharSet* covered = nullptr;
    // Asks the listed pattern first, so that fonts without the character aren't opened.
    if (FcPatternGetCharSet(fallbacks_->fonts[i], FC_CHARSET, 0, &covered) != FcResultMatch ||
        !FcCharSetHasChar(covered, c))
      continue;
    if (!opened_[i]) {
      FcPattern* pattern = FcFontRenderPrepare(nullptr, request_, fallbacks_->fonts[i]);
      // The font takes the pattern, or it is destroyed here.
      if (pattern && !(opened_[i] = XftFontOpenPattern(display_, pattern))) FcPatternDestroy(pattern);
    }
    // A font that did not open, or lacks the character after all, passes the search on to the
    // next.
    if (opened_[i] && XftCharExists(display_, opened_[i], c)) return opened_[i];
  }
  return nullptr;
}

// Joins neighbouring characters of one font: two from the primary font, one from a fallback and
// another from the primary make three runs.
std::vector<BoxText::Run> BoxText::Runs(const std::string& utf8) {
  std::vector<Run> runs;
  for (FcChar32 c : Characters(utf8)) {
    XftFont* font = FontFor(c);
    if (!font) {
      font = primary_;
      c = '?';
    }
    if (runs.empty() || runs.back().font != font) runs.push_back({font, {}});
    runs.back().chars.push_back(c);
  }
  return runs;
}

int BoxText::Width(const std::string& utf8) {
  if (!primary_)
    return core_ ? XTextWidth(core_, utf8.data(), static_cast<int>(utf8.size())) : static_cast<int>(utf8.size()) * 6;
  int width = 0;
  for (const Run& run : Runs(utf8)) {
    XGlyphInfo extents{};
    XftTextExtents32(display_, run.font, run.chars.data(), static_cast<int>(run.chars.size()), &extents);
    width += extents.xOff;
  }
  return width;
}

void BoxText::Draw(::Window window, int x, int baseline, const std::string& utf8) {
  if (!primary_) {
    GC gc = XCreateGC(display_, window, 0, nullptr);
    XSetForeground(display_, gc, BlackPixel(display_, screen_));
    if (core_) XSetFont(display_, gc, core_->fid);
    XDrawString(display_, window, gc, x, baseline, utf8.data(), static_cast<int>(utf8.size()));
    XFreeGC(display_, gc);
    return;
  }
  // The draw object belongs to one window, so it is kept until another window is drawn into.
  if (drawnInto_ != window) {
    if (draw_) XftDrawDestroy(draw_);
    draw_ = XftDrawCreate(display_, window, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_));
    drawnInto_ = window;
  }
  for (const Run& run : Runs(utf8)) {
    const int count = static_cast<int>(run.chars.size());
    XftDrawString32(draw_, &black_, run.font, x, baseline, run.chars.data(), count);
    XGlyphInfo extents{};
    XftTextExtents32(display_, run.font, run.chars.data(), count, &extents);
    x += extents.xOff;
  }
}

// A line is cut after the last slash or space that fits, which stays at its end, or inside a word
// if there is none. Counting one unit a character, "/usr/share/doc" at 8 becomes "/usr/", "share/"
// and "doc".
std::vector<std::string> WrapLines(const std::string& text, int maxWidth,
                                   const std::function<int(const std::string&)>& width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t newline = text.find('\n', start);
    std::string rest = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    bool wrapped = false;
    while (!rest.empty() && width(rest) > maxWidth) {
      // The longest start that fits, one character at least.
      std::size_t fits = 1;
      while (fits < rest.size() && !StartsCharacter(rest, fits)) ++fits;
      for (std::size_t end = fits + 1; end <= rest.size(); ++end)
        if (StartsCharacter(rest, end)) {
          // Stops at the first start that is too wide, taking it that longer ones are no narrower.
          if (width(rest.substr(0, end)) > maxWidth) break;
          fits = end;
        }
      // After its last separator, if it has one.
      std::size_t cut = fits;
      for (std::size_t at = fits; at > 0; --at)
        if (rest[at - 1] == '/' || rest[at - 1] == ' ') {
          cut = at;
          break;
        }
      // The cut is at least one character long, so the loop ends even when maxWidth is smaller
      // than any character.
      lines.push_back(rest.substr(0, cut));
      rest.erase(0, cut);
      wrapped = true;
    }
    // An empty rest is a line only if nothing was wrapped off it: a blank line stays, and empty
    // text gives one empty line.
    if (!wrapped || !rest.empty()) lines.push_back(rest);
    // A newline that ends the text ends its last line.
    if (newline == std::string::npos || newline + 1 == text.size()) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace platform::x11
