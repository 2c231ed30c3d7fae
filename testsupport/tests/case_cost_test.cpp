#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "testsupport/CaseCost.h"

namespace {

// Touched, so the pages are resident; volatile, so the writes stay.
void Touch(size_t bytes) {
  std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  volatile char sink = block[bytes - 1];
  (void)sink;
}

constexpr size_t kMegabyte = 1 << 20;

// After an earlier case raised the process's peak far above it, a case
// still shows what it used itself, and a case that uses nothing shows little.
TEST(CaseCost, MeasuresEachCaseAloneAfterALargerPeak) {
  CostOf([] { Touch(160 * kMegabyte); });
  const TCaseCost grows = CostOf([] { Touch(64 * kMegabyte); });
  EXPECT_GE(grows.Kilobytes, 60 * 1024);
  const TCaseCost still = CostOf([] {});
  EXPECT_LT(still.Kilobytes, 8 * 1024);
  EXPECT_GE(still.Seconds, 0);
}

// Blocks freed earlier are handed back, so a case that reuses their place
// is counted as well.
TEST(CaseCost, ReusedFreeMemoryCounts) {
  for (int i = 0; i < 3; ++i) {
    const TCaseCost cost = CostOf([] {
      for (int k = 0; k < 64; ++k) Touch(kMegabyte / 2);  // below the threshold for a mapping of its own
      std::unique_ptr<char[]> blocks[96];
      for (auto& b : blocks) {
        b.reset(new char[kMegabyte / 2]);
        std::memset(b.get(), 1, kMegabyte / 2);
      }
    });
    EXPECT_GE(cost.Kilobytes, 40 * 1024) << "round " << i;
  }
}

}  // namespace
