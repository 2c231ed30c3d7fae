// The LZW encoder: its string table and the pixel loop.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/GIFEncoders.h"

// --- THashTable ---

THashTable::THashTable(int maxStrings) : CountsRoom(maxStrings > kCycleSlots) {
  int bits = 6;
  while ((1 << bits) < 8 * std::min(maxStrings, kSlots)) ++bits;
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

namespace {

constexpr int kLookAhead = 4000;  // pixels weighed before a clear
// Codes sent between two weighings: few while a clear has just paid, more
// while the full table keeps winning.
constexpr int kFirstCheck = 64, kLastCheck = 1024;

// The strings a fresh table would hold over a look-ahead, emptied by undoing
// its stores.
class TFreshStrings {
 public:
  TFreshStrings() : Table(kLookAhead) {}
  // Whether the pixels from p up to stop, coded from a fresh table with the
  // clear code first, take fewer bits than kept.
  bool Wins(const uint8_t* p, const uint8_t* stop, TLZWCodes codes, int64_t kept);

 private:
  THashTable Table;
  int Stored[kLookAhead];  // the positions taken, to empty
};

bool TFreshStrings::Wins(const uint8_t* p, const uint8_t* stop, TLZWCodes codes, int64_t kept) {
  codes.Restart();
  int stored = 0;
  int64_t bits = 12;  // the clear code, at the full table's width
  uint32_t match = *p;
  bool wins = false;
  for (const uint8_t* q = p + 1;; ++q) {
    if (q == stop) {
      wins = bits + codes.Width < kept;
      break;
    }
    const uint32_t key = match << 8 | *q;
    const int i = Table.Probe(key);
    if (Table.Occupied(i)) {
      match = uint32_t(Table.CodeAt(i));
      continue;
    }
    bits += codes.Width;
    if (bits >= kept) break;
    codes.Sent();
    if (!codes.Full()) {
      Table.PutAt(i, key, codes.Take());
      Stored[stored++] = i;
    }
    match = *q;
  }
  for (int k = 0; k < stored; ++k) Table.EmptyAt(Stored[k]);
  return wins;
}

}  // namespace

// The pixel loop of one frame. Codes collect in Buf and go to the packer a
// run at a time.
struct TLZWRun {
  TLZWRun(TGIFWriter& packer, const TLZWCodes& codes, int limit, int64_t pixels)
      : Codes(codes), Table(int(std::min<int64_t>(pixels, codes.TableEnd - codes.First))), Packer(packer),
        Limit(limit), Late(codes.TableEnd == 4096) {  // late clears let the table take code 4095
    if (pixels >= kPairPixels) {
      Pairs = std::make_unique<uint16_t[]>(size_t(Codes.Clear) << 8);  // zeroed
      PairColors = uint32_t(Codes.Clear);
    }
  }
  TLZWCodes Codes;
  THashTable Table;
  TGIFWriter& Packer;
  const int Limit;
  const bool Late;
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
  // Codes of the strings of two pixels by key beside the table unless a frame
  // is small: most strings found are such pairs, and their lookup, which every
  // following pixel waits for, takes one load. An entry holds PairTag | code;
  // a clear changes the tag, and empties the table only when the fifteen
  // tags are used up. Without late clears the pairs are not in the table at all.
  std::unique_ptr<uint16_t[]> Pairs;
  uint32_t PairColors = 0;  // strings whose code is below it are looked up as pairs
  uint32_t PairTag = 1 << 12;
  // Frames from this size on: below it, zeroing the table costs more than it saves.
  static constexpr int64_t kPairPixels = 1 << 12;
  static constexpr int kBufBytes = 8192;
  uint8_t Buf[kBufBytes + 8];  // a code writes eight bytes at Out

  void Send() {
    Packer.Write(Buf, Out - Buf);
    Out = Buf;
  }
  [[noreturn]] void ColorNotInTable() {
    Send();
    TGIFEncoder::ColorNotInTable();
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
    PutBits(code, Codes.Width, Acc, Count, Out);
    if (Out >= Buf + kBufBytes) Send();
  }
  void Clear() {
    Put(uint32_t(Codes.Clear));
    Table.ClearSlots();
    if (Pairs && (PairTag += 1 << 12) == 16 << 12) {
      std::fill(Pairs.get(), Pairs.get() + (size_t(Codes.Clear) << 8), uint16_t(0));
      PairTag = 1 << 12;
    }
    Codes.Restart();
  }

  // Codes the pixels from p, whose first pixel opens a string, up to end.
  void Code(const uint8_t* p, const uint8_t* end) {
    uint32_t match = *p;
    if (int(match) >= Limit) ColorNotInTable();
    for (++p; p < end;) {
      p = Fill(p, end, match);
      if (p == end) break;
      if (Late) {
        p = Full(p, end, match);
      } else {
        Clear();
        ++p;
      }
    }
    Put(match);
    Codes.Sent();
  }
  // Codes pixels from p until end or a full table: the position of the pixel
  // that found it full, the code before it sent.
  const uint8_t* Fill(const uint8_t* p, const uint8_t* end, uint32_t& match) {
    return Limit < 256 || Table.CountsRoom ? Fill<true>(p, end, match) : Fill<false>(p, end, match);
  }
  // kChecks: colours may lie past the table, or the table counts room. A frame
  // of 256 colours needs neither, and its loop without them is 7-9% faster.
  template <bool kChecks>
  const uint8_t* Fill(const uint8_t* p, const uint8_t* end, uint32_t& match);
  // With a full table and late clears: until end or a clear; the position after it.
  const uint8_t* Full(const uint8_t* p, const uint8_t* end, uint32_t& match);
  // The parse of the full table carried on up to stop.
  void ParseTo(const uint8_t* stop);
  // Whether the table is cleared before the string that starts at p.
  bool ClearPays(const uint8_t* p, const uint8_t* end);
};

template <bool kChecks>
const uint8_t* TLZWRun::Fill(const uint8_t* p, const uint8_t* end, uint32_t& match) {
  // Locals, not members: stores into the slots and Buf may alias members,
  // which would then be read again on every pixel.
  uint32_t* const slots = Table.Entries.get();
  uint16_t* const pairs = Pairs.get();
  const uint32_t pairTag = PairTag, pairColors = PairColors, limit = uint32_t(Limit);
  const uint32_t mask = Table.Mask;
  const int shift = Table.Shift;
  const bool late = Late, countsRoom = Table.CountsRoom;
  TLZWCodes codes = Codes;
  uint32_t m = match;
  uint64_t acc = Acc;
  int count = Count;
  uint8_t* out = Out;
  const auto sync = [&] {
    Acc = acc, Count = count, Codes = codes, Out = out;
    match = m;
  };
  while (p < end) {
    // A pixel sends at most one code of 12 bits: two bytes of Buf.
    const uint8_t* const stop = p + std::min<int64_t>(end - p, (Buf + kBufBytes - out) / 2);
    for (; p < stop; ++p) {
      const uint32_t pixel = *p;
      const uint32_t key = m << 8 | pixel, wanted = key << 12;
      uint32_t i = 0;
      const bool pair = m < pairColors;
      if (pair) {
        if (const uint32_t code = pairs[key] ^ pairTag; code < 0x1000) {
          m = code;
          continue;
        }
      } else {
        uint32_t e;
        i = Probe(slots, mask, shift, m, pixel, wanted, e);
        if (e != THashTable::kEmpty) {
          m = e & 0xFFF;
          continue;
        }
      }
      // No string holds a colour past the table: it starts one.
      if (kChecks && __builtin_expect(pixel >= limit, 0)) {
        sync();
        ColorNotInTable();
      }
      PutBits(m, codes.Width, acc, count, out);
      m = pixel;
      codes.Sent();
      if (__builtin_expect(codes.Full(), 0)) {
        sync();
        return p;
      }
      const int code = codes.Take();
      if (kChecks && countsRoom && !Table.TakeRoom(key)) continue;
      if (pair) {
        pairs[key] = uint16_t(pairTag | uint32_t(code));
        // The parse of late clears looks pairs up in the table too.
        if (!late) continue;
        i = (key * THashTable::kMultiplier) >> shift;
        while (slots[i] != THashTable::kEmpty) i = (i + 1) & mask;
      }
      slots[i] = wanted | uint32_t(code);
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
    if (int(*p) >= Limit) ColorNotInTable();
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
  if (Fresh->Wins(p, stop, Codes, codes * 12)) {
    Interval = kFirstCheck;
    SinceCheck = Interval - 1;
    return true;
  }
  Interval = std::min(2 * Interval, kLastCheck);
  return false;
}

void TLZWEncoder::EncodePixels() {
  const int64_t count = int64_t(ImageWidth) * ImageHeight;
  const TLZWCodes codes(CodeSize, LateClears);
  auto run = std::make_unique<TLZWRun>(*Packer, codes, ColorLimit, count);
  run->Acc = PendingBits;
  run->Count = PendingCount;
  run->Put(uint32_t(codes.Clear));
  // The look-ahead of late clears reads on in coding order.
  if (!Interlaced) {
    run->Code(Pixels, Pixels + count);
  } else {
    std::vector<uint8_t> ordered;
    ordered.reserve(size_t(count));
    for (int y : Rows) {
      const uint8_t* row = Pixels + size_t(y) * size_t(ImageWidth);
      ordered.insert(ordered.end(), row, row + ImageWidth);
    }
    run->Code(ordered.data(), ordered.data() + count);
  }
  run->Send();
  CodeWidth = run->Codes.Width;
  PendingBits = uint32_t(run->Acc);
  PendingCount = run->Count;
}
