// The system's error codes as the errno values the shared code tests.
#pragma once

namespace platform {

// Sets errno from GetLastError(): ENOENT, EEXIST, EBUSY (another program has
// the file open or locked), ENOSPC, EFBIG, EACCES, else EIO.
void SetErrnoFromLastError();

}  // namespace platform
