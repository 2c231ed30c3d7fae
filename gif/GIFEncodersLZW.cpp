// The LZW encoder: its string table and the pixel loop.
#include "gif/GIFEncoders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// --- THashTable ---

THashTable::THashTable(int maxStrings, int entriesPerString) : CountsRoom(maxStrings > kCycleSlots) {
  int bits = 6;
  while ((1 << bits) < entriesPerString * std::min(maxStrings, kSlots)) ++bits;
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

// --- TLZWEncoder ---

void TLZWEncoder::EmitCode(int code) { PutCode(code); }

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  Strings->ClearSlots();
  NextFreeCode = FirstStringCode;
}

namespace {

// The strings a fresh table would hold over a look-ahead: open addressing,
// key << 12 | code a slot as in THashTable, emptied by undoing its stores.
class TFreshStrings {
 public:
  TFreshStrings() { std::fill(std::begin(Slots), std::end(Slots), kEmpty); }
  // Whether the pixels from p up to stop, coded from a fresh table with the
  // clear code first, take fewer bits than kept.
  bool Wins(const uint8_t* p, const uint8_t* stop, int startWidth, int firstCode, int64_t kept);

 private:
  static constexpr int kBits = 13;  // twice the strings of the longest look-ahead: 32 KiB
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  uint32_t Slots[1 << kBits];
  uint16_t Stored[4096];  // the slots taken, to empty
};

bool TFreshStrings::Wins(const uint8_t* p, const uint8_t* stop, int startWidth, int firstCode, int64_t kept) {
  int stored = 0;
  int64_t bits = 12;
  int width = startWidth, next = firstCode;
  uint32_t match = *p;
  bool wins = false;
  for (const uint8_t* q = p + 1;; ++q) {
    if (q == stop) {
      wins = bits + width < kept;
      break;
    }
    const uint32_t pixel = *q, key = match << 8 | pixel, wanted = key << 12;
    uint32_t i = (match * (0x9E3779B1u << 8) + pixel * 0x9E3779B1u) >> (32 - kBits);
    uint32_t e;
    for (;;) {
      e = Slots[i];
      if (e == kEmpty || (e ^ wanted) <= 0xFFF) break;
      i = (i + 1) & ((1u << kBits) - 1);
    }
    if (e != kEmpty) {
      match = e & 0xFFF;
      continue;
    }
    bits += width;
    if (bits >= kept) break;
    if (next > (1 << width) - 1 && width < 12) ++width;
    // Key 0xFFFFF would read as empty; it needs code 4095 in use, and then nothing is stored.
    if (next < 4096) {
      Slots[i] = wanted | uint32_t(next++);
      Stored[stored++] = uint16_t(i);
    }
    match = pixel;
  }
  for (int k = 0; k < stored; ++k) Slots[Stored[k]] = kEmpty;
  return wins;
}

constexpr int kLookAhead = 4000;  // pixels weighed before a clear
// Codes sent between two weighings: few while a clear has just paid, more
// while the full table keeps winning.
constexpr int kFirstCheck = 64, kLastCheck = 1024;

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
  // While the table is full it does not change, so the strings it parses the
  // pixels into are found once, ahead of the codes: every weighing of a
  // clear counts them there, and the codes sent are theirs.
  struct TString {
    const uint8_t* Start;
    uint32_t Code;
  };
  std::vector<TString> Ahead;  // whole strings from Ahead[AheadAt] on
  size_t AheadAt = 0;
  const uint8_t* OpenStart = nullptr;  // the string the parse is in
  uint32_t OpenMatch = 0;
  const uint8_t* Frontier = nullptr;  // the first pixel not parsed
  // Codes of the strings of two pixels by key beside the table while a frame
  // is large: most strings found are such pairs, and their lookup, which every
  // following pixel waits for, takes one load. An entry holds PairTag | code;
  // a clear changes the tag, and empties the 128 KiB only when the fifteen
  // tags are used up. Without late clears the pairs are not in the table at all.
  std::unique_ptr<uint16_t[]> Pairs;
  uint32_t PairTag = 1 << 12;
  static constexpr int64_t kPairPixels = 1 << 16;  // frames from this size on
  static constexpr int kBufBytes = 8192;
  uint8_t Buf[kBufBytes + 8];  // a code writes eight bytes at Out

