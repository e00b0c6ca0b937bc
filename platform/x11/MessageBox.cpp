#include "platform/winapi/MessageBox.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/x11/TopLevelWindow.h"
#include "platform/x11/XConnection.h"

namespace platform {
namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The dialog window: text lines above a centred OK button.
class Dialog {
 public:
  Dialog(Display* display, const std::string& text, const std::string& caption)
      : display_(display), lines_(Lines(text)) {
    font_ = XLoadQueryFont(display_, "fixed");
    const int screen = DefaultScreen(display_);
    lineHeight_ = font_ ? font_->ascent + font_->descent : 13;
    int textWidth = 0;
    for (const auto& line : lines_) textWidth = std::max(textWidth, TextWidth(line));
    width_ = std::max(textWidth + 2 * kMargin, kButtonWidth + 2 * kMargin);
    height_ = kMargin + static_cast<int>(lines_.size()) * lineHeight_ + kMargin + kButtonHeight + kMargin;
    const int x = std::max(0, (DisplayWidth(display_, screen) - width_) / 2);
    const int y = std::max(0, (DisplayHeight(display_, screen) - height_) / 2);
    xid_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width_),
                               static_cast<unsigned>(height_), 0, BlackPixel(display_, screen),
                               0xF0F0F0);
    XSelectInput(display_, xid_, ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask);
    SetWindowTitle(display_, xid_, caption);
    const XAtomTable& atoms = XAtoms();
    XChangeProperty(display_, xid_, atoms.messageText, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    SetWindowType(display_, xid_, atoms.netWmWindowTypeDialog);
    AcceptCloseCommand(display_, xid_);
    XSizeHints hints{};
    hints.flags = USPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(display_, xid_, &hints);
    gc_ = XCreateGC(display_, xid_, 0, nullptr);
    if (font_) XSetFont(display_, gc_, font_->fid);
  }

  ~Dialog() {
    XFreeGC(display_, gc_);
    if (font_) XFreeFont(display_, font_);
    XDestroyWindow(display_, xid_);
    XFlush(display_);
  }

  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Shows the dialog and handles only its own events until it is dismissed;
  // the events of other windows wait in the queue, so no timer tick or key
  // handler of the program runs meanwhile.
  void RunModal() {
    XMapRaised(display_, xid_);
    for (;;) {
      XEvent event;
      XIfEvent(display_, &event, &Dialog::IsOwnEvent, reinterpret_cast<XPointer>(&xid_));
      if (HandleEvent(event)) return;
    }
  }

 private:
  static constexpr int kMargin = 16, kButtonWidth = 80, kButtonHeight = 24;

  int TextWidth(const std::string& s) const {
    return font_ ? XTextWidth(font_, s.data(), static_cast<int>(s.size())) : static_cast<int>(s.size()) * 6;
  }

  static Bool IsOwnEvent(Display*, XEvent* event, XPointer xid) {
    return event->xany.window == *reinterpret_cast<::Window*>(xid);
  }

  // Returns true when the event dismisses the dialog.
  bool HandleEvent(XEvent& event) {
    if (IsCloseCommand(event)) return true;
    switch (event.type) {
      case MapNotify:
        FocusWhenMapped(display_, xid_);
        return false;
      case Expose:
        if (event.xexpose.count == 0) Paint();
        return false;
      case KeyPress: {
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        return sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape;
      }
      case ButtonRelease: {
        const int bx = (width_ - kButtonWidth) / 2, by = height_ - kMargin - kButtonHeight;
        return event.xbutton.x >= bx && event.xbutton.x < bx + kButtonWidth && event.xbutton.y >= by &&
               event.xbutton.y < by + kButtonHeight;
      }
      default:
        return false;
    }
  }

  void Paint() {
    const int screen = DefaultScreen(display_);
    XSetForeground(display_, gc_, BlackPixel(display_, screen));
    int y = kMargin + (font_ ? font_->ascent : 10);
    for (const auto& line : lines_) {
      XDrawString(display_, xid_, gc_, kMargin, y, line.data(), static_cast<int>(line.size()));
      y += lineHeight_;
    }
    const int bx = (width_ - kButtonWidth) / 2, by = height_ - kMargin - kButtonHeight;
    XDrawRectangle(display_, xid_, gc_, bx, by, kButtonWidth - 1, kButtonHeight - 1);
    const std::string ok = "OK";
    XDrawString(display_, xid_, gc_, bx + (kButtonWidth - TextWidth(ok)) / 2,
                by + (kButtonHeight + (font_ ? font_->ascent : 10)) / 2, ok.data(), 2);
    XFlush(display_);
  }

  Display* display_;
  std::vector<std::string> lines_;
  XFontStruct* font_ = nullptr;
  ::Window xid_ = 0;
  GC gc_ = nullptr;
  int lineHeight_ = 13, width_ = 0, height_ = 0;
};

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace platform

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string body = text ? text : "";
  const std::string title = caption ? caption : "Error";
  if (platform::Handler()) return platform::Handler()(owner, body, title, type);
  Display* display = platform::XDisplay();
  if (!display) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    return IDOK;
  }
  platform::Dialog dialog(display, body, title);
  dialog.RunModal();
  return IDOK;
}
