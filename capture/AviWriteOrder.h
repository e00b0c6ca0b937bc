// The order in which the AVI writer's changes reach the disk, so that a
// writer killed at any moment leaves a readable file holding every whole
// frame: which stretches of the file listing a frame or closing a RIFF part
// changes, named by the structures they hold, and their writing in that
// order in as few requests as a kill cannot split.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

#include "capture/AviLayout.h"
#include "capture/WriteSink.h"

namespace capture {

// Stretches of the file in the order they must reach the disk.
class WriteOrder {
 public:
  WriteOrder(std::initializer_list<FileRange> ranges);
  std::span<const FileRange> All() const { return {items_.data(), count_}; }
  // The same stretches, last first, but for those reaching past `end`
  // (cut off with it).
  WriteOrder ReversedWithin(std::uint64_t end) const;

 private:
  WriteOrder() = default;
  std::array<FileRange, 8> items_{};
  std::size_t count_ = 0;
};

// The newest frame as its listing places it: the block it is listed in, its
// entry there, and the super index's entry of that block.
struct NewestListing {
  std::uint64_t blockAt;
  std::size_t entry, superEntry;
  // The block went to disk with the frame, already listing it.
  bool listedAhead;
};

// Where listing the newest frame changes the file, in order. The sizes and
// counts that claim the frame go first; the last write lists it: the
// block's count, or for a block's first frame the super index's, which
// reaches the block. A writer killed in between leaves a file whose counts
// claim one frame more than its indexes list, and whose indexes list only
// whole frames.
WriteOrder ListingOrder(const AviLayout& layout, const NewestListing& newest);

// The counts that a RIFF part just closed changes, and the first RIFF's
// size; its own sizes follow them.
WriteOrder ClosedPartOrder(const AviLayout& layout);

// Writes stretches of the file as the layout's images hold them.
class OrderedWriter {
 public:
  OrderedWriter(WriteSink& sink, const AviLayout& layout) : sink_(sink), layout_(layout) {}

  // Writes `range` in one request.
  [[nodiscard]] bool Write(const FileRange& range);
  // Writes the stretches, each no earlier than those before it, in as few
  // requests as that allows. A stretch that may go at any time goes with
  // whichever request covers it first.
  [[nodiscard]] bool WriteInOrder(const WriteOrder& order);

 private:
  bool OneRequest(std::span<const FileRange> ranges, std::span<const bool> written, std::size_t first,
                  std::size_t end) const;

  WriteSink& sink_;
  const AviLayout& layout_;
};

}  // namespace capture