  void Send() {
    Packer.Write(Buf, Out - Buf);
    Out = Buf;
  }
  // THashTable::Probe for the string match + pixel (wanted is its key << 12),
  // on the table's fields held in locals: the slot, and in entry what it holds.
  static uint32_t Probe(const uint32_t* slots, uint32_t mask, int shift, uint32_t match, uint32_t pixel,
                        uint32_t wanted, uint32_t& entry) {
    uint32_t i = (match * (THashTable::kMultiplier << 8) + pixel * THashTable::kMultiplier) >> shift;
    for (;;) {
      entry = slots[i];
      if (entry == THashTable::kEmpty || (entry ^ wanted) <= 0xFFF) return i;
      i = (i + 1) & mask;
    }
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
  size_t PairCount() const { return size_t(ClearCode) << 8; }
  // Whether a frame of pixels with a table of maxStrings keeps the pairs apart;
  // a table that counts room stores every string in it.
  static bool PairsFor(int64_t pixels, int maxStrings) {
    return pixels >= kPairPixels && maxStrings <= THashTable::kCycleSlots;
  }
  void Clear() {
    Put(uint32_t(ClearCode));
    Table.ClearSlots();
    if (Pairs && (PairTag += 1 << 12) == 16 << 12) {
      std::fill(Pairs.get(), Pairs.get() + PairCount(), uint16_t(0));
      PairTag = 1 << 12;
    }
    Width = StartWidth;
    WidthLimit = CodeMask(Width);
    Next = First;
  }

  // Codes pixels from p until end or, with late clears, a full table: the
  // position of the pixel that found it full, its code sent.
  const uint8_t* Fill(const uint8_t* p, const uint8_t* end, uint32_t& match) {
    if (Table.CountsRoom) return Fill<true, true, false>(p, end, match);
    if (Pairs && Late)
      return Limit < 256 ? Fill<false, true, true, true>(p, end, match) : Fill<false, false, true, true>(p, end, match);
    if (Pairs) return Limit < 256 ? Fill<false, true, true>(p, end, match) : Fill<false, false, true>(p, end, match);
    return Limit < 256 ? Fill<false, true, false>(p, end, match) : Fill<false, false, false>(p, end, match);
  }
  // kLate: late clears with pairs, which the parse also finds in the table.
  template <bool kCountsRoom, bool kCheckColor, bool kPairs, bool kLate = false>
  const uint8_t* Fill(const uint8_t* p, const uint8_t* end, uint32_t& match);
  // With a full table and late clears: until end or a clear; the position after it.
  const uint8_t* Full(const uint8_t* p, const uint8_t* end, uint32_t& match);
  // The parse of the full table carried on up to stop.
  void ParseTo(const uint8_t* stop);
  // Whether the table is cleared before the string that starts at p.
  bool ClearPays(const uint8_t* p, const uint8_t* end);
};

template <bool kCountsRoom, bool kCheckColor, bool kPairs, bool kLate>
const uint8_t* TLZWRun::Fill(const uint8_t* p, const uint8_t* end, uint32_t& match) {
  // Locals, not members: stores into the slots and Buf may alias members,
  // which would then be read again on every pixel.
  uint32_t* const slots = Table.Entries.get();
  uint16_t* const pairs = Pairs.get();
  uint32_t pairTag = PairTag;
  const uint32_t colors = uint32_t(ClearCode);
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
        TGIFEncoder::ColorNotInTable();
      }
      const uint32_t key = m << 8 | pixel, wanted = key << 12;
      uint32_t e = THashTable::kEmpty, i = 0;
      const bool pair = kPairs && m < colors;
      if (pair) {
        if (const uint32_t code = pairs[key] ^ pairTag; code < 0x1000) {
          m = code;
          continue;
        }
        // The parse of late clears looks pairs up in the table too: the free slot for it.
        if (kLate) {
          i = (m * (THashTable::kMultiplier << 8) + pixel * THashTable::kMultiplier) >> shift;
          while (slots[i] != THashTable::kEmpty) i = (i + 1) & mask;
        }
      } else {
        i = Probe(slots, mask, shift, m, pixel, wanted, e);
        if (e != THashTable::kEmpty) {
          m = e & 0xFFF;
          continue;
        }
      }
      PutBits(m, width, acc, count, out);
      m = pixel;
      // The decoder's table grows one code behind: wider codes after the next.
      if (__builtin_expect(next > widthLimit, 0)) {
        ++width;
        widthLimit = width == 12 ? 4096 : CodeMask(width);
      }
      if (__builtin_expect(next < TableEnd, 1)) {
        if (!kCountsRoom || Table.TakeRoom(key)) {
          if (!pair || kLate) slots[i] = wanted | uint32_t(next);
          if (pair) pairs[key] = uint16_t(pairTag | uint32_t(next));
        }
        ++next;
      } else {
        sync();
        if (Late) return p;
        Clear();
        count = Count, next = Next, width = Width, widthLimit = WidthLimit, out = Out, acc = Acc, pairTag = PairTag;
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
  // p starts a string, the code before it sent.
  Ahead.clear();
  AheadAt = 0;
  OpenStart = p;
  OpenMatch = *p;
  Frontier = p + 1;
  for (;;) {
    if (ClearPays(p, end)) {
      Clear();
      match = *p;
      return p + 1;
    }
    while (AheadAt == Ahead.size() && Frontier < end) ParseTo(Frontier + std::min<int64_t>(kLookAhead, end - Frontier));
    if (AheadAt == Ahead.size()) {
      match = OpenMatch;
      return end;
    }
    const uint32_t code = Ahead[AheadAt++].Code;
    p = AheadAt < Ahead.size() ? Ahead[AheadAt].Start : OpenStart;
    // A colour past the table starts a string: no string of the table holds it.
    if (int(*p) >= Limit) {
      Send();
      TGIFEncoder::ColorNotInTable();
    }
    Put(code);
    if (AheadAt >= 4096 && 2 * AheadAt >= Ahead.size()) {
      Ahead.erase(Ahead.begin(), Ahead.begin() + int64_t(AheadAt));
      AheadAt = 0;
    }
  }
}

void TLZWRun::ParseTo(const uint8_t* stop) {
  // Locals, as in Fill: the strings stored may alias members.
  const uint32_t* const slots = Table.Entries.get();
  const uint32_t mask = Table.Mask;
  const int shift = Table.Shift;
  const uint8_t* open = OpenStart;
  uint32_t m = OpenMatch;
  for (const uint8_t* q = Frontier; q < stop; ++q) {
    const uint32_t pixel = *q, wanted = (m << 8 | pixel) << 12;
    uint32_t e;
    Probe(slots, mask, shift, m, pixel, wanted, e);
    if (e != THashTable::kEmpty) {
      m = e & 0xFFF;
      continue;
    }
    Ahead.push_back({open, m});
    open = q;
    m = pixel;
  }
  OpenStart = open;
  OpenMatch = m;
  Frontier = std::max(Frontier, stop);
}

bool TLZWRun::ClearPays(const uint8_t* p, const uint8_t* end) {
  if (++SinceCheck != Interval) return false;
  SinceCheck = 0;
  // A fresh table, clear code included, against the full one over the pixels ahead.
  const uint8_t* const stop = p + std::min<int64_t>(kLookAhead, end - p);
  ParseTo(stop);
  const auto first = Ahead.begin() + int64_t(AheadAt);
  const auto after = std::lower_bound(first, Ahead.end(), stop,
                                      [](const TString& s, const uint8_t* at) { return s.Start < at; });
  const int64_t codes = (after - first) + (after == Ahead.end() && OpenStart < stop ? 1 : 0);
  if (!Fresh) Fresh = std::make_unique<TFreshStrings>();
  if (Fresh->Wins(p, stop, StartWidth, First, codes * 12)) {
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
  const int maxStrings = int(std::min<int64_t>(count, tableEnd - FirstStringCode));
  // Beside the pairs fewer entries serve as well: half, or a quarter where
  // the table holds no pairs.
  const bool pairs = TLZWRun::PairsFor(count, maxStrings);
  Strings = std::make_unique<THashTable>(maxStrings, pairs ? (LateClears ? 8 : 4) : 16);
  EmitClear();
  auto run = std::make_unique<TLZWRun>(*Strings, *Packer, ColorLimit, FirstStringCode, StartWidth, tableEnd,
                                       LateClears);
  if (pairs) run->Pairs = std::make_unique<uint16_t[]>(run->PairCount());  // zeroed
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
