#include "gif/GIFEncoders.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/system/Exceptions.h"

namespace {

constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
constexpr uint32_t kKeyBits = THashTable::kKeyBits;

[[noreturn]] void InvalidStreamOperation() { throw plat::Exception("Invalid stream operation"); }

[[noreturn]] void ColorNotInTable() { throw GIFException("Color not in color table"); }

}  // namespace

// --- THashTable ---

THashTable::THashTable() : Slots(new uint32_t[kSlots]) { ClearSlots(); }

THashTable::~THashTable() { delete[] Slots; }

void THashTable::ClearSlots() { std::fill(Slots, Slots + kSlots, kEmptySlot); }

// The probe doubles the slot modulo 8009, which visits only about half the
// slots; a probe chain that comes round without a free slot gives up: an
// unstored string is never matched, which costs only compression.
void THashTable::StoreCode(uint32_t key, int code) {
  int h = HashSlot(key);
  for (int probes = 0; probes < kSlots; ++probes) {
    if ((Slots[h] & kKeyBits) == kKeyBits) {
      Slots[h] = key << 12 | (uint32_t(code) & 0xFFF);
      return;
    }
    h = NextProbeSlot(h);
  }
}

int THashTable::FindCode(uint32_t key) const {
  int slot = ProbeSlot(key);
  return slot >= 0 && Occupied(slot) ? CodeAt(slot) : -1;
}

// --- TGIFStream, TGIFWriter ---

int64_t TGIFStream::Read(void*, int64_t) { InvalidStreamOperation(); }

int64_t TGIFStream::Write(const void*, int64_t) { InvalidStreamOperation(); }

int64_t TGIFStream::Seek(int64_t, plat::TSeekOrigin) { InvalidStreamOperation(); }

TGIFWriter::~TGIFWriter() {
  if (!Dirty) return;
  try {
    FlushBlock();
  } catch (...) {
  }
}

