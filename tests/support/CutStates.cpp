/*
 * Rebuilds what a file may hold after a power cut by replaying a log of disk events over the
 * files' starting bytes. After settles which file the path names, finds how far its ended syncs
 * reach in the log, and replays the log up to there and up to the cut. The result is the first
 * replay, the second, or a page by page mix of the two. Every replay starts at the first event and
 * changes no member.
 */
#include "tests/support/CutStates.h"

#include <algorithm>
#include <cstring>

namespace testing_support {
namespace {

constexpr std::size_t kPage = 4096;

using Kind = DiskEvent::Kind;

// The page's bytes of `bytes`, zeros past its end.
bool SamePage(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t page) {
  // Missing bytes count as zero, so files of 5000 and 6000 bytes have the same page 1 if the
  // longer one's last 1000 bytes are zero.
  for (std::size_t at = page * kPage; at < (page + 1) * kPage; ++at)
    if ((at < a.size() ? a[at] : 0) != (at < b.size() ? b[at] : 0)) return false;
  return true;
}

}  // namespace

CutStates::CutStates(std::map<std::uint64_t, std::vector<std::uint8_t>> files, std::uint64_t named,
                     std::vector<DiskEvent> log)
    : files_(std::move(files)), named_(named), log_(std::move(log)) {}

std::vector<std::uint8_t> CutStates::Through(std::uint64_t inode, std::size_t events) const {
  const auto known = files_.find(inode);
  std::vector<std::uint8_t> bytes = known == files_.end() ? std::vector<std::uint8_t>{} : known->second;
  for (std::size_t i = 0; i < events; ++i) {
    const DiskEvent& event = log_[i];
    if (event.inode != inode) continue;
    if (event.kind == Kind::kWrite) {
      // Grown before the copy, which needs the room; a gap reads as zeros. Ten bytes at offset 100
      // of an empty file make it 110 long.
      if (bytes.size() < event.offset + event.bytes.size()) bytes.resize(event.offset + event.bytes.size());
      std::copy(event.bytes.begin(), event.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(event.offset));
    } else if (event.kind == Kind::kCut) {
      bytes.resize(event.offset);
    }
  }
  return bytes;
}

// A sync's end names the event that began it (in `offset`): syncs of one
// file on several threads may overlap.
std::size_t CutStates::DurableThrough(std::uint64_t inode, std::size_t events) const {
  std::size_t durable = 0;
  // The largest beginning wins, not the last end: with syncs begun at events 3 and 5 and ended at
  // 10 and 8, events 0 to 4 are durable.
  for (std::size_t i = 0; i < events; ++i)
    if (log_[i].kind == Kind::kSyncEnded && log_[i].inode == inode)
      durable = std::max<std::size_t>(durable, log_[i].offset);
  return durable;
}

std::uint64_t CutStates::MarkBefore(std::size_t events) const {
  std::uint64_t mark = 0;
  for (std::size_t i = 0; i < events; ++i)
    if (log_[i].kind == Kind::kMark) mark = log_[i].offset;
  return mark;
}

CutState CutStates::After(std::size_t events, Loss loss, std::mt19937& random) const {
  // The name: what it was before the last folder sync ended began, or since.
  std::size_t folderDurable = 0;
  for (std::size_t i = 0; i < events; ++i)
    if (log_[i].kind == Kind::kFolderSyncEnded) folderDurable = std::max<std::size_t>(folderDurable, log_[i].offset);
  std::uint64_t durableName = named_, latestName = named_;
  for (std::size_t i = 0; i < events; ++i) {
    if (log_[i].kind != Kind::kNamed) continue;
    if (i < folderDurable) durableName = log_[i].inode;
    latestName = log_[i].inode;
  }
  const bool lastsAll = loss == Loss::kNone || (loss == Loss::kPages && random() % 2 == 0);
  CutState state;
  state.inode = lastsAll ? latestName : durableName;
  if (state.inode == 0) return state;
  const std::size_t durable = DurableThrough(state.inode, events);
  // Counted up to the durable point, not the cut: a mark set after the sync began promises nothing
  // about these bytes.
  state.mark = MarkBefore(durable);
  const std::vector<std::uint8_t> synced = Through(state.inode, durable);
  if (loss == Loss::kAll) {
    state.bytes = synced;
    return state;
  }
  std::vector<std::uint8_t> latest = Through(state.inode, events);
  if (loss == Loss::kNone) {
    state.bytes = std::move(latest);
    return state;
  }
  state.bytes.assign(random() % 2 == 0 ? synced.size() : latest.size(), 0);
  for (std::size_t page = 0; page * kPage < state.bytes.size(); ++page) {
    // A page that is the same in both takes no random draw.
    const std::vector<std::uint8_t>& from = SamePage(synced, latest, page) || random() % 2 == 0 ? synced : latest;
    // The source may end inside the page or before it. With 10000 bytes to fill from 5000, page 1
    // copies 4096 to 4999 and page 2 nothing; the rest stays zero.
    const std::size_t begin = page * kPage, end = std::min(state.bytes.size(), std::min(from.size(), begin + kPage));
    if (begin < end) std::memcpy(state.bytes.data() + begin, from.data() + begin, end - begin);
  }
  return state;
}

}  // namespace testing_support
