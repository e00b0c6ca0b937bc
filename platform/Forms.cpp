#include "platform/Forms.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <map>

#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"
#include "platform/Window.h"
#include "platform/XConnection.h"

TApplication* Application = nullptr;

namespace platform {
namespace {

std::map<::Window, TForm*>& FormsByXid() {
  static std::map<::Window, TForm*> forms;
  return forms;
}

// The form window that last received the keyboard focus, as focus events tell.
::Window focusedXid = 0;

std::vector<TTimer*>& Timers() {
  static std::vector<TTimer*> timers;
  return timers;
}

std::string ProgramTitle() {
  const std::string path = ExePath();
  return path.substr(path.rfind('/') + 1);
}

void ShowException(const char* message) {
  MessageBoxA(nullptr, message, ProgramTitle().c_str(), MB_OK | MB_ICONERROR);
}

WORD VirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<WORD>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_Escape: return VK_ESCAPE;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_space: return VK_SPACE;
    case XK_BackSpace: return 8;
    case XK_Tab: return 9;
    case XK_Shift_L: case XK_Shift_R: return 16;
    case XK_Control_L: case XK_Control_R: return 17;
    case XK_Alt_L: case XK_Alt_R: return 18;
    case XK_Left: return 37;
    case XK_Up: return 38;
    case XK_Right: return 39;
    case XK_Down: return 40;
    case XK_Delete: return 46;
    default: return 0;
  }
}

TShiftState ShiftOf(unsigned state) {
  TShiftState shift = 0;
  if (state & ShiftMask) shift |= ssShift;
  if (state & Mod1Mask) shift |= ssAlt;
  if (state & ControlMask) shift |= ssCtrl;
  return shift;
}

void Dispatch(Display* display, XEvent& event) {
  TForm* form = FormOfXWindow(event.xany.window);
  if (!form) return;
  switch (event.type) {
    case KeyPress: {
      const WORD key = VirtualKey(XLookupKeysym(&event.xkey, 0));
      if (key) form->DoKeyDown(key, ShiftOf(event.xkey.state));
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == XAtom("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == XAtom("WM_DELETE_WINDOW"))
        form->Close();
      break;
    case FocusIn:
      focusedXid = event.xfocus.window;
      break;
    case FocusOut:
      if (focusedXid == event.xfocus.window) focusedXid = 0;
      break;
    case MapNotify: {
      // Without a window manager nobody else gives the new window the focus.
      XErrorTrap trap;
      XSetInputFocus(display, event.xmap.window, RevertToParent, CurrentTime);
      trap.Failed();
      break;
    }
    default:
      break;
  }
}

void DispatchPendingEvents() {
  Display* display = XDisplay();
  if (!display) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Dispatch(display, event);
  }
}

// Fires every timer that is due; returns the earliest next due time, or 0.
std::uint64_t FireDueTimers(const bool& terminated) {
  const std::vector<TTimer*> timers = Timers();
  for (TTimer* timer : timers) {
    if (terminated) return 0;
    const auto& live = Timers();
    if (std::find(live.begin(), live.end(), timer) == live.end()) continue;
    if (timer->Enabled() && timer->Interval() > 0 && timer->DueAt() <= MonotonicMicroseconds())
      timer->Fire();
  }
  std::uint64_t next = 0;
  for (TTimer* timer : Timers())
    if (timer->Enabled() && timer->Interval() > 0 && (next == 0 || timer->DueAt() < next))
      next = timer->DueAt();
  return next;
}

// Waits for X events until `until` (monotonic microseconds; 0: no limit).
void WaitForEvents(std::uint64_t until) {
  const std::uint64_t now = MonotonicMicroseconds();
  const std::uint64_t wait = until > now ? until - now : 0;
  const timespec timeout{static_cast<time_t>(wait / 1000000u), static_cast<long>(wait % 1000000u) * 1000};
  Display* display = XDisplay();
  if (display) {
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0) return;
  }
  pollfd fd{display ? ConnectionNumber(display) : -1, POLLIN, 0};
  ppoll(&fd, display ? 1 : 0, until == 0 ? nullptr : &timeout, nullptr);
}

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}

}  // namespace

