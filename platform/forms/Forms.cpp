// Components and forms: a form's properties, shown on its system window once it has one.
#include "platform/forms/Forms.h"

#include "platform/forms/ExceptionGuard.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/SystemHandles.h"
#include "platform/forms/WindowSystem.h"

namespace platform {

// What a form's window tells the form.
class FormLink final : public WindowOwner {
 public:
  explicit FormLink(TForm* form) : form_(form) {}
  void CloseCommand() override { form_->Close(); }
  void KeyDown(KeyCode key, KeyModifiers modifiers) override {
    form_->DoKeyDown(key,
                     (modifiers.shift ? ssShift : 0) | (modifiers.alt ? ssAlt : 0) | (modifiers.ctrl ? ssCtrl : 0));
  }
  void MakeWindow() override { form_->CreateWindowHandle(); }

 private:
  TForm* const form_;
};

}  // namespace platform

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->components_.emplace_back(this);
}

TComponent::~TComponent() {
  // Owned components go last created first.
  while (!components_.empty()) components_.pop_back();
}

TForm::TForm()
    : TComponent(nullptr),
      window_(platform::NewWindow()),
      link_(std::make_unique<platform::FormLink>(this)),
      canvas_(std::make_unique<TCanvas>(window_.get())) {
  State().owner = link_.get();
}

TForm::~TForm() { platform::DestroySystemWindow(*window_); }

platform::FormWindowState& TForm::State() const { return platform::StateOf(*window_); }

bool TForm::HandleAllocated() const { return platform::HasSystemWindow(*window_); }

HWND TForm::Handle() {
  if (!HandleAllocated()) CreateWindowHandle();
  return platform::AsHwnd(platform::HandleOf(*window_));
}

int TForm::ClientWidth() const { return State().clientWidth; }
int TForm::ClientHeight() const { return State().clientHeight; }

void TForm::CreateWindowHandle() {
  platform::CreateFormWindow(*window_, left_, top_);
  if (!HandleAllocated()) return;
  SetCaption(caption_);
  ApplySizeHints();
  ApplyBorder();
}

void TForm::ApplySizeHints() {
  // A fixed size: the user can neither resize nor maximize the window.
  platform::SetSizeHints(*window_, left_, top_, borderStyle_ != bsSizeable && !State().fullScreen);
}

void TForm::ApplyBorder() {
  const bool sizeable = borderStyle_ == bsSizeable;
  platform::SetFrame(*window_, {.decorated = borderStyle_ != bsNone,
                                .systemMenu = (borderIcons_ & biSystemMenu) != 0,
                                .minimize = (borderIcons_ & biMinimize) != 0,
                                .maximize = sizeable && (borderIcons_ & biMaximize),
                                // Full screen, the window manager sizes the window to the screen.
                                .resize = sizeable || State().fullScreen,
                                .resizeHandles = sizeable});
}

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  platform::SetTitle(*window_, caption_);
}

void TForm::SetClientWidth(int width) {
  State().clientWidth = width;
  if (!HandleAllocated()) return;
  ApplySizeHints();
  platform::ResizeToClient(*window_);
}

void TForm::SetClientHeight(int height) {
  State().clientHeight = height;
  SetClientWidth(State().clientWidth);
}

void TForm::SetLeft(int left) {
  left_ = left;
  if (!HandleAllocated()) return;
  ApplySizeHints();
  platform::MoveTo(*window_, left_, top_);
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
  if (State().fullScreen) {
    // A border ends full screen: the window manager lets the window go, and
    // it takes its own size, place and hints again.
    State().fullScreen = false;
    windowState_ = wsNormal;
    platform::RequestFullScreen(*window_, false);
    ApplySizeHints();
    ApplyBorder();
    platform::MoveResizeToClient(*window_, left_, top_);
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
  if (!HandleAllocated() || !platform::DisplayAvailable()) return;
  if (state == wsMinimized) {
    platform::Minimize(*window_);
  } else if (state == wsMaximized && borderStyle_ == bsNone && platform::FullScreenAvailable()) {
    // Without a border, maximized is full screen: the window manager's to
    // give, with the fixed size lifted meanwhile.
    State().fullScreen = true;
    ApplySizeHints();
    ApplyBorder();
    platform::RequestFullScreen(*window_, true);
  } else if (state == wsMaximized) {
    platform::FillScreen(*window_);
  } else if (State().shown) {
    platform::Map(*window_);
  }
  platform::Flush();
}

void TForm::BringToFront() {
  if (!HandleAllocated() || !platform::DisplayAvailable()) return;
  platform::Raise(*window_);
  platform::Flush();
}

void TForm::Show() {
  Handle();
  State().shown = true;
  if (!HandleAllocated()) return;
  platform::MapRaised(*window_);
  platform::Flush();
}

void TForm::Close() {
  if (CloseHandler) {
    CloseHandler();
    return;
  }
  State().shown = false;
  platform::Unmap(*window_);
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
