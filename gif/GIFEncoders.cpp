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

// The pixel loop of one frame. Its state lives in locals while pixels are
// coded and goes back to the encoder at the end; codes collect in Buf and go
// to the packer a run at a time.
struct TLZWRun {
  TLZWRun(THashTable& table, TGIFWriter& packer, int limit, int first, int startWidth, int tableEnd, bool late)
      : Table(table), Packer(packer), Limit(limit), First(first), StartWidth(startWidth), ClearCode(first - 2),
        TableEnd(tableEnd), Late(late) {}
  THashTable& Table;
  TGIFWriter& Packer;
  const int Limit, First, StartWidth, ClearCode, TableEnd;
  const bool Late;
  int Next = 0, Width = 0, WidthLimit = 0;
  uint64_t Acc = 0;  // bits not yet in Buf, Count of them (under 8 between codes)
  int Count = 0;
  uint8_t* Out = Buf;
  int Interval = kFirstCheck, SinceCheck = kFirstCheck - 1;
  std::unique_ptr<TFreshStrings> Fresh;
  static constexpr int kBufBytes = 8192;
  uint8_t Buf[kBufBytes + 8];  // a code writes eight bytes at Out

  void Send() {
    Packer.Write(Buf, Out - Buf);
    Out = Buf;
  }
  // Adds a code of width bits to acc and moves its whole bytes to out.
  static void PutBits(uint32_t code, int width, uint64_t& acc, int& count, uint8_t*& out) {
    acc |= uint64_t(code) << count;
    count += width;
    std::memcpy(out, &acc, 8);
    out += count >> 3;
    acc >>= count & ~7;
    count &= 7;
  }
  void Put(uint32_t code) {
    PutBits(code, Width, Acc, Count, Out);
    if (Out >= Buf + kBufBytes) Send();
  }
  void Clear() {
    Put(uint32_t(ClearCode));
    Table.ClearSlots();
    Width = StartWidth;
    WidthLimit = CodeMask(Width);
    Next = First;
  }

  // Codes pixels from p until end or, with late clears, a full table: the
  // position of the pixel that found it full, its code sent.
  const uint8_t* Fill(const uint8_t* p, const uint8_t* end, uint32_t& match) {
    if (Table.CountsRoom) return Fill<true, true>(p, end, match);
    return Limit < 256 ? Fill<false, true>(p, end, match) : Fill<false, false>(p, end, match);
  }
  template <bool kCountsRoom, bool kCheckColor>
  const uint8_t* Fill(const uint8_t* p, const uint8_t* end, uint32_t& match);
  // With a full table and late clears: until end or a clear; the position after it.
  const uint8_t* Full(const uint8_t* p, const uint8_t* end, uint32_t& match);
  // Whether the table is cleared before the pixels from p on.
  bool ClearPays(const uint8_t* p, const uint8_t* end);
};

template <bool kCountsRoom, bool kCheckColor>
const uint8_t* TLZWRun::Fill(const uint8_t* p, const uint8_t* end, uint32_t& match) {
  // Locals, not members: stores into the slots and Buf may alias members,
  // which would then be read again on every pixel.
  uint32_t* const slots = Table.Entries.get();
  const uint32_t mask = Table.Mask;
  const int shift = Table.Shift;
  uint32_t m = match;
  uint64_t acc = Acc;
  int count = Count, next = Next, width = Width, widthLimit = WidthLimit;
  uint8_t* out = Out;
  const auto sync = [&] {
    Acc = acc, Count = count, Next = next, Width = width, WidthLimit = widthLimit, Out = out;
    match = m;
  };
  while (p < end) {
    // A pixel sends at most one code of 12 bits: two bytes of Buf.
    const uint8_t* const stop = p + std::min<int64_t>(end - p, (Buf + kBufBytes - out) / 2);
    for (; p < stop; ++p) {
      const uint32_t pixel = *p;
      if (kCheckColor && int(pixel) >= Limit) {
        sync();
        Send();
        ColorNotInTable();
      }
      const uint32_t wanted = (m << 8 | pixel) << 12;
      uint32_t i = (m * (THashTable::kMultiplier << 8) + pixel * THashTable::kMultiplier) >> shift;
      uint32_t e;
      for (;;) {
        e = slots[i];
        if (e == THashTable::kEmpty || (e ^ wanted) <= 0xFFF) break;
        i = (i + 1) & mask;
      }
      if (e != THashTable::kEmpty) {
        m = e & 0xFFF;
        continue;
      }
      PutBits(m, width, acc, count, out);
      m = pixel;
      // The decoder's table grows one code behind: wider codes after the next.
      if (__builtin_expect(next > widthLimit, 0)) {
        ++width;
        widthLimit = width == 12 ? 4096 : CodeMask(width);
      }
      if (__builtin_expect(next < TableEnd, 1)) {
        if (!kCountsRoom || Table.TakeRoom(wanted >> 12)) slots[i] = wanted | uint32_t(next);
        ++next;
      } else {
        sync();
        if (Late) return p;
        Clear();
        count = Count, next = Next, width = Width, widthLimit = WidthLimit, out = Out, acc = Acc;
        ++p;
        break;  // Buf has less room after the clear code
      }
    }
    if (out - Buf >= kBufBytes / 2) {
      Out = out;
      Send();
      out = Out;
    }
  }
  sync();
  return p;
}

