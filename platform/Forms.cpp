// Components and forms: a form's properties, shown on its X window once it has one.
#include "platform/Forms.h"

#include <algorithm>

#include "platform/EventLoop.h"
#include "platform/ExceptionGuard.h"
#include "platform/Graphics.h"
#include "platform/TopLevelWindow.h"
#include "platform/Window.h"
#include "platform/XConnection.h"

using platform::XDisplay;

namespace platform {
bool DisplayAvailable() { return XDisplay() != nullptr; }
}  // namespace platform

// A component with an owner joins the owner's list and ends with it; one with a null owner is left
// to whoever created it.
TComponent::TComponent(TComponent* owner) {
  if (owner) owner->components_.emplace_back(this);
}

TComponent::~TComponent() {
  // Owned components go last created first.
  while (!components_.empty()) components_.pop_back();
}

TForm::TForm()
    : TComponent(nullptr), window_(std::make_unique<platform::Window>()), canvas_(std::make_unique<TCanvas>(this)) {
  // Window::Recreate goes through this pointer to call CreateWindowHandle.
  window_->form = this;
}

// Also takes the form out of the X window map, which would otherwise keep a pointer to a dead
// form.
TForm::~TForm() { window_->Destroy(); }

bool TForm::HandleAllocated() const { return window_->xid != 0; }

// Creates the X window on first use. The handle is the address of the form's Window object, so it
// is non-null even without a display, when xid stays 0.
HWND TForm::Handle() {
  if (!window_->xid) CreateWindowHandle();
  return window_.get();
}

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  platform::SetWindowTitle(display, window_->xid, caption_);
  XFlush(display);
}

void TForm::SetClientWidth(int width) {
  clientWidth_ = width;
  if (Display* display = XDisplay(); window_->xid && display) {
    // The hints go first: under a fixed-size style the old minimum and maximum would hold the
    // window at its former size.
    ApplySizeHints();
    XResizeWindow(display, window_->xid, static_cast<unsigned>(std::max(clientWidth_, 1)),
                  static_cast<unsigned>(std::max(clientHeight_, 1)));
  }
}

void TForm::SetClientHeight(int height) {
  clientHeight_ = height;
  // Goes through the width setter, which always sends both dimensions.
  SetClientWidth(clientWidth_);
}

void TForm::SetLeft(int left) {
  left_ = left;
  if (Display* display = XDisplay(); window_->xid && display) {
    ApplySizeHints();
    XMoveWindow(display, window_->xid, left_, top_);
  }
}

void TForm::SetTop(int top) {
  top_ = top;
  SetLeft(left_);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  // The window keeps its identity: only its hints change, so a device or
  // rendering context taken on it stays valid.
  borderStyle_ = style;
  if (window_->fullScreen) {
    // A border ends full screen: the window manager lets the window go, and
    // it takes its own size, place and hints again.
    window_->fullScreen = false;
    windowState_ = wsNormal;
    if (Display* display = XDisplay()) platform::RequestFullScreen(display, window_->xid, false);
    ApplySizeHints();
    ApplyBorder();
    if (Display* display = XDisplay())
      XMoveResizeWindow(display, window_->xid, left_, top_, static_cast<unsigned>(std::max(clientWidth_, 1)),
                        static_cast<unsigned>(std::max(clientHeight_, 1)));
    return;
  }
  ApplySizeHints();
  ApplyBorder();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  ApplyBorder();
}

void TForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  const int screen = DefaultScreen(display);
  if (state == wsMinimized) {
    XIconifyWindow(display, window_->xid, screen);
  } else if (state == wsMaximized && borderStyle_ == bsNone && platform::WindowManagerRunning(display)) {
    // Without a border, maximized is full screen: the window manager's to
    // give, with the fixed size lifted meanwhile.
    window_->fullScreen = true;
    ApplySizeHints();
    ApplyBorder();
    platform::RequestFullScreen(display, window_->xid, true);
  } else if (state == wsMaximized) {
    // With a border, or with no window manager to ask, the window is just stretched over the
    // screen; the stored position and size keep their old values.
    XMoveResizeWindow(display, window_->xid, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)));
  } else if (window_->shown) {
    // Mapping also brings an iconified window back. A form not yet shown stays hidden until Show.
    XMapWindow(display, window_->xid);
  }
  XFlush(display);
}

void TForm::BringToFront() {
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  XRaiseWindow(display, window_->xid);
  // X reports an error when focus is given to a window that is not viewable, so a hidden form is
  // only raised.
  if (window_->shown) platform::TakeInputFocus(display, window_->xid);
  XFlush(display);
}

void TForm::Show() {
  // Called for its effect: it creates the window if there is none.
  Handle();
  window_->shown = true;
  if (Display* display = XDisplay(); window_->xid && display) {
    XMapRaised(display, window_->xid);
    XFlush(display);
  }
}

void TForm::Close() {
  // Closing the main form ends the application and leaves the window to the shutdown; any other
  // form is only hidden and can be shown again.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  window_->shown = false;
  if (Display* display = XDisplay(); window_->xid && display) XUnmapWindow(display, window_->xid);
}

void TForm::DoCreate() {
  // The handler runs inside RunGuarded, as do the other two event methods; an unset handler is
  // skipped.
  platform::RunGuarded([this] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::DoDestroy() {
  platform::RunGuarded([this] {
    if (OnDestroy) OnDestroy(this);
  });
}

void TForm::DoKeyDown(WORD key, TShiftState shift) {
  platform::RunGuarded([&] {
    if (OnKeyDown) OnKeyDown(this, key, shift);
  });
}

HWND GetFocus() {
  // With no focused window the id is 0, which no form is registered under, so the result is null.
  TForm* form = platform::FormOfXWindow(platform::FocusedXWindow());
  return form ? form->Handle() : nullptr;
}
