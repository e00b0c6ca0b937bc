// The old recording's bytes beyond a new recording written over it in place
// (a file that must keep its inode: other names, attributes the user may not
// set). From the first write on they lie behind a JUNK chunk that begins
// where the new data ends, so that readers, which look past the RIFF's end,
// find nothing there; once the new recording holds a frame they are cut off
// on a thread of their own, a step at a time from the end, so that nothing
// the caller waits for grows with the old file's size. Each step's new end
// reaches the disk only after the headers it ends on (a sync first), and
// the chunk at the data's end stays until the caller is done with the file,
// so that after a power cut no listing or size points past the file's end. While the caller
// writes, the cutting takes one step only after each frame the caller ends
// (AllowStep): a frame's writes wait for one step at most, whatever the
// number of cores and however long a step takes. Once the caller is done
// with the file, the cutting goes on at its own pace.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace capture {

class StaleTail {
 public:
  // How much one step of the cutting frees at the most.
  static constexpr std::uint64_t kStep = 8ull << 20;

  // The file `fd` (which stays the caller's), `size` bytes long, all of them
  // stale until written over.
  StaleTail(int fd, std::uint64_t size);
  // Leaves a cutting that is still under way to its thread, which holds the
  // file's lock until it is done.
  ~StaleTail();
  StaleTail(const StaleTail&) = delete;
  StaleTail& operator=(const StaleTail&) = delete;

  using Writer = std::function<bool(const iovec* parts, int count)>;
  // Writes `parts` at `offset` with `write`, followed by the JUNK chunk's
  // header where stale bytes lie beyond what it writes.
  bool Write(std::uint64_t offset, const iovec* parts, int count, const Writer& write);
  // The new data ends at `size` now (a frame taken back): what lies beyond
  // is stale too. Before the first write, nothing is the new data's to cut.
  void CutTo(std::uint64_t size);
  // Begins cutting the stale bytes off, on a descriptor of its own, holding
  // the file's lock (a copy of `lock`, its locked descriptor) until the file
  // ends where the new data does; once, later calls do nothing.
  void StartCutting(int lock);
  // The caller has ended a frame: the cutting may take its next step, one,
  // before the caller's next write.
  void AllowStep();
  // Whether the file holds no stale byte any more (then writes need no turn).
  bool Done() const;

  // Stops every cutting under way in this process, waiting for the step in
  // progress: a new recording of the same file begins.
  static void StopAll();

  // What the caller and the cutting share (StaleTail.cpp).
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace capture
