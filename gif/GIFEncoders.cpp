/*
 * Writes one frame's LZW image data as a code-size byte, a run of length-prefixed sub-blocks and a
 * zero terminator, without building a string table. TGIFEncoder walks the pixels, row by row in
 * the order of Rows when interlaced, and packs codes into a TGIFWriter that cuts the bytes into
 * blocks of at most 255 data bytes. TRLEEncoder groups equal pixels into runs and sends each as
 * plain colour codes or as codes of the entries a decoder adds by itself after a clear, tracking
 * that table to know when codes widen.
 */
#include "gif/GIFEncoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/system/Exceptions.h"

namespace {

[[noreturn]] void InvalidStreamOperation() { throw plat::Exception("Invalid stream operation"); }

}  // namespace

void TGIFEncoder::ColorNotInTable() { throw GIFException("Color not in color table"); }

// --- TGIFStream, TGIFWriter ---

int64_t TGIFStream::Read(void*, int64_t) { InvalidStreamOperation(); }

int64_t TGIFStream::Write(const void*, int64_t) { InvalidStreamOperation(); }

int64_t TGIFStream::Seek(int64_t, plat::TSeekOrigin) { InvalidStreamOperation(); }

TGIFWriter::~TGIFWriter() {
  // A fill of 1 means only the length byte is reserved: nothing to send.
  if (BlockFill <= 1) return;
  try {
    FlushBlock();
  } catch (...) {  // a destructor must not throw; callers that need the error flush first
  }
}

int64_t TGIFWriter::Write(const void* buffer, int64_t count) {
  const uint8_t* src = static_cast<const uint8_t*>(buffer);
  int64_t left = count;
  while (left > 0) {
    // At most 255 data bytes fit after the length byte at Block[0].
    int n = int(std::min<int64_t>(256 - BlockFill, left));
    std::memcpy(Block + BlockFill, src, size_t(n));
    BlockFill += n;
    src += n;
    left -= n;
    if (BlockFill == 256) FlushBlock();
  }
  return count;
}

void TGIFWriter::FlushBlock() {
  if (BlockFill <= 1) return;
  // Block[0] holds the data count: a full block of 256 bytes gives 255.
  Block[0] = uint8_t(BlockFill - 1);
  int fill = BlockFill;
  // Reset before writing, so if WriteBuffer throws the destructor does not send the same block
  // again.
  BlockFill = 1;
  Target.WriteBuffer(Block, fill);
}

// --- TGIFEncoder ---

void TGIFEncoder::EncodeFrame(plat::TStream& target, int depth, int width, int height,
                              bool interlaced, const uint8_t* pixels, int colorLimit) {
  // Depth 1 becomes code size 2, and depths above 8 become 8.
  Target = &target;
  // Pixels are bytes: code sizes above 8 would gain nothing.
  CodeSize = uint8_t(std::clamp(depth, 2, 8));
  // An index at or above the clear code would read as a control code.
  ColorLimit = std::min(colorLimit, 1 << CodeSize);
  ImageWidth = width;
  ImageHeight = height;
  Interlaced = interlaced;
  Pixels = pixels;
  StartWidth = CodeSize + 1;
  // The code-size byte goes straight to the target, ahead of and outside the sub-blocks.
  Target->WriteBuffer(&CodeSize, 1);

  CodeWidth = StartWidth;
  WidthLimit = CodeMask(CodeWidth);
  // E.g. code size 8: clear 256, end 257, first string entry 258, codes starting 9 bits wide.
  ClearCodeValue = int16_t(1 << CodeSize);
  EndCodeValue = int16_t(ClearCodeValue + 1);
  FirstStringCode = int16_t(ClearCodeValue + 2);
  PendingBits = 0;
  PendingCount = 0;
  // A non-interlaced frame is one stretch of width × height pixels; an interlaced one counts per
  // row and jumps through Rows.
  RowRemaining = interlaced ? int64_t(width) : int64_t(width) * int64_t(height);
  Rows = interlaced ? GIFRowOrder(height, true) : std::vector<int>();
  RowAt = 0;
  PixelCursor = pixels;

  auto packer = std::make_unique<TGIFWriter>(target);
  packer->Warning = Warning;
  Packer = packer.get();
  try {
    // A null or empty image still yields an end code.
    if (Pixels && ImageWidth > 0 && ImageHeight > 0) EncodePixels();
    EmitCode(EndCodeValue);
  } catch (...) {
    // The codes gathered so far still go out (the destructor sends them).
    Packer = nullptr;
    throw;
  }
  Packer = nullptr;
  // Flushed before the terminator so the last partial block precedes the zero byte.
  packer->FlushBlock();
  packer.reset();
  const uint8_t terminator = 0;
  Target->WriteBuffer(&terminator, 1);
}

