/*
 * Rectangle intersection and a 32-bit multiply-divide for the shared value types.
 */
#include "platform/system/Types.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace plat {

TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = int64_t(a) * int64_t(b);
  bool negative = (p < 0) != (c < 0);
  uint64_t up = p < 0 ? uint64_t(-p) : uint64_t(p);
  uint64_t uc = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
  // Adding half the divisor rounds the magnitude: MulDiv(3, 5, 2) gives (15 + 1) / 2 = 8, and
  // MulDiv(-3, 5, 2) gives -8.
  uint64_t q = (up + uc / 2) / uc;  // half away from zero
  // A negative result may reach one further, so the smallest int is representable.
  if (q > uint64_t(std::numeric_limits<int>::max()) + (negative ? 1u : 0u)) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}

}  // namespace plat
