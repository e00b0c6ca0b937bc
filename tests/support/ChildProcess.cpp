#include "tests/support/ChildProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testing_support {

void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the request took hold.
  if (getppid() != parent) _exit(127);
}

}  // namespace testing_support
