/* A keyboard for tests on wlroots compositors (sway): one virtual keyboard,
 * kept for as long as the tool runs, that presses and releases each key
 * named on a line of standard input (F1, Escape, Return, a..z) in the
 * window that has the focus, and answers "ok" once the compositor has taken
 * it ("ready" first, once the keyboard is there). One keyboard throughout: a compositor sends its keymap once. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

/* The virtual-keyboard protocol's two interfaces, as its description gives
 * their requests (it has no events). */
static const struct wl_interface keyboard_interface;
static const struct wl_interface* create_types[] = {&wl_seat_interface, &keyboard_interface};
static const struct wl_message manager_requests[] = {{"create_virtual_keyboard", "on", create_types}};
static const struct wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, NULL};
static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL};
static const struct wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types}, {"key", "uuu", no_types}, {"modifiers", "uuuu", no_types}, {"destroy", "", no_types}};
static const struct wl_interface keyboard_interface = {"zwp_virtual_keyboard_v1", 1, 4, keyboard_requests, 0, NULL};
enum { KEYMAP, KEY, MODIFIERS };

static struct wl_seat* seat;
static struct wl_proxy* manager;

static void announce(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  (void)data, (void)version;
  if (!strcmp(interface, wl_seat_interface.name) && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (!strcmp(interface, manager_interface.name) && !manager)
    manager = wl_registry_bind(registry, name, &manager_interface, 1);
}
static void forget(void* data, struct wl_registry* registry, uint32_t name) { (void)data, (void)registry, (void)name; }
static const struct wl_registry_listener registry_listener = {announce, forget};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) return fprintf(stderr, "wayland_keys: no compositor\n"), 1;
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !manager) return fprintf(stderr, "wayland_keys: the compositor has no virtual keyboards\n"), 1;
  struct wl_proxy* keyboard = wl_proxy_marshal_constructor(manager, 0, &keyboard_interface, seat, NULL);

  /* The default keymap (us), handed over in a file. */
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {0};
  struct xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return fprintf(stderr, "wayland_keys: no keymap\n"), 1;
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const size_t size = strlen(text) + 1;
  int fd = memfd_create("wayland_keys", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) return perror("wayland_keys"), 1;
  wl_proxy_marshal(keyboard, KEYMAP, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  if (wl_display_roundtrip(display) < 0) return 1;
  printf("ready\n");
  fflush(stdout);

  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\n")] = 0;
    const xkb_keysym_t sym = xkb_keysym_from_name(line, XKB_KEYSYM_NO_FLAGS);
    xkb_keycode_t code = 0;
    for (xkb_keycode_t c = xkb_keymap_min_keycode(keymap); c <= xkb_keymap_max_keycode(keymap) && !code; ++c) {
      const xkb_keysym_t* syms = NULL;
      if (xkb_keymap_key_get_syms_by_level(keymap, c, 0, 0, &syms) > 0 && syms[0] == sym) code = c;
    }
    if (!code) {
      printf("unknown %s\n", line);
    } else {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      const uint32_t ms = (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
      /* XKB numbers keys 8 above evdev. */
      wl_proxy_marshal(keyboard, KEY, ms, code - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
      wl_proxy_marshal(keyboard, KEY, ms, code - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
      if (wl_display_roundtrip(display) < 0) return 1;
      printf("ok\n");
    }
    fflush(stdout);
  }
  free(text);
  wl_display_disconnect(display);
  return 0;
}
