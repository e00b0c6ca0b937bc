// The connection to the compositor: its globals, the seat's keyboard and
// pointer, the loop's dispatch and wait, and the end of a lost connection.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/CloseSignals.h"
#include "platform/base/SysUtils.h"
#include "platform/linux/WindowSystemCalls.h"
#include "platform/wayland/FormWindow.h"
#include "platform/wayland/State.h"
#include "platform/wayland/protocols/xdg-decoration-unstable-v1-client-protocol.h"
#include "platform/wayland/protocols/xdg-shell-client-protocol.h"

namespace platform::wayland {

// The one connection record, built on first use. The listeners are registered with null user data
// and reach their state through here instead.
State& W() {
  static State state;
  return state;
}

namespace {

// The handler runs once; the process ends as it does when an X server goes away.
[[noreturn]] void ConnectionLost() {
  State& state = W();
  // The flag is set before the handler runs: if the handler itself touches the dead connection and
  // lands here again, it is skipped and the process exits.
  if (!state.lost) {
    state.lost = true;
    std::fprintf(stderr, "%s: lost the connection to the Wayland compositor\n", program_invocation_short_name);
    if (state.connectionLost) state.connectionLost();
  }
  std::exit(1);
}

// For libwayland calls that return a negative value on failure and otherwise a count of events. It
// does not return on failure, so callers need no error path of their own.
void Check(int result) {
  if (result < 0) ConnectionLost();
}

// The compositor may treat a client that leaves pings unanswered as hung. Pings are answered only
// while events are dispatched, so a long stretch without dispatching delays the pong.
const xdg_wm_base_listener kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_output_listener kOutputListener = {
    .geometry = [](void*, wl_output*, int, int, int, int, int, const char*, const char*, int) {},
    .mode =
        [](void*, wl_output*, std::uint32_t flags, int width, int height, int refresh) {
          // An output may list several modes; only the one in use is kept. The refresh rate is
          // stored as it arrives, in millihertz, so 60 Hz is 60000.
          if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
          W().outputWidth = width;
          W().outputHeight = height;
          W().outputRefresh = refresh;
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void*, wl_output*, int) {},
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// Reads the modifiers from the xkb state that the keyboard's modifiers event keeps up to date.
// Before a keymap has arrived, none count as held.
KeyModifiers HeldModifiers() {
  xkb_state* keys = W().keys;
  if (!keys) return {};
  const auto held = [keys](const char* name) {
    // The query gives -1 for a name the keymap does not have, which a plain truth test would take
    // as held.
    return xkb_state_mod_name_is_active(keys, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return {.shift = held(XKB_MOD_NAME_SHIFT), .alt = held(XKB_MOD_NAME_ALT), .ctrl = held(XKB_MOD_NAME_CTRL)};
}

// Takes ownership of fd and closes it on every path, including for formats it does not read.
void TakeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  State& state = W();
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The size counts the terminating null byte, which is not part of the keymap text, hence one
      // less.
      xkb_keymap* keymap = xkb_keymap_new_from_buffer(state.xkb, static_cast<const char*>(text), size - 1,
                                                      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(text, size);
      // The old keymap and state are replaced only once the new text has compiled; a keymap that
      // fails to compile leaves the previous one working. On the first keymap both old pointers
      // are null, which the unref calls accept.
      if (keymap) {
        xkb_state_unref(state.keys);
        xkb_keymap_unref(state.keymap);
        state.keymap = keymap;
        state.keys = xkb_state_new(keymap);
      }
    }
  }
  close(fd);
}

const wl_keyboard_listener kKeyboardListener = {
    .keymap = [](void*, wl_keyboard*, std::uint32_t format, int fd,
                 std::uint32_t size) { TakeKeymap(format, fd, size); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) { W().keyboardFocus = surface; },
    .leave =
        [](void*, wl_keyboard*, std::uint32_t, wl_surface* surface) {
          // Clears the focus only if it is still on the surface being left, so a focus that has
          // already moved elsewhere stays.
          if (W().keyboardFocus == surface) W().keyboardFocus = nullptr;
        },
    .key =
        [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t pressed) {
          State& state = W();
          // Releases are ignored, and without a keymap there is nothing to translate the key with.
          if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED || !state.keys) return;
          InputTarget* target = TargetOf(state.keyboardFocus);
          // Evdev numbers keys 8 below XKB.
          if (target) target->Key(xkb_state_key_get_one_sym(state.keys, key + 8), HeldModifiers());
        },
    .modifiers =
        [](void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
           std::uint32_t group) {
          // The compositor sends one effective group, passed as the locked layout with the
          // depressed and latched layouts zero. Skipping this update would leave symbols and
          // HeldModifiers out of date.
          if (W().keys) xkb_state_update_mask(W().keys, depressed, latched, locked, 0, 0, group);
        },
    .repeat_info = [](void*, wl_keyboard*, int, int) {},
};

const wl_pointer_listener kPointerListener = {
    .enter =
        [](void*, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
          // Entering carries a position of its own, which is stored because a click can follow
          // without any motion event.
          W().pointerFocus = surface;
          W().pointerX = wl_fixed_to_double(x);
          W().pointerY = wl_fixed_to_double(y);
        },
    .leave =
        [](void*, wl_pointer*, std::uint32_t, wl_surface* surface) {
          if (W().pointerFocus == surface) W().pointerFocus = nullptr;
        },
    .motion =
        [](void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
          W().pointerX = wl_fixed_to_double(x);
          W().pointerY = wl_fixed_to_double(y);
        },
    .button =
        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t pressed) {
          State& state = W();
          // A click counts on release, at the last position stored by enter or motion, since the
          // button event has no coordinates.
          if (pressed != WL_POINTER_BUTTON_STATE_RELEASED) return;
          if (InputTarget* target = TargetOf(state.pointerFocus)) target->Click(state.pointerX, state.pointerY);
        },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, int) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, int) {},
};

