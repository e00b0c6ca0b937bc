#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/x11/BoxText.h"
#include "platform/x11/TopLevelWindow.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {
namespace {

// The dialog window: text lines above a centred OK button. The text wraps
// to the screen's width; the box is never larger than the screen.
class Dialog {
 public:
  // A box of `owner`'s (0 for none), which window managers keep above it.
  Dialog(Display* display, const std::string& text, const std::string& caption, ::Window owner)
      : display_(display), text_(display, DefaultScreen(display)) {
    const int screen = DefaultScreen(display_);
    const int screenWidth = DisplayWidth(display_, screen), screenHeight = DisplayHeight(display_, screen);
    lines_ = WrapLines(text, screenWidth - 2 * kMargin, [this](const std::string& line) { return text_.Width(line); });
    int textWidth = 0;
    for (const auto& line : lines_) textWidth = std::max(textWidth, text_.Width(line));
    width_ = std::min(std::max(textWidth + 2 * kMargin, kButtonWidth + 2 * kMargin), screenWidth);
    height_ =
        std::min(kMargin + static_cast<int>(lines_.size()) * text_.LineHeight() + kMargin + kButtonHeight + kMargin,
                 screenHeight);
    const int x = std::max(0, (screenWidth - width_) / 2);
    const int y = std::max(0, (screenHeight - height_) / 2);
    xid_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width_),
                               static_cast<unsigned>(height_), 0, BlackPixel(display_, screen), 0xF0F0F0);
    XSelectInput(display_, xid_, ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask);
    SetWindowTitle(display_, xid_, caption);
    const XAtomTable& atoms = XAtoms();
    XChangeProperty(display_, xid_, atoms.messageText, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    SetWindowType(display_, xid_, atoms.netWmWindowTypeDialog);
    if (owner) XSetTransientForHint(display_, xid_, owner);
    AcceptCloseCommand(display_, xid_);
    XSizeHints hints{};
    hints.flags = USPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(display_, xid_, &hints);
    gc_ = XCreateGC(display_, xid_, 0, nullptr);
  }

  // The flush makes the box vanish at once, even if no further Xlib call follows for a while.
  ~Dialog() {
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, xid_);
    XFlush(display_);
  }

  // A copy would destroy the same window and graphics context twice.
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Shows the dialog until it is dismissed or the program ends, in the
  // application's loop: timers tick and close signals act meanwhile.
  void RunModal() {
    XMapRaised(display_, xid_);
    XState& x = X();
    if (!x.modalLoop) return RunOwnEventsOnly();
    // The loop hands the box its events for as long as it is up.
    struct Listed {
      XState& x;
      ::Window xid;
      // Takes the entry out however the loop is left, by an exception too. The handler in it
      // captures this Dialog and must not outlive it.
      ~Listed() {
        std::erase_if(x.boxes, [this](const auto& box) { return box.first == xid; });
      }
    } listed{x, xid_};
    // Once true, dismissed_ stays true: a later event in the same batch, such as an Expose,
    // returns false and must not bring the box back.
    x.boxes.emplace_back(xid_, [this](XEvent& event) { dismissed_ = HandleEvent(event) || dismissed_; });
    x.modalLoop([this] { return dismissed_; });
  }

 private:
  static constexpr int kMargin = 16, kButtonWidth = 80, kButtonHeight = 24;

  // Predicate for XIfEvent, which forbids Xlib calls in it. The last argument carries the address
  // of xid_.
  static Bool IsOwnEvent(Display*, XEvent* event, XPointer xid) {
    return event->xany.window == *reinterpret_cast<::Window*>(xid);
  }

  // With no application loop: the box's own events alone, the others wait.
  void RunOwnEventsOnly() {
    while (!dismissed_) {
      XEvent event;
      // Blocks until an event for this window comes and leaves the others in the queue in their
      // order.
      XIfEvent(display_, &event, &Dialog::IsOwnEvent, reinterpret_cast<XPointer>(&xid_));
      dismissed_ = HandleEvent(event);
    }
  }

  // Returns true when the event dismisses the dialog.
  bool HandleEvent(XEvent& event) {
    if (IsCloseCommand(event)) return true;
    switch (event.type) {
      case MapNotify: FocusWhenMapped(display_, xid_); return false;
      case Expose:
        // Expose events come in series, and count tells how many are still to follow; painting at
        // 0 draws once for the series.
        if (event.xexpose.count == 0) Paint();
        return false;
      case KeyPress: {
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        return sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape;
      }
      case ButtonRelease: {
        // The same rectangle as in Paint; change both together. In a box of 112 by 117 the button
        // starts at 16, 77.
        const int bx = (width_ - kButtonWidth) / 2, by = height_ - kMargin - kButtonHeight;
        return event.xbutton.x >= bx && event.xbutton.x < bx + kButtonWidth && event.xbutton.y >= by &&
               event.xbutton.y < by + kButtonHeight;
      }
      default: return false;
    }
  }

  void Paint() {
    const int screen = DefaultScreen(display_);
    XSetForeground(display_, gc_, BlackPixel(display_, screen));
    // Text is placed by its baseline, so the first line starts one ascent below the margin.
    int y = kMargin + text_.Ascent();
    for (const auto& line : lines_) {
      text_.Draw(xid_, kMargin, y, line);
      y += text_.LineHeight();
    }
    const int bx = (width_ - kButtonWidth) / 2, by = height_ - kMargin - kButtonHeight;
    // XDrawRectangle covers one pixel more than the width and height given, hence the minus one.
    XDrawRectangle(display_, xid_, gc_, bx, by, kButtonWidth - 1, kButtonHeight - 1);
    const std::string ok = "OK";
    // Centres the label; with an ascent of 11 the baseline lies (24 + 11) / 2 = 17 pixels below
    // the button's top.
    text_.Draw(xid_, bx + (kButtonWidth - text_.Width(ok)) / 2, by + (kButtonHeight + text_.Ascent()) / 2, ok);
    XFlush(display_);
  }

  Display* display_;
  BoxText text_;
  std::vector<std::string> lines_;
  ::Window xid_ = 0;
  GC gc_ = nullptr;
  int width_ = 0, height_ = 0;
  bool dismissed_ = false;
};

}  // namespace

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption) {
  Display* display = XDisplay();
  if (!display) return;
  // A box without an owner is the application's: it stays above its main
  // window, the first form window made, where there is one.
  const std::map<::Window, Window*>& forms = X().windows;
  const ::Window ownerXid = owner ? Own(owner)->xid : (forms.empty() ? 0 : forms.begin()->first);
  Dialog dialog(display, text, caption, ownerXid);
  dialog.RunModal();
}

}  // namespace platform::x11
