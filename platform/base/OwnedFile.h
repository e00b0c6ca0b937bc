// An open file with one owner, as the system names it: a descriptor, or a
// handle on Windows.
#pragma once

#ifdef _WIN32
#include "platform/base/win32/UniqueHandle.h"
namespace platform {
using OwnedFile = UniqueHandle;
}
#else
#include "platform/base/linux/UniqueFd.h"
namespace platform {
using OwnedFile = UniqueFd;
}
#endif
