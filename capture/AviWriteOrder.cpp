#include "capture/AviWriteOrder.h"

#include <algorithm>
#include <cassert>

namespace capture {
namespace {

// A killed writer's request may have stopped between two pages of the file,
// never within one; 4096 is the smallest page size.
constexpr std::uint64_t kPageSize = 4096;

// Bytes a request may write again unchanged between the stretches it is
// for: a fixed bound, so that no request grows with the recording (a
// block's earlier entries lie between its count and its newest entry).
constexpr std::uint64_t kMaxUnchanged = 256;

bool WithinOnePage(std::uint64_t from, std::uint64_t to) { return from / kPageSize == (to - 1) / kPageSize; }

// The bytes of ranges [first, end) not yet written, overlaps counted once.
std::uint64_t ChangedBytes(std::span<const FileRange> ranges, std::span<const bool> written, std::size_t first,
                           std::size_t end) {
  std::array<FileRange, 8> pending{};
  std::size_t count = 0;
  for (std::size_t i = first; i < end; ++i)
    if (!written[i]) pending[count++] = ranges[i];
  // In order of where they begin (insertion: eight at most).
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t j = i; j > 0 && pending[j].from < pending[j - 1].from; --j) std::swap(pending[j], pending[j - 1]);
  std::uint64_t bytes = 0, reached = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t from = std::max(pending[i].from, reached);
    if (pending[i].to > from) bytes += pending[i].to - from;
    reached = std::max(reached, pending[i].to);
  }
  return bytes;
}

// The stretch of the file from the first to the last byte of ranges
// [first, end) not yet written.
FileRange Stretch(std::span<const FileRange> ranges, std::span<const bool> written, std::size_t first,
                  std::size_t end) {
  FileRange stretch{UINT64_MAX, 0};
  for (std::size_t i = first; i < end; ++i)
    if (!written[i]) stretch = {std::min(stretch.from, ranges[i].from), std::max(stretch.to, ranges[i].to)};
  return stretch;
}

}  // namespace

WriteOrder::WriteOrder(std::initializer_list<FileRange> ranges) {
  assert(ranges.size() <= items_.size());
  for (const FileRange& range : ranges) items_[count_++] = range;
}

WriteOrder WriteOrder::ReversedWithin(std::uint64_t end) const {
  WriteOrder reversed;
  for (std::size_t i = count_; i-- > 0;)
    if (items_[i].to <= end) reversed.items_[reversed.count_++] = items_[i];
  return reversed;
}

WriteOrder ListingOrder(const AviLayout& layout, const NewestListing& newest) {
  const FileRange totalFrames = layout.TotalFrames(), partSizes = layout.PartSizes();
  const FileRange count = layout.BlockCount(newest.blockAt), entry = layout.BlockEntry(newest.blockAt, newest.entry);
  if (newest.entry == 0) {
    // A list's size never runs past its parent's: the first RIFF's own size
    // goes before its 'movi' size.
    const FileRange firstRiffSize = layout.FirstRiffSize(), headers = layout.HeadersBeforeSuperCount(),
                    superCount = layout.SuperCount();
    const FileRange listing{count.from, entry.to, true};
    FileRange superEntry = layout.SuperEntry(newest.superEntry);
    superEntry.anytime = true;
    if (layout.PartNumber() != 1) return {partSizes, totalFrames, headers, superEntry, superCount};
    if (newest.listedAhead) return {firstRiffSize, partSizes, totalFrames, headers, superEntry, superCount};
    return {firstRiffSize, partSizes, listing, totalFrames, headers, superEntry, superCount};
  }
  const FileRange headers = layout.HeadersThroughSuperCount(), superEntry = layout.SuperEntry(newest.superEntry);
  const FileRange listed{entry.from, entry.to, true};
  // The first RIFF's block follows 'dmlh' closely: there 'dmlh' waits to go
  // with the block's count.
  if (WithinOnePage(totalFrames.from, count.to)) return {headers, superEntry, partSizes, listed, totalFrames, count};
  return {headers, superEntry, totalFrames, partSizes, listed, count};
}

WriteOrder ClosedPartOrder(const AviLayout& layout) {
  return {layout.HeadersThroughSuperCount(), layout.TotalFrames()};
}

bool OrderedWriter::Write(const FileRange& range) {
  iovec parts[3];
  const int count = layout_.Pieces(range.from, range.to, parts);
  return count > 0 && sink_.WriteGatheredAt(range.from, parts, count);
}

// Whether ranges [first, end) not yet written can go in one request that a
// kill cannot split: a single range, or several within one page of the
// file, with few unchanged bytes between them, whose stretch leaves out no
// later range's changed bytes (those it would write before their turn).
bool OrderedWriter::OneRequest(std::span<const FileRange> ranges, std::span<const bool> written, std::size_t first,
                               std::size_t end) const {
  if (end == first + 1) return true;
  const auto [from, to, anytime] = Stretch(ranges, written, first, end);
  iovec parts[3];
  if (!WithinOnePage(from, to) || to - from > ChangedBytes(ranges, written, first, end) + kMaxUnchanged ||
      layout_.Pieces(from, to, parts) == 0)
    return false;
  for (std::size_t i = end; i < ranges.size(); ++i)
    if (!written[i] && !ranges[i].anytime && ranges[i].from < to && from < ranges[i].to) return false;
  return true;
}

bool OrderedWriter::WriteInOrder(const WriteOrder& order) {
  const std::span<const FileRange> ranges = order.All();
  std::array<bool, 8> marks{};
  const std::span<bool> written(marks.data(), ranges.size());
  for (std::size_t first = 0; first < ranges.size(); ++first) {
    if (written[first]) continue;
    std::size_t end = ranges.size();
    while (!OneRequest(ranges, written, first, end)) --end;
    const FileRange stretch = Stretch(ranges, written, first, end);
    if (!Write(stretch)) return false;
    for (std::size_t i = first; i < ranges.size(); ++i)
      written[i] =
          written[i] || i < end || (ranges[i].anytime && ranges[i].from < stretch.to && stretch.from < ranges[i].to);
  }
  return true;
}

}  // namespace capture