int64_t TGIFWriter::Write(const void* buffer, int64_t count) {
  Dirty = true;
  const uint8_t* src = static_cast<const uint8_t*>(buffer);
  int64_t left = count;
  while (left > 0) {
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
  Block[0] = uint8_t(BlockFill - 1);
  int fill = BlockFill;
  BlockFill = 1;
  Dirty = false;
  Target.WriteBuffer(Block, fill);
}

// --- TGIFEncoder ---

void TGIFEncoder::EncodeFrame(plat::TStream& target, int depth, int width, int height,
                              bool interlaced, const uint8_t* pixels, int colorLimit) {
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
  Target->WriteBuffer(&CodeSize, 1);

  CodeWidth = StartWidth;
  WidthLimit = CodeMask(CodeWidth);
  ClearCodeValue = int16_t(1 << CodeSize);
  EndCodeValue = int16_t(ClearCodeValue + 1);
  FirstStringCode = int16_t(ClearCodeValue + 2);
  PendingBits = 0;
  PendingCount = 0;
  RowRemaining = interlaced ? int64_t(width) : int64_t(width) * int64_t(height);
  Row = 0;
  PassNo = 0;
  PixelCursor = pixels;

  auto packer = std::make_unique<TGIFWriter>(target);
  packer->Warning = Warning;
  Packer = packer.get();
  try {
    if (Pixels && ImageWidth > 0 && ImageHeight > 0) EncodePixels();
    EmitCode(EndCodeValue);
  } catch (...) {
    // The codes gathered so far still go out (the destructor sends them).
    Packer = nullptr;
    throw;
  }
  Packer = nullptr;
  packer->FlushBlock();
  packer.reset();
  const uint8_t terminator = 0;
  Target->WriteBuffer(&terminator, 1);
}

void TGIFEncoder::EmitCode(int code) {
  if (PendingCount > 0)
    PendingBits = (uint32_t(code) << PendingCount) | (PendingBits & ((1u << PendingCount) - 1));
  else
    PendingBits = uint32_t(code);
  PendingCount += CodeWidth;
  while (PendingCount >= 8) {
    Packer->PutByte(uint8_t(PendingBits));
    PendingBits >>= 8;
    PendingCount -= 8;
  }
  if (code == EndCodeValue) {
    while (PendingCount > 0) {
      Packer->PutByte(uint8_t(PendingBits));
      PendingBits >>= 8;
      PendingCount -= 8;
    }
    PendingCount = 0;
  }
}

void TGIFEncoder::EmitClear() {
  JustCleared = true;
  EmitCode(ClearCodeValue);
}

bool TGIFEncoder::AdvancePixel() {
  if (--RowRemaining > 0) return true;
  if (!Interlaced) return false;
  RowRemaining = ImageWidth;
  static const int kStep[4] = {8, 8, 4, 2};
  static const int kFirstRow[4] = {0, 4, 2, 1};
  Row += kStep[PassNo];
  while (Row >= ImageHeight && PassNo < 3) {
    ++PassNo;
    Row = kFirstRow[PassNo];
  }
  if (Row >= ImageHeight) return false;
  PixelCursor = Pixels + size_t(Row) * size_t(ImageWidth);
  return true;
}

int TGIFEncoder::TakePixel() {
  int p = *PixelCursor++;
  if (p >= ColorLimit) ColorNotInTable();
  return p;
}

// --- TLZWEncoder ---

void TLZWEncoder::EmitCode(int code) {
  TGIFEncoder::EmitCode(code);
  if (NextFreeCode > WidthLimit || JustCleared) {
    if (JustCleared) {
      CodeWidth = StartWidth;
      WidthLimit = CodeMask(CodeWidth);
      JustCleared = false;
    } else {
      ++CodeWidth;
      WidthLimit = CodeWidth == 12 ? int16_t(4096) : CodeMask(CodeWidth);
    }
  }
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  Strings->ClearSlots();
  NextFreeCode = FirstStringCode;
}

void TLZWEncoder::EncodePixels() {
  Strings = std::make_unique<THashTable>();
  EmitClear();
  MatchCode = int16_t(TakePixel());
  while (AdvancePixel()) {
    int p = TakePixel();
    uint32_t key = uint32_t(MatchCode) << 8 | uint32_t(p);
    // One probe serves both the lookup and the store that follows a miss.
    int slot = Strings->ProbeSlot(key);
    if (slot >= 0 && Strings->Occupied(slot)) {
      MatchCode = int16_t(Strings->CodeAt(slot));
      continue;
    }
    EmitCode(MatchCode);
    MatchCode = int16_t(p);
    if (NextFreeCode < 4095) {
      if (slot >= 0) Strings->PutAt(slot, key, NextFreeCode);
      ++NextFreeCode;
    } else {
      EmitClear();
    }
  }
  EmitCode(MatchCode);
  Strings.reset();
}

// --- TRLEEncoder ---

void TRLEEncoder::EmitClear() {
  WidenAt = WidenAtStart;
  ClearAt = ClearAtStart;
  CodesSinceClear = 0;
  LadderLength = 0;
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
    WidenAt += 1 << (CodeWidth - 1);
  }
  if (CodesSinceClear == ClearAt) EmitClear();
}

void TRLEEncoder::LiftClearLimit() { ClearAt = RunCodeBudget; }

void TRLEEncoder::RestoreClearLimit() {
  ClearAt = ClearAtStart;
  if (CodesSinceClear >= ClearAt) EmitClear();
}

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
    n = CodesSinceClear == 0 ? 1 : n + 1;
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRepeatOrRestart(int count) {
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
  ClearAtStart = CodeSize <= 3 ? 9 : ClearCodeValue - 2;
  RunCodeBudget = CodeMask(12) - FirstStringCode;
  EmitClear();
  PixelCursor = Pixels;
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
  FlushRun(run);
}