const wl_seat_listener kSeatListener = {
    .capabilities =
        [](void*, wl_seat* seat, std::uint32_t capabilities) {
          State& state = W();
          // Capabilities can be announced more than once; the null checks keep a second keyboard
          // or pointer, and with it doubled input, from being created.
          if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !state.keyboard) {
            state.keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(state.keyboard, &kKeyboardListener, nullptr);
          }
          if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !state.pointer) {
            state.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(state.pointer, &kPointerListener, nullptr);
          }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

// Binds the lower of the two versions: with 4 wanted, an offer of 6 binds 4 and an offer of 3
// binds 3. Asking for more than is offered is a protocol error, and binding more than wanted could
// bring events the listeners have no entry for.
template <class Proxy>
Proxy* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
            std::uint32_t wanted) {
  return static_cast<Proxy*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// Runs for each global the registry announces. The null checks keep the first of each kind, so
// with several monitors the mode stored is that of the output announced first.
void Announce(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  State& state = W();
  const std::string_view kind = interface;
  if (kind == wl_compositor_interface.name && !state.compositor)
    state.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  else if (kind == wl_shm_interface.name && !state.shm)
    state.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  else if (kind == xdg_wm_base_interface.name && !state.wmBase) {
    state.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(state.wmBase, &kWmBaseListener, nullptr);
  } else if (kind == zxdg_decoration_manager_v1_interface.name && !state.decorations)
    state.decorations =
        Bind<zxdg_decoration_manager_v1>(registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
  else if (kind == wl_seat_interface.name && !state.seat) {
    state.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(state.seat, &kSeatListener, nullptr);
  } else if (kind == wl_output_interface.name && !state.output) {
    state.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(state.output, &kOutputListener, nullptr);
  }
}

const wl_registry_listener kRegistryListener = {
    .global = Announce,
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

}  // namespace

// Returns true at once when already connected. Compositor, shell, shared memory and xkb context
// are required; seat, output and decoration manager may be absent, and their pointers then stay
// null.
bool Connect() {
  State& state = W();
  if (state.display) return true;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  state.display = display;
  state.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  state.registry = wl_display_get_registry(display);
  wl_registry_add_listener(state.registry, &kRegistryListener, nullptr);
  // The globals, then what they announce (the seat's devices, the output's mode).
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 || !state.compositor || !state.wmBase ||
      !state.shm || !state.xkb) {
    wl_display_disconnect(display);
    // Clears the display pointer too, so Connected turns false and a later call starts from the
    // beginning.
    state = {};
    return false;
  }
  return true;
}

wl_display* Display() { return W().display; }

bool Connected() { return Display() != nullptr; }

// Sends the queued requests without waiting for an answer; does nothing when not connected.
void FlushRequests() {
  wl_display* display = Display();
  if (!display) return;
  // A full socket takes the rest at the next flush.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) ConnectionLost();
}

// Blocks until the compositor has handled all requests sent so far. Listeners run during the wait,
// so state may have changed on return.
void RoundTrip() {
  if (wl_display* display = Display()) Check(wl_display_roundtrip(display));
}

// Null for no surface and for one not registered in targets; the input listeners then drop the
// event.
InputTarget* TargetOf(wl_surface* surface) {
  if (!surface) return nullptr;
  for (const auto& [known, target] : W().targets)
    if (known == surface) return target;
  return nullptr;
}

void Flush() { FlushRequests(); }

// Handles what is queued or readable now and returns. Each successful prepare_read must be matched
// by exactly one read_events or cancel_read, which is why both outcomes of the poll act.
void DispatchPendingEvents() {
  wl_display* display = Display();
  // Preparing fails while events are still queued, so the queue is emptied until it succeeds.
  if (!display) return;
  // What has arrived already, without waiting for more.
  while (wl_display_prepare_read(display) != 0) Check(wl_display_dispatch_pending(display));
  // Sends what the listeners above have just requested, such as pongs, before looking for new
  // input.
  FlushRequests();
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&fd, 1, 0) > 0)
    Check(wl_display_read_events(display));
  else
    wl_display_cancel_read(display);
  // Reading only queues the events; this call runs their listeners.
  Check(wl_display_dispatch_pending(display));
}