void TGIFEncoder::EmitCode(int code) { PackCode(code); }

void TGIFEncoder::EmitClear() {
  JustCleared = true;
  EmitCode(ClearCodeValue);
}

bool TGIFEncoder::AdvancePixel() {
  // E.g. a 3 × 2 non-interlaced frame starts at 6: true five times, false on the sixth call, after
  // six pixels were taken.
  if (--RowRemaining > 0) return true;
  if (!Interlaced || ++RowAt >= Rows.size()) return false;
  RowRemaining = ImageWidth;
  PixelCursor = Pixels + size_t(Rows[RowAt]) * size_t(ImageWidth);
  return true;
}

int TGIFEncoder::TakePixel() {
  int p = *PixelCursor++;
  if (p >= ColorLimit) ColorNotInTable();
  return p;
}

// --- TRLEEncoder ---

void TRLEEncoder::EmitClear() {
  WidenAt = WidenAtStart;
  ClearAt = ClearAtStart;
  CodesSinceClear = 0;
  LadderLength = 0;
  // The clear code goes out at the current width; only then does the width fall back, as a
  // decoder's does.
  TGIFEncoder::EmitClear();
  CodeWidth = StartWidth;
}

void TRLEEncoder::EmitPlain(int code) {
  JustCleared = false;
  EmitCode(code);
  ++CodesSinceClear;
  // A decoder adds one entry per code after the first that follows a clear
  // code; widen exactly when it does.
  if (CodesSinceClear == WidenAt) {
    ++CodeWidth;
    // E.g. code size 2 (start width 3): after 3 codes the width becomes 4 and the next step is at
    // 3 + 8 = 11.
    WidenAt += 1 << (CodeWidth - 1);
  }
  if (CodesSinceClear == ClearAt) EmitClear();
}

// A clear would wipe the entries a ladder builds on, so while one is sent only the budget forces a
// clear.
void TRLEEncoder::LiftClearLimit() { ClearAt = RunCodeBudget; }

void TRLEEncoder::RestoreClearLimit() {
  ClearAt = ClearAtStart;
  // A clear held back by LiftClearLimit is sent now.
  if (CodesSinceClear >= ClearAt) EmitClear();
}

// Floor square root by Newton's iteration from a power of two at least as large; e.g. 10: d = 2, r
// = 4, then 3, which is returned.
int TRLEEncoder::IntSqrt(int x) {
  if (x < 2) return x;
  int d = 0;
  for (int v = x; v > 0; v /= 4) ++d;
  int r = 1 << d;
  for (;;) {
    int v = (r + x / r) / 2;
    if (v == r || v == r + 1) return r;
    r = v;
  }
}

// Codes a fresh ladder needs: step k covers k pixels, so k steps cover k(k + 1)/2; whole ladders
// of limit steps first, then the smallest k reaching the rest. E.g. 10 pixels cost 4 codes (1 + 2
// + 3 + 4).
int TRLEEncoder::LadderCost(int count, int limit) {
  int cost = 0;
  int64_t perLadder = int64_t(limit) * (limit + 1) / 2;
  if (perLadder > 0 && count >= perLadder) {
    int64_t ladders = count / perLadder;
    cost += int(ladders * limit);
    count -= int(ladders * perLadder);
  }
  if (count > 0) {
    int64_t twice = 2 * int64_t(count);
    int64_t k = IntSqrt(count);
    while (k > 0 && k * (k + 1) >= twice) --k;
    while (k * (k + 1) < twice) ++k;
    cost += int(k);
  }
  return cost;
}

