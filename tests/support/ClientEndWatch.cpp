/*
 * Takes the count of top-level windows at construction as a baseline, then blocks on the root
 * window's events until the count is no higher. Without a display, waiting returns at once.
 */
#include "tests/support/ClientEndWatch.h"

#include <X11/Xlib.h>

namespace testing_support {

ClientEndWatch::ClientEndWatch() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  // Selected before any count, so a window destroyed after a count still leaves an event to wake
  // the wait.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  baseline_ = TopLevelWindows();
}

ClientEndWatch::~ClientEndWatch() {
  if (display_) XCloseDisplay(display_);
}

void ClientEndWatch::WaitForEndedClients() {
  if (!display_) return;
  // Each window destroyed sends an event; the count is taken after each.
  while (TopLevelWindows() > baseline_) {
    XEvent event;
    XNextEvent(display_, &event);
  }
}

unsigned ClientEndWatch::TopLevelWindows() {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
  if (children) XFree(children);
  return count;
}

}  // namespace testing_support
