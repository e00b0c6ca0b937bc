// What every process a test starts is bound by: it ends with the test.
#pragma once

#include <sys/types.h>

namespace testing_support {

// Called in a child just forked by the test process `parent`, before its
// exec: the child is killed when the test process ends, however it ends (a
// crash, SIGKILL), so that nothing a test started outlives it and holds its
// output open.
void EndWithParent(pid_t parent);

}  // namespace testing_support