// Sleeps until events arrive, a close signal comes or the monotonic time `until` is reached; 0
// means no time limit. It runs no listeners: the events it reads are left for
// DispatchPendingEvents.
void WaitForEvents(std::uint64_t until, const CloseSignals& signals) {
  wl_display* display = Display();
  const std::uint64_t now = MonotonicMicroseconds();
  // A time already past gives a zero wait instead of wrapping round the unsigned subtraction.
  const std::uint64_t wait = until > now ? until - now : 0;
  // Splits microseconds into seconds and nanoseconds: 1500000 becomes 1 s and 500000000 ns.
  const timespec timeout{static_cast<time_t>(wait / 1000000u), static_cast<long>(wait % 1000000u) * 1000};
  // Events read already but not yet dispatched end the wait at once.
  if (display && wl_display_prepare_read(display) != 0) return;
  // Requests must go out before sleeping, or the compositor could not answer them and the wait
  // might not end.
  FlushRequests();
  // Without a display the first descriptor is -1, which poll ignores, so the wait still ends on a
  // signal or the timeout.
  pollfd fds[2] = {{display ? wl_display_get_fd(display) : -1, POLLIN, 0},
                   {static_cast<int>(signals.Waitable()), POLLIN, 0}};
  ppoll(fds, 2, until == 0 ? nullptr : &timeout, nullptr);
  if (!display) return;
  // If ppoll is interrupted, revents keeps its initial 0 and the prepared read is cancelled.
  if (fds[0].revents)
    Check(wl_display_read_events(display));
  else
    wl_display_cancel_read(display);
}

bool EventsCanCome() { return Display() != nullptr; }

void SetModalLoop(ModalLoop loop) { W().modalLoop = std::move(loop); }

// The handler runs from ConnectionLost just before the process exits, so it is the last chance to
// save anything.
void SetConnectionLostHandler(std::function<void()> handler) { W().connectionLost = std::move(handler); }

HWND GetFocus() {
  // The surface is tested first because a window without one would otherwise match when no surface
  // has the focus, both being null.
  for (Window* window : W().windows)
    if (window->surface && window->surface == W().keyboardFocus) return window;
  return nullptr;
}

}  // namespace platform::wayland
