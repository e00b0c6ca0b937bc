// The form framework: components, forms, the timer component and the
// application object with its message loop and exception guard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Object.h"
#include "platform/forms/WindowSystem.h"
#include "platform/winapi/Types.h"

// A component owns the components created with it as their owner.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

 private:
  std::vector<std::unique_ptr<TComponent>> components_;
};

class TCanvas;

namespace platform {
class CloseSignals;
class FormLink;
}  // namespace platform

using TNotifyEvent = std::function<void(TObject* sender)>;

// Modifier keys held during a key event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4;

// Message-based timer: ticks arrive through the application's loop and never
// overlap a handler. Enabling it (or changing the interval) restarts the interval.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);

  TNotifyEvent OnTimer;

  // Microseconds of the monotonic clock at which the next tick is due.
  std::uint64_t DueAt() const { return dueAt_; }
  void Fire();

 private:
  void Restart();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  std::uint64_t dueAt_ = 0;
};

// A top-level window. Its system window is made on first use of Handle().
class TForm : public TComponent {
 public:
  TForm();
  ~TForm() override;

  HWND Handle();
  bool HandleAllocated() const;
  // The client area as a drawing surface.
  TCanvas* Canvas() { return canvas_.get(); }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetLeft(int left);
  void SetTop(int top);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  void BringToFront();
  void Show();
  // Closes the form; closing the main form ends the application's loop.
  void Close();
  // What closing does instead of hiding the form: the application sets it
  // on its main form.
  std::function<void()> CloseHandler;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TKeyEvent OnKeyDown;

  // Framework steps, each run under the exception guard.
  void DoCreate();
  void DoDestroy();
  void DoKeyDown(WORD key, TShiftState shift);

 private:
  friend class platform::FormLink;
  void CreateWindowHandle();
  platform::FormWindowState& State() const;
  void ApplySizeHints();
  void ApplyBorder();
  platform::WindowPtr window_;                // holds the client size too
  std::unique_ptr<platform::FormLink> link_;  // what the window tells the form
  std::unique_ptr<TCanvas> canvas_;
  std::string caption_;
  int left_ = 0, top_ = 0;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TWindowState windowState_ = wsNormal;
};

// One image of the application's icon: `size` x `size` pixels, each
// 0xAARRGGBB, top row first.
struct TIconImage {
  int size = 0;
  std::vector<std::uint32_t> pixels;
};

// The application object: owns the forms, runs the loop, guards handlers.
class TApplication : public TObject {
 public:
  TApplication();
  // Destroys the forms, last created first, running their OnDestroy.
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize() {}
  // The icon every form's window shows in task bars and window switchers,
  // at the sizes given.
  void SetIcon(const std::vector<TIconImage>& images);
  // Creates a form and runs its OnCreate; the first form is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    Adopt(std::move(form));
  }
  // Shows the main form and runs the loop until it is closed.
  void Run();
  // Runs the loop until the deadline (monotonic milliseconds) or termination.
  void RunUntil(std::uint64_t deadline);
  // The same, also ending once `done` (where given) holds.
  void RunWhile(const std::function<bool()>& done, std::uint64_t deadline);
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

 private:
  void Adopt(std::unique_ptr<TForm> form);
  void DestroyForms();
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
  // SIGTERM, SIGINT and SIGHUP close the main form, as its close command does.
  std::unique_ptr<platform::CloseSignals> closeSignals_;
};

// The one application object, set while a TApplication exists.
extern TApplication* Application;
