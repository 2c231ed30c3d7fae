#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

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

// Blocks an earlier case freed are handed back, so a case that reuses their
// place is counted as well. The block left in use above them keeps the heap
// from shrinking on its own, so only the hand-back before the case
// (malloc_trim, with the C library's heap: the plain build of this test) can
// return those pages.
TEST(CaseCost, ReusedFreeMemoryCounts) {
  constexpr size_t kBlock = 64 * 1024;  // below the size that gets a mapping of its own
  constexpr int kBlocks = 768;          // 48 MB
  auto holdBlocks = [] {
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto& b : blocks) {
      b.reset(new char[kBlock]);
      std::memset(b.get(), 1, kBlock);
    }
    return blocks;
  };
  for (int i = 0; i < 3; ++i) {
    auto earlier = holdBlocks();
    for (int k = 0; k + 1 < kBlocks; ++k) earlier[k].reset();  // the last, topmost, stays
    const TCaseCost cost = CostOf([&] { auto again = holdBlocks(); });
    EXPECT_GE(cost.Kilobytes, 40 * 1024) << "round " << i;
  }
}

}  // namespace
