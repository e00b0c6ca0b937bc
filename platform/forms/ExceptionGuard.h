// The framework's exception guard around every event handler. Internal to the
// platform layer.
#pragma once

#include <functional>

namespace platform {

// Runs the handler; an exception it throws is shown in a message box with
// the exception's message, and the program goes on.
void RunGuarded(const std::function<void()>& handler);

}  // namespace platform
