// The application object: the forms it owns and the loop that drives them.
#ifndef _WIN32
#include <sys/prctl.h>
#endif

#include <algorithm>

#include "platform/base/CloseSignals.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/Forms.h"
#include "platform/forms/TimerList.h"
#include "platform/forms/WindowSystem.h"

TApplication* Application = nullptr;

TApplication::TApplication() : closeSignals_(std::make_unique<platform::CloseSignals>()) {
  Application = this;
#ifndef _WIN32
  // Timer ticks wake the loop on time rather than up to 50 us late.
  prctl(PR_SET_TIMERSLACK, 1UL);
#endif
  // A lost server ends the program, but its forms first: a recording is
  // completed on disk by the main form's destroy step.
  platform::SetConnectionLostHandler([this] { DestroyForms(); });
  // A message box runs this loop while it is up.
  platform::SetModalLoop([this](const std::function<bool()>& dismissed) { RunWhile(dismissed, 0); });
}

TApplication::~TApplication() {
  platform::SetConnectionLostHandler(nullptr);
  platform::SetModalLoop(nullptr);
  DestroyForms();
  if (Application == this) Application = nullptr;
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    forms_.back()->DoDestroy();
    forms_.pop_back();
  }
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  TForm* created = form.get();
  forms_.push_back(std::move(form));
  // Closing the main form, the first, ends the loop.
  if (created == MainForm()) created->CloseHandler = [this] { Terminate(); };
  created->DoCreate();
}

void TApplication::Run() {
  // A close signal may have come while a box was up during the forms' creation.
  if (terminated_) return;
  if (TForm* main = MainForm()) main->Show();
  RunUntil(0);
}

void TApplication::RunUntil(std::uint64_t deadline) { RunWhile({}, deadline); }

void TApplication::RunWhile(const std::function<bool()>& done, std::uint64_t deadline) {
  const auto over = [&] { return terminated_ || (done && done()); };
  while (!over()) {
    if (closeSignals_->Take())
      if (TForm* main = MainForm()) main->Close();
    if (terminated_) break;
    platform::DispatchPendingEvents();
    if (over()) break;
    std::uint64_t wakeAt = platform::SystemTimers() ? 0 : platform::FireDueTimers(terminated_);
    if (terminated_) break;
    if (deadline != 0) {
      const std::uint64_t deadlineMicroseconds = deadline * 1000u;
      if (platform::MonotonicMicroseconds() >= deadlineMicroseconds) break;
      wakeAt = wakeAt == 0 ? deadlineMicroseconds : std::min(wakeAt, deadlineMicroseconds);
    }
    if (wakeAt == 0 && !platform::EventsCanCome()) break;  // nothing could ever happen
    platform::WaitForEvents(wakeAt, *closeSignals_);
  }
}

void TApplication::SetIcon(const std::vector<TIconImage>& images) {
  std::vector<unsigned long> icon;
  for (const TIconImage& image : images) {
    icon.push_back(static_cast<unsigned long>(image.size));
    icon.push_back(static_cast<unsigned long>(image.size));
    icon.insert(icon.end(), image.pixels.begin(), image.pixels.end());
  }
  platform::SetWindowIcon(std::move(icon));
}
