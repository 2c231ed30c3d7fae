// Pixel buffers carved together in a batch: they keep their bytes apart, and
// the memory goes back as they go.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"

using namespace plat;

namespace {

constexpr int64_t kPage = int64_t(2) << 20;

using TBuffer = std::unique_ptr<uint8_t[], TPixelMemoryDelete>;

TBuffer Allocate(size_t bytes) {
  return {static_cast<uint8_t*>(AllocatePixelMemory(bytes)), TPixelMemoryDelete{bytes}};
}

}  // namespace

TEST(PixelBatch, BuffersKeepTheirBytesAndGoBackAsTheyGo) {
  const int64_t before = BatchedPixelBytes();
  // Sizes from the smallest carved to the largest, over more than one chunk.
  const size_t sizes[] = {BatchedPixelsFrom, 307200, 1 << 20, (size_t(4) << 20) - 1, 76800};
  std::vector<TBuffer> buffers;
  {
    const TPixelBatch batch;
    const TPixelBatch inner;  // nested: one batch
    for (int i = 0; i < 40; ++i) {
      const size_t n = sizes[i % 5];
      buffers.push_back(Allocate(n));
      std::memset(buffers.back().get(), i + 1, n);
    }
  }
  const int64_t held = BatchedPixelBytes() - before;
  EXPECT_GT(held, 0);
  for (int i = 0; i < 40; ++i) {
    const size_t n = sizes[i % 5];
    const uint8_t* p = buffers[size_t(i)].get();
    ASSERT_TRUE(p[0] == i + 1 && p[n / 2] == i + 1 && p[n - 1] == i + 1) << i;
  }
  // The first half freed: their pages go, the rest stay.
  for (int i = 0; i < 20; ++i) buffers[size_t(i)].reset();
  const int64_t half = BatchedPixelBytes() - before;
  EXPECT_LT(half, held * 2 / 3);
  EXPECT_GT(half, held / 3);
  // One buffer holds no more than the pages it lies on.
  for (int i = 20; i < 39; ++i) buffers[size_t(i)].reset();
  EXPECT_LE(BatchedPixelBytes() - before, 2 * kPage);
  buffers.clear();
  EXPECT_EQ(BatchedPixelBytes(), before);
}

TEST(PixelBatch, OnlyMiddlingBuffersInABatchAreCarved) {
  const int64_t before = BatchedPixelBytes();
  TBuffer outside = Allocate(1 << 20);
  {
    const TPixelBatch batch;
    TBuffer small = Allocate(BatchedPixelsFrom - 1);
    TBuffer large = Allocate(size_t(4) << 20);
    std::memset(small.get(), 1, BatchedPixelsFrom - 1);
    std::memset(large.get(), 1, size_t(4) << 20);
    EXPECT_EQ(BatchedPixelBytes(), before);
    TBitmap picture;
    picture.AllocateUnfilled(320, 240, pf32bit);
    EXPECT_GT(BatchedPixelBytes(), before);
  }
  EXPECT_EQ(BatchedPixelBytes(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// A carved buffer is fenced as a heap block is.
TEST(PixelBatchDeathTest, AWritePastACarvedBufferIsCaught) {
  EXPECT_DEATH(
      {
        const TPixelBatch batch;
        TBuffer a = Allocate(100000);
        TBuffer b = Allocate(100000);
        a.get()[100000] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        const TPixelBatch batch;
        TBuffer a = Allocate(100000);
        TBuffer b = Allocate(100000);
        uint8_t* gone = a.get();
        a.reset();
        gone[10] = 1;
      },
      "use-after-poison");
}
#endif
