// The last descriptor of a replaced recording, closed off the caller's
// thread: that close frees the file's blocks, which takes hundreds of
// milliseconds for a large file, and the frame loop must not wait for it.
#pragma once

#include <functional>

#include "platform/base/OwnedFile.h"

namespace capture {

// Closes `file` on a thread of its own, or here when no thread can be started.
void ReleaseInBackground(platform::OwnedFile file);

// Runs a job that frees a file's space (StaleTail's cutting) the same way.
void RunInBackground(std::function<void()> job);

// Waits until every descriptor handed to ReleaseInBackground is closed and
// every job handed to RunInBackground has ended; true when one was still
// under way, so that space may have been freed meanwhile.
bool AwaitReleases();

// Runs a job on a new detached thread; false when no thread could be made.
// Tests replace it to see a refused thread.
using ThreadStarter = bool (*)(std::function<void()> job);
extern ThreadStarter StartReleaseThread;

}  // namespace capture
