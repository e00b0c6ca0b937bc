#include "capture/WriteSink.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "capture/FileRelease.h"
#include "capture/PositionedWrite.h"

namespace capture {
namespace {

// Drops the first `bytes` bytes of the parts.
void Advance(std::vector<iovec>& parts, std::size_t bytes) {
  auto part = parts.begin();
  // With parts of 10, 20 and 30 bytes and 15 to drop, the first part goes and the second keeps its
  // last 15 bytes. The count must not exceed the parts' sum, or this runs past the end.
  for (; bytes > 0 && bytes >= part->iov_len; ++part) bytes -= part->iov_len;
  parts.erase(parts.begin(), part);
  if (bytes == 0) return;
  parts.front().iov_base = static_cast<std::uint8_t*>(parts.front().iov_base) + bytes;
  parts.front().iov_len -= bytes;
}

}  // namespace

bool FileSink::MakeRoom(std::uint64_t, int) { return AwaitReleases(); }

bool FileSink::RoomMadeAfterFailure(std::uint64_t needed) {
  // Saved first, since later calls may change errno.
  const int error = errno;
  return NoRoomLeft(error) && MakeRoom(needed, error);
}

bool FileSink::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  const iovec part{const_cast<void*>(data), size};
  return WriteGatheredAt(offset, &part, 1);
}

bool FileSink::WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) {
  std::size_t whole = 0;
  for (int i = 0; i < count; ++i) whole += parts[i].iov_len;
  if (!WriteAll(offset, parts, count)) return false;
  dataEnd_ = std::max<std::uint64_t>(dataEnd_, offset + whole);
  latestWrite_ = whole;
  return true;
}

bool FileSink::WriteAll(std::uint64_t offset, const iovec* parts, int count) {
  std::vector<iovec> rest;  // what a short write left, where one did
  for (;;) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += parts[i].iov_len;
    if (total == 0) return true;
    const std::int64_t written = PositionedWrite(file_, offset, parts, count);
    if (written < 0 && RoomMadeAfterFailure(total)) continue;
    if (written <= 0) return false;
    if (static_cast<std::size_t>(written) == total) return true;
    // Stopped short: the rest goes in a request of its own.
    if (rest.empty()) rest.assign(parts, parts + count);
    Advance(rest, static_cast<std::size_t>(written));
    parts = rest.data();
    count = static_cast<int>(rest.size());
    offset += static_cast<std::uint64_t>(written);
  }
}

void FileSink::CutTo(std::uint64_t size) {
  if (!CutFile(file_, size)) return;
  dataEnd_ = std::min(dataEnd_, size);
  // Extended back at once: sizes that claim the room kept ahead stay within the file.
  if (sizeAhead_ > size && !CutFile(file_, sizeAhead_)) {
    sizeAhead_ = durableSize_ = unseenSize_ = size;
    extensions_.clear();
  }
}

void FileSink::KeepSizeAhead() { Extend(dataEnd_, latestWrite_); }

void FileSink::KeepSizeAheadOf(std::uint64_t size, bool unseen) {
  if (Extend(0, size) && unseen) unseenSize_ = sizeAhead_;
}

bool FileSink::Extend(std::uint64_t end, std::uint64_t latest) {
  const std::uint64_t ahead = std::max(kBytesAhead, kFramesAhead * latest);
  // Extended again once half the room is used, so that a size made durable
  // by one checkpoint covers what is listed until the next.
  if (sizeAhead_ >= end + ahead / 2 || !CutFile(file_, end + ahead)) return false;
  sizeAhead_ = end + ahead;
  extensions_.push_back({sizeAhead_, Point()});
  return true;
}

std::uint64_t FileSink::DurableSize() {
  while (!extensions_.empty() && DurableTo(extensions_.front().point)) {
    durableSize_ = std::max(durableSize_, extensions_.front().size);
    extensions_.erase(extensions_.begin());
  }
  return std::max(durableSize_, unseenSize_);
}

}  // namespace capture
