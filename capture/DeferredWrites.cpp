#include "capture/DeferredWrites.h"

#include <algorithm>

namespace capture {

void DeferredWrites::Take(std::uint64_t offset, const iovec* parts, int count) {
  Taken taken{offset, {}};
  for (int i = 0; i < count; ++i) {
    const auto* bytes = static_cast<const std::uint8_t*>(parts[i].iov_base);
    taken.bytes.insert(taken.bytes.end(), bytes, bytes + parts[i].iov_len);
  }
  end_ = std::max<std::uint64_t>(end_, offset + taken.bytes.size());
  steps_.back().push_back(std::move(taken));
}

// A step ended before any write was taken marks a sync of the writes made
// before the deferral began, which the next step relies on.
void DeferredWrites::EndStep() {
  if (!steps_.back().empty() || steps_.size() == 1) steps_.emplace_back();
}

bool DeferredWrites::Make(const Write& write, const std::function<bool()>& sync,
                          const std::function<bool()>& last) const {
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    for (const Taken& taken : steps_[i]) {
      const iovec part{const_cast<std::uint8_t*>(taken.bytes.data()), taken.bytes.size()};
      if (!write(taken.offset, &part, 1)) return false;
    }
    if ((!steps_[i].empty() || i == 0) && !sync()) return false;
  }
  return !last() || sync();
}

}  // namespace capture
