#pragma once
// Shared by the coding tests: hand-built code streams, an independent reference
// decoder, and thin wrappers around the two entry points.
#include <cstdint>
#include <string>
#include <vector>

#include "gif/GIFCoding.h"

namespace coding_test {

using Bytes = std::vector<uint8_t>;

// Packs codes least significant bit first. With AutoWidth the width follows the
// decoder's table growth (one entry per code after the first after a clear).
class TCodeWriter {
 public:
  explicit TCodeWriter(int codeSize)
      : Width(codeSize + 1), CodeSize(codeSize), Next((1 << codeSize) + 2), GrowAt(2 << codeSize) {}
  TCodeWriter& Code(int code);
  TCodeWriter& CodeAt(int code, int width);  // explicit width, no tracking
  TCodeWriter& Clear() { return Code(1 << CodeSize); }
  TCodeWriter& End() { return Code((1 << CodeSize) + 1); }
  // Code-size byte, sub-blocks of blockSize bytes, optionally the terminator.
  Bytes Frame(int blockSize = 255, bool terminator = true) const;
  int Width;

 private:
  int CodeSize;
  int Next, GrowAt;
  bool AfterClear = true;
  uint64_t Acc = 0;
  int AccBits = 0;
  Bytes Data;
  void Put(int code, int width);
  Bytes Flushed() const;
};

Bytes Frame(int codeSize, const Bytes& data, int blockSize = 255, bool terminator = true);

// Independent decoder: checks the block layout, returns codes and values.
struct TRefResult {
  int CodeSize = 0;
  std::vector<int> Codes;
  std::vector<int> Widths;
  Bytes Values;
  std::vector<int> BlockSizes;
  std::vector<int> TableSizeAtClear;  // the decoder's entry count when each clear came
  size_t Consumed = 0;                // bytes up to and including the terminator
  std::string Error;
};
TRefResult RefDecode(const Bytes& frame);

Bytes Encode(const Bytes& pixels, int width, int height, bool interlaced, int depth,
             int compression, int colorLimit = -1, bool lateClears = false);

struct TDecoded {
  Bytes Pixels;
  std::vector<std::string> Warnings;
  int64_t Position = 0;
};
TDecoded Decode(const Bytes& frame, int width, int height, bool interlaced = false,
                uint8_t fill = 0);

// Pixels of a few kinds, deterministic: "noise", "runs", "flat", "stripes".
Bytes Pattern(const std::string& kind, int width, int height, int colors, uint32_t seed = 1);

// Rows in the order the four interlace passes visit them.
std::vector<int> InterlaceOrder(int height);

}  // namespace coding_test