const uint8_t* TLZWRun::Full(const uint8_t* p, const uint8_t* end, uint32_t& match) {
  uint32_t m = match;
  // The pixel that met the full table, its code already sent.
  if (ClearPays(p, end)) {
    Clear();
    return p + 1;
  }
  for (++p; p < end; ++p) {
    const uint32_t pixel = *p;
    if (int(pixel) >= Limit) {
      Send();
      ColorNotInTable();
    }
    const int code = Table.FindCode(m << 8 | pixel);
    if (code >= 0) {
      m = uint32_t(code);
      continue;
    }
    Put(m);
    m = pixel;
    if (ClearPays(p, end)) {
      Clear();
      match = m;
      return p + 1;
    }
  }
  match = m;
  return p;
}

bool TLZWRun::ClearPays(const uint8_t* p, const uint8_t* end) {
  if (++SinceCheck != Interval) return false;
  SinceCheck = 0;
  if (!Fresh) Fresh = std::make_unique<TFreshStrings>();
  if (FreshTablePays(Table, *Fresh, p, p + std::min<int64_t>(kLookAhead, end - p), StartWidth, First)) {
    Interval = kFirstCheck;
    SinceCheck = Interval - 1;
    return true;
  }
  Interval = std::min(2 * Interval, kLastCheck);
  return false;
}

void TLZWEncoder::EncodePixels() {
  const int64_t count = int64_t(ImageWidth) * ImageHeight;
  // Without late clears the table is cleared before code 4095 is assigned.
  const int tableEnd = LateClears ? 4096 : 4095;
  // At most one store a pixel, and none past the last code.
  Strings = std::make_unique<THashTable>(int(std::min<int64_t>(count, tableEnd - FirstStringCode)));
  EmitClear();
  auto run = std::make_unique<TLZWRun>(*Strings, *Packer, ColorLimit, FirstStringCode, StartWidth, tableEnd,
                                       LateClears);
  run->Next = NextFreeCode;
  run->Width = CodeWidth;
  run->WidthLimit = WidthLimit;
  run->Acc = PendingBits;
  run->Count = PendingCount;
  uint32_t match = 0;
  const auto code = [&](const uint8_t* p, const uint8_t* end, bool first) {
    if (first) {
      match = *p++;
      if (int(match) >= ColorLimit) ColorNotInTable();
    }
    while (p < end) {
      p = run->Fill(p, end, match);
      if (p < end) p = run->Full(p, end, match);
    }
  };
  if (!Interlaced) {
    code(Pixels, Pixels + count, true);
  } else if (!LateClears) {
    for (size_t r = 0; r < Rows.size(); ++r) {
      const uint8_t* row = Pixels + size_t(Rows[r]) * size_t(ImageWidth);
      code(row, row + ImageWidth, r == 0);
    }
  } else {
    // The look-ahead of late clears reads on in coding order.
    std::vector<uint8_t> ordered;
    ordered.reserve(size_t(count));
    for (int y : Rows) {
      const uint8_t* row = Pixels + size_t(y) * size_t(ImageWidth);
      ordered.insert(ordered.end(), row, row + ImageWidth);
    }
    code(ordered.data(), ordered.data() + count, true);
  }
  run->Send();
  NextFreeCode = int16_t(run->Next);
  CodeWidth = run->Width;
  WidthLimit = int16_t(run->WidthLimit);
  PendingBits = uint32_t(run->Acc);
  PendingCount = run->Count;
  PutCode(int(match));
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
