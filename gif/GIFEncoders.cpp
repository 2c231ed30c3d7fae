#include "gif/GIFEncoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/system/Exceptions.h"

namespace {

[[noreturn]] void InvalidStreamOperation() { throw plat::Exception("Invalid stream operation"); }

[[noreturn]] void ColorNotInTable() { throw GIFException("Color not in color table"); }

}  // namespace

// --- THashTable ---

THashTable::THashTable(int maxStrings) : CountsRoom(maxStrings > kCycleSlots) {
  int bits = 6;
  while ((1 << bits) < 16 * std::min(maxStrings, kSlots)) ++bits;
  Size = 1u << bits;
  Mask = Size - 1;
  Shift = 32 - bits;
  Entries.reset(new uint32_t[Size]);
  ClearSlots();
}

void THashTable::ClearSlots() {
  std::fill(Entries.get(), Entries.get() + Size, kEmpty);
  CycleFill[0] = CycleFill[1] = 0;
  SlotZeroUsed = false;
}

void THashTable::StoreCode(uint32_t key, int code) {
  int i = Probe(key);
  if (!Occupied(i))
    PutAt(i, key, code);
  else if (CountsRoom)
    TakeRoom(key);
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
  Rows = interlaced ? GIFRowOrder(height, true) : std::vector<int>();
  RowAt = 0;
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

void TGIFEncoder::EmitCode(int code) { PackCode(code); }

void TGIFEncoder::EmitClear() {
  JustCleared = true;
  EmitCode(ClearCodeValue);
}

bool TGIFEncoder::AdvancePixel() {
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

// --- TLZWEncoder ---

void TLZWEncoder::EmitCode(int code) { PutCode(code); }

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  Strings->ClearSlots();
  NextFreeCode = FirstStringCode;
}

namespace {

// The strings a fresh table would hold over a look-ahead: open addressing,
// emptied in one step by moving to the next generation.
class TFreshStrings {
 public:
  static constexpr int kBits = 13;  // twice the strings of the longest look-ahead
  void Reset() {
    if (++Generation == 0) {
      std::fill(Gen.begin(), Gen.end(), 0u);
      Generation = 1;
    }
  }
  // The code of key, or the slot to store it at as -1 - slot.
  int Find(uint32_t key) const {
    uint32_t i = (key * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      if (Gen[i] != Generation) return -1 - int(i);
      if (Keys[i] == key) return Codes[i];
      i = (i + 1) & ((1u << kBits) - 1);
    }
  }
  void Put(int slot, uint32_t key, int code) {
    Gen[size_t(slot)] = Generation;
    Keys[size_t(slot)] = key;
    Codes[size_t(slot)] = int16_t(code);
  }

 private:
  uint32_t Generation = 0;
  std::vector<uint32_t> Gen = std::vector<uint32_t>(1u << kBits, 0u);
  std::vector<uint32_t> Keys = std::vector<uint32_t>(1u << kBits);
  std::vector<int16_t> Codes = std::vector<int16_t>(1u << kBits);
};

constexpr int kLookAhead = 4000;  // pixels weighed before a clear
// Codes sent between two weighings: few while a clear has just paid, more
// while the full table keeps winning.
constexpr int kFirstCheck = 64, kLastCheck = 1024;

// Whether a clear before p pays: the pixels up to stop coded from a fresh
// table, clear code included, against the same pixels coded with the full one.
bool FreshTablePays(const THashTable& full, TFreshStrings& fresh, const uint8_t* p, const uint8_t* stop,
                    int startWidth, int firstCode) {
  int64_t codes = 1;
  int match = *p;
  for (const uint8_t* q = p + 1; q < stop; ++q) {
    const int code = full.FindCode(uint32_t(match) << 8 | *q);
    if (code >= 0) {
      match = code;
    } else {
      ++codes;
      match = *q;
    }
  }
  const int64_t kept = codes * 12;

  fresh.Reset();
  int64_t bits = 12;
  int width = startWidth, next = firstCode;
  match = *p;
  for (const uint8_t* q = p + 1; q < stop; ++q) {
    const uint32_t key = uint32_t(match) << 8 | *q;
    const int found = fresh.Find(key);
    if (found >= 0) {
      match = found;
      continue;
    }
    bits += width;
    if (bits >= kept) return false;
    if (next > (1 << width) - 1 && width < 12) ++width;
    if (next < 4096) fresh.Put(-1 - found, key, next++);
    match = *q;
  }
  return bits + width < kept;
}

}  // namespace

void TLZWEncoder::EncodePixels() {
  // The pixels in coding order, which the look-ahead of late clears reads on.
  const int64_t count = int64_t(ImageWidth) * ImageHeight;
  std::vector<uint8_t> ordered;
  const uint8_t* p = PixelCursor;
  if (Interlaced) {
    ordered.reserve(size_t(count));
    for (int y : Rows) {
      const uint8_t* row = Pixels + size_t(y) * size_t(ImageWidth);
      ordered.insert(ordered.end(), row, row + ImageWidth);
    }
    p = ordered.data();
  }
  const uint8_t* const end = p + count;

  // Without late clears the table is cleared before code 4095 is assigned.
  const int tableEnd = LateClears ? 4096 : 4095;
  // At most one store a pixel, and none past the last code.
  Strings = std::make_unique<THashTable>(int(std::min<int64_t>(count, tableEnd - FirstStringCode)));
  EmitClear();
  THashTable& strings = *Strings;
  std::unique_ptr<TFreshStrings> fresh;
  if (LateClears) fresh = std::make_unique<TFreshStrings>();
  const int limit = ColorLimit;
  int match = *p++;
  if (match >= limit) ColorNotInTable();
  int interval = kFirstCheck, sinceCheck = interval - 1;
  for (; p < end; ++p) {
    const int pixel = *p;
    if (pixel >= limit) ColorNotInTable();
    const uint32_t key = uint32_t(match) << 8 | uint32_t(pixel);
    // One probe serves both the lookup and the store that follows a miss.
    const int slot = strings.Probe(key);
    if (strings.Occupied(slot)) {
      match = strings.CodeAt(slot);
      continue;
    }
    PutCode(match);
    match = pixel;
    if (NextFreeCode < tableEnd) {
      strings.PutAt(slot, key, NextFreeCode);
      ++NextFreeCode;
    } else if (!LateClears) {
      EmitClear();
    } else if (++sinceCheck == interval) {
      sinceCheck = 0;
      if (FreshTablePays(strings, *fresh, p, p + std::min<int64_t>(kLookAhead, end - p), StartWidth,
                         FirstStringCode)) {
        EmitClear();
        interval = kFirstCheck;
        sinceCheck = interval - 1;
      } else {
        interval = std::min(2 * interval, kLastCheck);
      }
    }
  }
  PutCode(match);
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
