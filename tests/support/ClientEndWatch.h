// A connection of its own to the X server that sees programs' windows go:
// the server frees an ended client's windows, contexts and buffers all at
// once, so when its windows are gone the rest is too.
#pragma once

struct _XDisplay;

namespace testing_support {

class ClientEndWatch {
 public:
  // Counts the top-level windows there are now (none on a fresh server).
  ClientEndWatch();
  ~ClientEndWatch();
  ClientEndWatch(const ClientEndWatch&) = delete;
  ClientEndWatch& operator=(const ClientEndWatch&) = delete;

  // Returns once the top-level windows are as many as at the start again.
  void WaitForEndedClients();

 private:
  unsigned TopLevelWindows();

  _XDisplay* display_;
  unsigned baseline_ = 0;
};

}  // namespace testing_support