bool DisplayAvailable() { return XDisplay() != nullptr; }

TForm* FormOfXWindow(::Window xid) {
  const auto found = FormsByXid().find(xid);
  return found == FormsByXid().end() ? nullptr : found->second;
}

void Window::Recreate(Visual* newVisual, int newDepth) {
  Display* display = XDisplay();
  if (xid) {
    FormsByXid().erase(xid);
    XDestroyWindow(display, xid);
    XFreeColormap(display, colormap);
    xid = 0;
  }
  visual = newVisual;
  depth = newDepth;
  form->CreateWindowHandle();
  if (shown && xid) XMapWindow(display, xid);
}

}  // namespace platform

using platform::XAtom;
using platform::XDisplay;

// ---- components and the timer ----

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->components_.emplace_back(this);
}

TComponent::~TComponent() {
  // Owned components go last created first.
  while (!components_.empty()) components_.pop_back();
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  platform::Timers().push_back(this);
  Restart();
}

TTimer::~TTimer() { std::erase(platform::Timers(), this); }

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (value) Restart();
}

void TTimer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void TTimer::Restart() { dueAt_ = platform::MonotonicMicroseconds() + 1000u * interval_; }

void TTimer::Fire() {
  // The next tick is due one interval after this one; a late tick is not
  // made up for with a burst.
  dueAt_ = std::max(dueAt_ + 1000u * interval_, platform::MonotonicMicroseconds());
  platform::RunGuarded([this] {
    if (OnTimer) OnTimer(this);
  });
}

// ---- forms ----

TForm::TForm()
    : TComponent(nullptr), window_(std::make_unique<platform::Window>()), canvas_(std::make_unique<TCanvas>(this)) {
  window_->form = this;
}

TForm::~TForm() {
  Display* display = XDisplay();
  if (window_->xid && display) {
    platform::FormsByXid().erase(window_->xid);
    XDestroyWindow(display, window_->xid);
    XFreeColormap(display, window_->colormap);
    XFlush(display);
  }
}

bool TForm::HandleAllocated() const { return window_->xid != 0; }

HWND TForm::Handle() {
  if (!window_->xid) CreateWindowHandle();
  return window_.get();
}

void TForm::CreateWindowHandle() {
  Display* display = XDisplay();
  if (!display) return;
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  if (!window_->visual) {
    window_->visual = DefaultVisual(display, screen);
    window_->depth = DefaultDepth(display, screen);
  }
  window_->colormap = XCreateColormap(display, root, window_->visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = window_->colormap;
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  attributes.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask | FocusChangeMask;
  window_->xid = XCreateWindow(display, root, left_, top_, static_cast<unsigned>(std::max(clientWidth_, 1)),
                               static_cast<unsigned>(std::max(clientHeight_, 1)), 0, window_->depth, InputOutput,
                               window_->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  platform::FormsByXid()[window_->xid] = this;
  Atom deleteWindow = XAtom("WM_DELETE_WINDOW");
  XSetWMProtocols(display, window_->xid, &deleteWindow, 1);
  XClassHint classHint{const_cast<char*>("texture-demo"), const_cast<char*>("TextureDemo")};
  XSetClassHint(display, window_->xid, &classHint);
  SetCaption(caption_);
  ApplySizeHints();
  ApplyBorder();
}

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  XStoreName(display, window_->xid, caption_.c_str());
  XChangeProperty(display, window_->xid, XAtom("_NET_WM_NAME"), XAtom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption_.data()), static_cast<int>(caption_.size()));
  XFlush(display);
}

void TForm::ApplySizeHints() {
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PSize;
  hints.x = left_;
  hints.y = top_;
  hints.width = clientWidth_;
  hints.height = clientHeight_;
  if (borderStyle_ != bsSizeable) {
    // A fixed size: the user can neither resize nor maximize the window.
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = clientWidth_;
    hints.min_height = hints.max_height = clientHeight_;
  }
  XSetWMNormalHints(display, window_->xid, &hints);
}

