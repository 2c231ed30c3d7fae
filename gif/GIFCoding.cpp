#include "gif/GIFCoding.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gif/GIFEncoders.h"

int DefaultGIFCompression = 0;

std::vector<int> GIFRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(size_t(std::max(height, 0)));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static const int kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kFirst[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

namespace {

// Walks the data sub-blocks up to the terminator or the stream's end; the bytes they hold.
int64_t SkipSubBlocks(plat::TStream& stream) {
  const int64_t end = stream.Size();
  uint8_t size = 0;
  int64_t bytes = 0;
  while (stream.Read(&size, 1) == 1 && size != 0) {
    const int64_t n = std::min<int64_t>(size, end - stream.Position());
    bytes += n;
    stream.Seek(n, plat::soCurrent);
  }
  return bytes;
}

}  // namespace

int64_t MaxLZWPixels(int codeSize, int64_t bits) {
  constexpr int kTableSize = 4096, kMaxWidth = 12;
  // A string walked through damaged prefixes may run one past the longest entry.
  constexpr int64_t kLongest = kTableSize + 1;
  const int clear = 1 << codeSize;
  int width = codeSize + 1, growAt = 2 * clear, next = clear + 2;
  int64_t used = 0, shown = 0;
  // The most pixels a bit shows in the first codes after a clear: however
  // the data places its clears, it can show no more than that in every bit.
  double rate = 0;
  for (int64_t k = 1; used + width <= bits; ++k) {
    if (next >= kTableSize) {  // full: the rest are 12-bit codes of strings no longer than the last
      const int64_t rest = (bits - used) / kMaxWidth;
      const int64_t longest = std::min(k + 1, kLongest);
      rate = std::max(rate, double(shown + rest * longest) / double(used + rest * kMaxWidth));
      break;
    }
    used += width;
    shown += std::min(k + 1, kLongest);
    rate = std::max(rate, double(shown) / double(used));
    if (k >= 2 && ++next >= growAt && growAt < kTableSize) {  // from the second code on, each defines an entry
      growAt *= 2;
      ++width;
    }
  }
  // The last code may be cut, its missing bits read as zeros.
  return int64_t(std::ceil(rate * double(bits))) + kLongest;
}

int64_t MaxGIFFramePixels(plat::TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t codeSize = 0;
  const int64_t bytes = stream.Read(&codeSize, 1) == 1 ? SkipSubBlocks(stream) : 0;
  stream.SetPosition(start);
  if (codeSize >= 12) return 0;  // the decoder reads nothing from such data
  return MaxLZWPixels(codeSize, bytes * 8);
}

void SkipGIFFramePixels(plat::TStream& stream) {
  uint8_t codeSize = 0;
  if (stream.Read(&codeSize, 1) == 1) SkipSubBlocks(stream);
}

void WriteGIFFramePixels(plat::TStream& stream, const uint8_t* pixels, int width, int height,
                         bool interlaced, int depth, int colorLimit, int compression,
                         const TGIFWarningEvent& warning, bool lateClears) {
  std::unique_ptr<TGIFEncoder> encoder;
  if (compression == 1) {
    encoder = std::make_unique<TRLEEncoder>();
  } else {
    auto lzw = std::make_unique<TLZWEncoder>();
    lzw->LateClears = lateClears;
    encoder = std::move(lzw);
  }
  encoder->Warning = warning;
  encoder->EncodeFrame(stream, depth, width, height, interlaced, pixels, colorLimit);
}
