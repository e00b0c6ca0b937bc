// A recording's last writes, taken in steps to be made later, each step
// only once those before it are durable: the final indexes, the swap of the
// super index's entries for them, and the sizes that claim them, so that a
// power cut while they reach the disk keeps them in their order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/IoVec.h"

namespace capture {

class DeferredWrites {
 public:
  // Takes a write into the step under way.
  void Take(std::uint64_t offset, const iovec* parts, int count);
  // Ends the step under way.
  void EndStep();
  // Where the data ends once every write is made.
  std::uint64_t End() const { return end_; }

  using Write = std::function<bool(std::uint64_t offset, const iovec* parts, int count)>;
  // Makes the writes, a step at a time, `sync` after each, then `last`,
  // which relies on them all, with a sync of its own where it changed the
  // file (true); stops at the first that fails. False then.
  bool Make(const Write& write, const std::function<bool()>& sync, const std::function<bool()>& last) const;

 private:
  struct Taken {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::vector<Taken>> steps_{1};
  std::uint64_t end_ = 0;
};

}  // namespace capture
