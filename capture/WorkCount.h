// A count of work under way in the process (threads of its own), which a
// caller may wait for to end.
#pragma once

#include <condition_variable>
#include <mutex>

namespace capture {

class WorkCount {
 public:
  void Begin() {
    const std::lock_guard hold(mutex_);
    ++count_;
  }
  void End() {
    const std::lock_guard hold(mutex_);
    if (--count_ == 0) none_.notify_all();
  }
  // Waits until no work is under way; whether there was any.
  bool AwaitNone() {
    std::unique_lock hold(mutex_);
    if (count_ == 0) return false;
    none_.wait(hold, [&] { return count_ == 0; });
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_;
  int count_ = 0;
};

}  // namespace capture