void TForm::ApplyBorder() {
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  enum : long { kFunctions = 1, kDecorations = 2 };
  enum : long { kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
  enum : long { kDecoBorder = 2, kDecoResize = 4, kDecoTitle = 8, kDecoMenu = 16, kDecoMinimize = 32, kDecoMaximize = 64 };
  long functions = kFuncMove | kFuncClose;
  long decorations = 0;
  if (borderIcons_ & biMinimize) functions |= kFuncMinimize;
  if (borderStyle_ == bsSizeable && (borderIcons_ & biMaximize)) functions |= kFuncMaximize;
  if (borderStyle_ == bsSizeable) functions |= kFuncResize;
  if (borderStyle_ != bsNone) {
    decorations = kDecoBorder | kDecoTitle;
    if (borderIcons_ & biSystemMenu) decorations |= kDecoMenu;
    if (borderIcons_ & biMinimize) decorations |= kDecoMinimize;
    if (functions & kFuncMaximize) decorations |= kDecoMaximize;
    if (borderStyle_ == bsSizeable) decorations |= kDecoResize;
  }
  long hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
  XChangeProperty(display, window_->xid, XAtom("_MOTIF_WM_HINTS"), XAtom("_MOTIF_WM_HINTS"), 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
}

void TForm::SetClientWidth(int width) {
  clientWidth_ = width;
  if (Display* display = XDisplay(); window_->xid && display) {
    ApplySizeHints();
    XResizeWindow(display, window_->xid, static_cast<unsigned>(std::max(clientWidth_, 1)),
                  static_cast<unsigned>(std::max(clientHeight_, 1)));
  }
}

void TForm::SetClientHeight(int height) {
  clientHeight_ = height;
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
  } else if (state == wsMaximized) {
    XMoveResizeWindow(display, window_->xid, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)));
  } else if (window_->shown) {
    XMapWindow(display, window_->xid);
  }
  XFlush(display);
}

void TForm::BringToFront() {
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  platform::XErrorTrap trap;
  XRaiseWindow(display, window_->xid);
  if (window_->shown) XSetInputFocus(display, window_->xid, RevertToParent, CurrentTime);
  trap.Failed();
}

void TForm::Show() {
  Handle();
  window_->shown = true;
  if (Display* display = XDisplay(); window_->xid && display) {
    XMapRaised(display, window_->xid);
    XFlush(display);
  }
}

void TForm::Close() {
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  window_->shown = false;
  if (Display* display = XDisplay(); window_->xid && display) XUnmapWindow(display, window_->xid);
}

void TForm::DoCreate() {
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
  TForm* form = platform::FormOfXWindow(platform::focusedXid);
  return form ? form->Handle() : nullptr;
}

// ---- the application ----

TApplication::TApplication() {
  Application = this;
  // Timer ticks wake the loop on time rather than up to 50 us late.
  prctl(PR_SET_TIMERSLACK, 1UL);
}

TApplication::~TApplication() {
  while (!forms_.empty()) {
    forms_.back()->DoDestroy();
    forms_.pop_back();
  }
  if (Application == this) Application = nullptr;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  TForm* created = form.get();
  forms_.push_back(std::move(form));
  created->DoCreate();
}

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  RunUntil(0);
}

void TApplication::RunUntil(std::uint64_t deadline) {
  while (!terminated_) {
    platform::DispatchPendingEvents();
    if (terminated_) break;
    std::uint64_t wakeAt = platform::FireDueTimers(terminated_);
    if (terminated_) break;
    if (deadline != 0) {
      const std::uint64_t deadlineMicroseconds = deadline * 1000u;
      if (platform::MonotonicMicroseconds() >= deadlineMicroseconds) break;
      wakeAt = wakeAt == 0 ? deadlineMicroseconds : std::min(wakeAt, deadlineMicroseconds);
    }
    if (wakeAt == 0 && !XDisplay()) break;  // nothing could ever happen
    platform::WaitForEvents(wakeAt);
  }
}
