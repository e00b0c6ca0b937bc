// How far a pixel format is from the one a program asks for, the same on
// every Linux window system.
#pragma once

#include <climits>

#include "platform/winapi/Types.h"

namespace platform {

// Lower is better; INT_MAX rules the format out.
int Mismatch(const PIXELFORMATDESCRIPTOR& want, const PIXELFORMATDESCRIPTOR& have);

// Over a system's formats, numbered from 1, where `at(n)` is format n's entry
// (with its `descriptor`) or null past the last: the format of the lowest
// `mismatch(entry)` (0 where every one is ruled out), and DescribePixelFormat's
// answer (the count, with format `format`'s descriptor where `size` holds one;
// 0 where there is no such format).
template <class At, class Score>
int BestFormat(At at, Score mismatch) {
  int best = 0, bestScore = INT_MAX;
  for (int format = 1; const auto* entry = at(format); ++format)
    if (const int score = mismatch(*entry); score < bestScore) best = format, bestScore = score;
  return best;
}
template <class At>
int DescribeFormat(At at, int format, UINT size, PIXELFORMATDESCRIPTOR* description) {
  const auto* entry = at(format);
  if (!entry) return 0;
  if (description && size >= sizeof(PIXELFORMATDESCRIPTOR)) *description = entry->descriptor;
  int count = 0;
  while (at(count + 1)) ++count;
  return count;
}

}  // namespace platform
