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

void DeferredWrites::EndStep() {
  if (!steps_.back().empty()) steps_.emplace_back();
}

bool DeferredWrites::Make(const Write& write, const std::function<bool()>& sync) const {
  for (const std::vector<Taken>& step : steps_) {
    if (step.empty()) continue;
    for (const Taken& taken : step) {
      const iovec part{const_cast<std::uint8_t*>(taken.bytes.data()), taken.bytes.size()};
      if (!write(taken.offset, &part, 1)) return false;
    }
    if (!sync()) return false;
  }
  return true;
}

}  // namespace capture