void TRLEEncoder::FlushAfterClear(int count) {
  LiftClearLimit();
  LadderColor = uint32_t(RunColor);
  int n = 1;
  while (count > 0) {
    // The first code after a clear adds no entry, so the colour itself is sent.
    if (n == 1) {
      LadderLength = 1;
      EmitPlain(RunColor);
      --count;
    } else if (count >= n) {
      LadderLength = n;
      EmitPlain(FirstStringCode + n - 2);
      count -= n;
    } else if (count == 1) {
      ++LadderLength;
      EmitPlain(RunColor);
      break;
    } else {
      ++LadderLength;
      EmitPlain(FirstStringCode + count - 2);
      break;
    }
    // Zero means EmitPlain just sent a clear at the budget, so the ladder starts again at 1.
    n = CodesSinceClear == 0 ? 1 : n + 1;
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRepeatOrRestart(int count) {
  // Clear plus ladder wins only when strictly cheaper: 10 pixels cost 1 + 4 = 5 against 10, while
  // 3 cost 1 + 2 = 3 against 3 and stay plain.
  if (1 + LadderCost(count, RunCodeBudget) < count) {
    EmitClear();
    FlushAfterClear(count);
  } else {
    for (int i = 0; i < count; ++i) EmitPlain(RunColor);
  }
}

void TRLEEncoder::FlushWithLadder(int count) {
  int reps = count / LadderLength;
  int rest = count % LadderLength;
  int extra = rest > 0 ? 1 : 0;
  // Repeats past the budget would cross a clear; then the rest is priced as a clear plus a fresh
  // ladder.
  if (CodesSinceClear + reps + extra > RunCodeBudget) {
    reps = RunCodeBudget - CodesSinceClear;
    rest = count - reps * LadderLength;
    extra = 1 + LadderCost(rest, RunCodeBudget);
  }
  if (1 + LadderCost(count, RunCodeBudget) < reps + extra) {
    EmitClear();
    FlushAfterClear(count);
    return;
  }
  LiftClearLimit();
  const int longest = FirstStringCode + LadderLength - 2;
  for (int i = 0; i < reps; ++i) EmitPlain(longest);
  if (rest > 0) {
    // A clear sent while repeating left no entries, so the rest needs a new ladder.
    if (JustCleared)
      FlushAfterClear(rest);
    else if (rest == 1)
      EmitPlain(RunColor);
    else
      EmitPlain(FirstStringCode + rest - 2);
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRun(int count) {
  // A single pixel is always its colour; right after a clear a ladder needs no extra clear; a
  // ladder of this colour is reused; otherwise plain codes and a restart are compared.
  if (count == 1)
    EmitPlain(RunColor);
  else if (JustCleared)
    FlushAfterClear(count);
  else if (LadderLength >= 2 && LadderColor == uint32_t(RunColor))
    FlushWithLadder(count);
  else
    FlushRepeatOrRestart(count);
}

void TRLEEncoder::EncodePixels() {
  WidenAtStart = ClearCodeValue - 1;
  // E.g. code size 8: a clear after 254 codes, one before WidenAt 255, so codes outside ladders
  // stay 9 bits.
  ClearAtStart = CodeSize <= 3 ? 9 : ClearCodeValue - 2;
  RunCodeBudget = CodeMask(12) - FirstStringCode;
  EmitClear();
  PixelCursor = Pixels;
  // -1 matches no pixel, so the first pixel opens a run.
  RunColor = -1;
  int run = 0;
  do {
    int p = TakePixel();
    if (run > 0 && p != RunColor) {
      FlushRun(run);
      run = 0;
    }
    if (p == RunColor) {
      ++run;
    } else {
      RunColor = p;
      run = 1;
    }
  } while (AdvancePixel());
  // The last run is still pending when AdvancePixel reports the end.
  FlushRun(run);
}
