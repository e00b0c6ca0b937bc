/*
 * Resolves the message box's drawing functions by name on first request and hands out the finished
 * table, or null, from the shared state afterwards.
 */
#include "platform/wayland/BoxLibraries.h"

#include <string>

#include "platform/wayland/State.h"

namespace platform::wayland {
namespace {

// Returns null if a single function stays unresolved, so callers never get a partly filled table.
BoxCalls* Bind(BoxCalls& calls) {
  const auto symbol = [&calls](const std::string& library, const char* name) {
    // Keyed by library name, so functions of one library share a single load.
    std::unique_ptr<SharedLibrary>& loaded = calls.libraries[library];
    // GLib's type system cannot be unloaded, and fontconfig's and Pango's
    // caches stay reachable for the leak checker: they stay.
    if (!loaded) loaded = std::make_unique<SharedLibrary>(library, SharedLibrary::Lifetime::kProcess);
    return loaded->Symbol(name);
  };
  bool bound = true;
#define TEXTURE_DEMO_BIND_BOX_CALL(library, function)                                      \
  calls.function = reinterpret_cast<decltype(calls.function)>(symbol(library, #function)); \
  bound = bound && calls.function;
  TEXTURE_DEMO_BOX_CALLS(TEXTURE_DEMO_BIND_BOX_CALL)
#undef TEXTURE_DEMO_BIND_BOX_CALL
  return bound ? &calls : nullptr;
}

}  // namespace

void BoxCallsDeleter::operator()(BoxCalls* calls) const { delete calls; }

const BoxCalls* BoxLibraries() {
  State& state = W();
  if (!state.boxCallsTried) {
    // Set before binding, so a failed attempt is remembered and later calls return null without
    // searching again.
    state.boxCallsTried = true;
    state.boxCalls.reset(new BoxCalls);
    if (!Bind(*state.boxCalls)) state.boxCalls.reset();
  }
  return state.boxCalls.get();
}

}  // namespace platform::wayland
