// The system calls under a file sink: a gathered write at an offset,
// cutting a file's end off (or moving it out), and making the writes durable.
#pragma once

#include <cstdint>

#include "platform/base/IoVec.h"
#include "platform/base/OwnedFile.h"

namespace capture {

// Writes the parts one after the other from `offset`; the bytes written,
// which may stop short, or -1 with errno set (on Windows from the system's
// error, as platform/base/win32/SystemError.h translates it).
std::int64_t PositionedWrite(const platform::OwnedFile& file, std::uint64_t offset, const iovec* parts, int count);

// Ends the file at `size` (a larger size adds nothing but room); false with errno set when it cannot.
bool CutFile(const platform::OwnedFile& file, std::uint64_t size);

// Makes every write to the file so far durable, with what reading it back
// needs (its size); false with errno set when it cannot.
bool SyncFile(const platform::OwnedFile& file);

// Whether errno `error` says the disk or the user's quota is full.
bool NoRoomLeft(int error);

}  // namespace capture
