#include "capture/linux/StaleTail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "capture/FileRelease.h"
#include "platform/base/linux/UniqueFd.h"

namespace capture {

// The stale bytes lie in a row of JUNK chunks that ends where the file
// does: the first begins where the new data ends, each of the others at a
// multiple of kStep (`bounds`). The cutting first lays that row (the chunks
// past the first lie inside it until it is shortened to reach the second),
// then cuts the last chunk off at a time, so that the file never ends inside
// a chunk (a reader that finds a chunk cut short looks for frames in what
// follows).
struct StaleTail::State {
  std::mutex mutex;
  std::condition_variable turn;       // a step allowed, the caller gone, or a stop
  std::condition_variable ended;      // the cutting is over
  int fd = -1;                        // the caller's; -1 once the caller is done
  int own = -1;                       // the cutting's
  std::uint64_t size = 0;             // of the file
  std::uint64_t dataEnd = 0;          // where the new data ends
  bool headed = false;                // a JUNK header lies at dataEnd
  std::vector<std::uint64_t> bounds;  // where the other chunks begin, in order
  bool written = false;               // the new data has begun
  bool started = false;               // the cutting was started
  bool cutting = false;               // a thread is cutting
  bool stepAllowed = false;           // the caller allows the next step
  bool stop = false;
};

namespace {

using Lock = std::unique_lock<std::mutex>;
using State = StaleTail::State;

// The cuttings under way in this process.
struct Cuttings {
  std::mutex mutex;
  std::vector<std::weak_ptr<State>> states;
};

// Never destroyed: a cutting may still run while the process exits.
Cuttings& AllCuttings() {
  static auto* cuttings = new Cuttings;
  return *cuttings;
}

constexpr std::uint64_t kHeader = 8;

// The header of a JUNK chunk from `at` to `end`.
std::array<std::uint8_t, kHeader> JunkHeader(std::uint64_t at, std::uint64_t end) {
  const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - at - kHeader, 0xFFFFFFFEu));
  std::array<std::uint8_t, kHeader> header = {'J', 'U', 'N', 'K'};
  for (std::size_t i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return header;
}

// Where the chunk that begins at `at` ends: at the next chunk, or the file's end.
std::uint64_t ChunkEnd(const State& state, std::uint64_t at) {
  const auto next = std::upper_bound(state.bounds.begin(), state.bounds.end(), at);
  return next == state.bounds.end() ? state.size : *next;
}

// Writes through `fd` the header of the chunk that begins at `at`.
bool WriteHeader(int fd, const State& state, std::uint64_t at) {
  const auto header = JunkHeader(at, ChunkEnd(state, at));
  return pwrite(fd, header.data(), header.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(kHeader);
}

// Waits until the cutting may take its next step: the caller has ended a
// frame since the last step, or is done with the file. False once stopped.
bool AwaitStep(State& state, Lock& hold) {
  state.turn.wait(hold, [&] { return state.stop || state.stepAllowed || state.fd < 0; });
  state.stepAllowed = false;
  return !state.stop;
}

// Chunk headers laid in one step of the row at the most: tiny writes, but
// each a request of its own to a FUSE daemon.
constexpr int kHeadersPerStep = 32;

// The new data ends at `end` now: chunks it wrote over are gone.
void DataEndsAt(State& state, std::uint64_t end) {
  state.dataEnd = end;
  std::erase_if(state.bounds, [end](std::uint64_t at) { return at < end + kHeader; });
}

// Lays the row of chunks past the first, the last first, then shortens the
// first to reach the second, kHeadersPerStep headers a step.
void LayRow(State& state, Lock& hold) {
  if (!state.headed) return;
  int laid = 0;
  for (std::uint64_t at = (state.size - kHeader) / StaleTail::kStep * StaleTail::kStep;
       at >= state.dataEnd + 2 * kHeader && state.headed; at -= StaleTail::kStep) {
    if (laid++ % kHeadersPerStep == 0 && !AwaitStep(state, hold)) return;
    if (!state.headed || at < state.dataEnd + 2 * kHeader) break;  // written over meanwhile
    if (!WriteHeader(state.own, state, at)) return;
    state.bounds.insert(std::upper_bound(state.bounds.begin(), state.bounds.end(), at), at);
    if (at < StaleTail::kStep) break;
  }
  if (state.headed) static_cast<void>(WriteHeader(state.own, state, state.dataEnd));
}

// Cuts the file off at `own` a chunk a step until it ends where the new
// data does, or it is stopped; then lets the file's lock go.
void Cut(const std::shared_ptr<State>& state, platform::UniqueFd own, platform::UniqueFd lock) {
  Lock hold(state->mutex);
  state->own = own.Get();
  LayRow(*state, hold);
  while (state->size > state->dataEnd && AwaitStep(*state, hold)) {
    // While the caller writes, the chunk at the data's end stays: a listing
    // that reaches the disk ahead of its frames finds them inside the file.
    if (state->bounds.empty() && state->fd >= 0) continue;
    const std::uint64_t to = state->bounds.empty() ? state->dataEnd : state->bounds.back();
    // The headers the shorter file ends on reach the disk before its new
    // end does; the caller's writes go on meanwhile.
    const std::size_t chunks = state->bounds.size();
    hold.unlock();
    const bool synced = fdatasync(own.Get()) == 0;
    hold.lock();
    if (!synced || state->stop) break;
    if (state->bounds.size() != chunks) continue;  // written over meanwhile: judged again
    if (ftruncate(own.Get(), static_cast<off_t>(to)) != 0) break;
    state->size = to;
    if (!state->bounds.empty()) state->bounds.pop_back();
    if (to == state->dataEnd) state->headed = false;
  }
  state->own = -1;
  own.Reset();
  lock.Reset();
  state->cutting = false;
  state->ended.notify_all();
}

}  // namespace

StaleTail::StaleTail(int fd, std::uint64_t size) : state_(std::make_shared<State>()) {
  state_->fd = fd;
  state_->size = size;
}

StaleTail::~StaleTail() {
  // The caller's descriptor goes with it; a cutting goes on with its own, at
  // its own pace.
  const Lock hold(state_->mutex);
  state_->fd = -1;
  state_->turn.notify_all();
}

bool StaleTail::Write(std::uint64_t offset, const iovec* parts, int count, const Writer& write) {
  const Lock hold(state_->mutex);
  State& state = *state_;
  std::uint64_t end = offset;
  for (int i = 0; i < count; ++i) end += parts[i].iov_len;
  const bool extends = end >= state.dataEnd;
  std::vector<iovec> all(parts, parts + count);
  std::array<std::uint8_t, kHeader> header{};
  std::vector<std::uint64_t> bounds = state.bounds;
  if (extends) std::erase_if(bounds, [end](std::uint64_t at) { return at < end + kHeader; });
  const std::uint64_t chunkEnd = bounds.empty() ? state.size : bounds.front();
  const bool covered = extends && chunkEnd >= end + kHeader;
  if (covered) {
    header = JunkHeader(end, chunkEnd);
    all.push_back({header.data(), header.size()});
  }
  if (!write(all.data(), static_cast<int>(all.size()))) {
    // Part of it may be on disk: the file may have grown.
    struct stat status {};
    if (fstat(state.fd, &status) == 0) state.size = std::max<std::uint64_t>(state.size, status.st_size);
    return false;
  }
  state.written = true;
  if (extends) {
    DataEndsAt(state, end);
    state.headed = covered;
    state.size = std::max(state.size, covered ? end + kHeader : end);
  }
  return true;
}

void StaleTail::CutTo(std::uint64_t size) {
  const Lock hold(state_->mutex);
  State& state = *state_;
  // Before the first write the file is still the old recording.
  if (!state.written || size >= state.dataEnd) return;
  state.dataEnd = size;
  if (state.size >= size + kHeader && WriteHeader(state.fd, state, size)) {
    state.headed = true;
    return;
  }
  // Less than a header's room, or the header could not be written: the few
  // bytes go now.
  if (ftruncate(state.fd, static_cast<off_t>(size)) == 0) {
    state.size = size;
    state.bounds.clear();
    state.headed = false;
  }
}

void StaleTail::StartCutting(int lockFd) {
  {
    const Lock hold(state_->mutex);
    if (state_->started) return;
    state_->started = true;
  }
  platform::UniqueFd own(dup(state_->fd)), lock(dup(lockFd));
  if (!own || !lock) return;  // the bytes stay behind their JUNK chunk
  {
    const Lock hold(state_->mutex);
    state_->cutting = true;
  }
  {
    Cuttings& cuttings = AllCuttings();
    const Lock hold(cuttings.mutex);
    std::erase_if(cuttings.states, [](const std::weak_ptr<State>& state) { return state.expired(); });
    cuttings.states.push_back(state_);
  }
  RunInBackground([state = state_, own = std::make_shared<platform::UniqueFd>(std::move(own)),
                   lock = std::make_shared<platform::UniqueFd>(std::move(lock))] {
    Cut(state, std::move(*own), std::move(*lock));
  });
}

void StaleTail::AllowStep() {
  const Lock hold(state_->mutex);
  state_->stepAllowed = true;
  state_->turn.notify_all();
}

bool StaleTail::Done() const {
  const Lock hold(state_->mutex);
  return state_->written && state_->size <= state_->dataEnd;
}

void StaleTail::StopAll() {
  std::vector<std::shared_ptr<State>> running;
  {
    Cuttings& cuttings = AllCuttings();
    const Lock hold(cuttings.mutex);
    for (const std::weak_ptr<State>& state : cuttings.states)
      if (auto live = state.lock()) running.push_back(std::move(live));
  }
  for (const std::shared_ptr<State>& state : running) {
    Lock hold(state->mutex);
    state->stop = true;
    state->turn.notify_all();
    state->ended.wait(hold, [&] { return !state->cutting; });
  }
}

}  // namespace capture
