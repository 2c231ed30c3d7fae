#pragma once
// The LZW and run-length encoders behind WriteGIFFramePixels, with their
// string table and sub-block packer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFCoding.h"
#include "platform/system/Stream.h"

// (1 shl bits) - 1.
inline int16_t CodeMask(int bits) { return int16_t((1 << bits) - 1); }

// The codes of an LZW frame and the width they go out at, as a decoder
// reads them. The encoder, its look-ahead for late clears and the mask
// choice's model of the string table all follow these rules.
struct TLZWCodes {
  // depth is coded as at least 2 and at most 8 bits. With late clears the
  // table also takes code 4095; without, it is full one code earlier.
  TLZWCodes(int depth, bool lateClears)
      : CodeSize(std::clamp(depth, 2, 8)), Clear(1 << CodeSize), First(Clear + 2), StartWidth(CodeSize + 1),
        TableEnd(lateClears ? 4096 : 4095) {
    Restart();
  }
  int CodeSize, Clear, First, StartWidth, TableEnd;
  int Next = 0, Width = 0, WidthLimit = 0;

  // The table after a clear code: the roots only.
  void Restart() {
    Next = First;
    Width = StartWidth;
    WidthLimit = CodeMask(Width);
  }
  // A code has gone out. The decoder adds each string one code late, so the
  // codes widen after the one sent when Next has passed the width.
  void Sent() {
    if (Next > WidthLimit) {
      ++Width;
      WidthLimit = Width == 12 ? 4096 : CodeMask(Width);
    }
  }
  // Whether the table has no code left for the string the code just sent
  // leaves (it plus the next pixel); else Take gives it one.
  bool Full() const { return Next >= TableEnd; }
  int Take() { return Next++; }
};

// String table of the LZW encoder: key (string code shl 8) or pixel -> code.
// Lookups take one probe in the common case. Which strings fit follows a
// classic table of 8009 slots whose probe doubles the slot: that probe visits
// one of two cycles of 4004 slots, and a string whose cycle is full is not
// stored. The encoder's output depends on it, so it is kept.
class THashTable {
 public:
  static constexpr int kSlots = 8009;  // a prime
  // Room for maxStrings stores between clears (4093 in a frame) at eight
  // entries each, so a probe seldom meets another key. Up to 4004 no cycle
  // can fill, so their room is not counted.
  explicit THashTable(int maxStrings = kSlots);
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  void ClearSlots();
  // A key stored twice keeps its first code (and takes room twice).
  void StoreCode(uint32_t key, int code);
  int FindCode(uint32_t key) const {
    int i = Probe(key);
    return Occupied(i) ? CodeAt(i) : -1;
  }

  // The position holding key, else the free position where it goes.
  int Probe(uint32_t key) const {
    const uint32_t wanted = key << 12;
    uint32_t i = (key * kMultiplier) >> Shift;
    for (;;) {
      const uint32_t e = Entries[i];
      if (e == kEmpty || (e & 0xFFFFF000u) == wanted) return int(i);
      i = (i + 1) & Mask;
    }
  }
  bool Occupied(int i) const { return Entries[size_t(i)] != kEmpty; }
  int CodeAt(int i) const { return int(Entries[size_t(i)] & 0xFFF); }
  // Stores key at a free position from Probe, when its cycle has room.
  void PutAt(int i, uint32_t key, int code) {
    if (!CountsRoom || TakeRoom(key)) Entries[size_t(i)] = key << 12 | (uint32_t(code) & 0xFFF);
  }
  // Empties a position PutAt filled, in a table that does not count room.
  void EmptyAt(int i) { Entries[size_t(i)] = kEmpty; }

  static int HashSlot(uint32_t key) { return int(((key >> 4) ^ key) % kSlots); }
  static constexpr int NextProbeSlot(int h) {
    int next = h == 0 ? h - 1 : h - (kSlots - h);
    return next < 0 ? next + kSlots : next;
  }

 private:
  // Reads as key 0xFFFFF (code 4095, then 255) under code 4095: that string
  // would need a code past 4095, so it is never stored.
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr int kCycleSlots = (kSlots - 1) / 2;
  friend struct TLZWRun;  // the encoder's pixel loop works on the slots directly

  // A key's probe starts at (key * kMultiplier) >> Shift. The encoder's loop
  // splits the product as code * (kMultiplier << 8) + pixel * kMultiplier, so
  // the part that waits for the previous probe is one multiply and an add.
  static constexpr uint32_t kMultiplier = 0x9E3779B1u;

  // One bit a slot, set for the doubling cycle through slot 1 (it holds 8008
  // too): small enough to stay in the first-level cache beside the entries.
  using TCycleBits = std::array<uint64_t, (kSlots + 63) / 64>;
  static const TCycleBits kFirstCycle;

  // Counts key into its cycle; false when the cycle is full.
  bool TakeRoom(uint32_t key) {
    int h = HashSlot(key);
    if (h == 0) {
      if (!SlotZeroUsed) return SlotZeroUsed = true;
      h = kSlots - 1;
    }
    int& fill = CycleFill[(kFirstCycle[size_t(h) / 64] >> (h % 64) & 1) ^ 1];
    if (fill == kCycleSlots) return false;
    ++fill;
    return true;
  }

  uint32_t Size = 0, Mask = 0;
  int Shift = 0;
  std::unique_ptr<uint32_t[]> Entries;
  // Strings held by each doubling cycle of the 8009 slots; slot 0 starts its own
  // probe and then joins the cycle of slot 8008.
  int CycleFill[2] = {0, 0};
  bool SlotZeroUsed = false;
  bool CountsRoom = true;
};

inline constexpr THashTable::TCycleBits THashTable::kFirstCycle = [] {
  TCycleBits bits{};
  for (int i = 0, slot = 1; i < kCycleSlots; ++i, slot = NextProbeSlot(slot))
    bits[size_t(slot) / 64] |= uint64_t(1) << (slot % 64);
  return bits;
}();

// Output-only stream that packs what is written into data sub-blocks.
class TGIFStream : public plat::TStream {
 public:
  explicit TGIFStream(plat::TStream& target) : Target(target) {}
  int64_t Read(void* buffer, int64_t count) override;               // "Invalid stream operation"
  int64_t Write(const void* buffer, int64_t count) override;        // "Invalid stream operation"
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;  // "Invalid stream operation"
  void SetSize(int64_t) override {}

  TGIFWarningEvent Warning;

 protected:
  plat::TStream& Target;
  uint8_t Block[256];  // byte 0 takes the size byte when the block goes out
  int BlockFill = 1;   // next free byte; 1 means empty
};

class TGIFWriter : public TGIFStream {
 public:
  using TGIFStream::TGIFStream;
  // Sends a pending block; a failure here is lost, so callers flush first.
  ~TGIFWriter() override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Sends the pending block; a short write raises plat::EWriteError.
  void FlushBlock();
  void PutByte(uint8_t b) {
    Block[BlockFill++] = b;
    if (BlockFill == 256) FlushBlock();
  }
};

// State shared by both encoders: the code packer and the pixel walk.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes the code-size byte, the sub-blocks and the terminator of one frame.
  void EncodeFrame(plat::TStream& target, int depth, int width, int height, bool interlaced,
                   const uint8_t* pixels, int colorLimit);
  // GIFException "Color not in color table": a pixel at or past the colour limit.
  [[noreturn]] static void ColorNotInTable();

  TGIFWarningEvent Warning;

 protected:
  virtual void EmitCode(int code);
  virtual void EmitClear();
  // Adds code to the bit stream; the end code also sends the last bits.
  void PackCode(int code) {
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
  // Every pixel, from a clear code up to (not including) the end code.
  virtual void EncodePixels() = 0;

  bool AdvancePixel();
  // Reads the pixel under the cursor and moves on within the row.
  int TakePixel();

  int ColorLimit = 0;
  uint8_t CodeSize = 2;
  plat::TStream* Target = nullptr;
  int ImageWidth = 0, ImageHeight = 0;
  bool Interlaced = false;
  const uint8_t* Pixels = nullptr;
  TGIFWriter* Packer = nullptr;
  uint32_t PendingBits = 0;
  int PendingCount = 0;
  bool JustCleared = false;
  int CodeWidth = 0;
  int StartWidth = 0;
  int16_t WidthLimit = 0;
  int16_t ClearCodeValue = 0, EndCodeValue = 0, FirstStringCode = 0;
  const uint8_t* PixelCursor = nullptr;
  int64_t RowRemaining = 0;  // 64-bit: a whole 65535 x 65535 frame overflows 32
  std::vector<int> Rows;     // interlaced: the rows in coding order
  size_t RowAt = 0;
};

class TLZWEncoder final : public TGIFEncoder {
 public:
  // Keeps the full table in use and clears only where a fresh one codes the
  // pixels ahead shorter, instead of clearing whenever the table is full.
  bool LateClears = false;

 protected:
  void EncodePixels() override;
};

// Writes single values and codes for runs of one value whose table entries any
// decoder builds by itself; never searches a table.
class TRLEEncoder final : public TGIFEncoder {
 protected:
  void EmitClear() override;
  void EncodePixels() override;

 public:
  // Codes needed for count pixels with run codes of lengths 1, 2, 3 ... up to
  // limit codes per ladder.
  static int LadderCost(int count, int limit);
  static int IntSqrt(int x);

 private:
  void EmitPlain(int code);
  void FlushRun(int count);
  void FlushAfterClear(int count);
  void FlushRepeatOrRestart(int count);
  void FlushWithLadder(int count);
  void LiftClearLimit();
  void RestoreClearLimit();

  int RunCodeBudget = 0;
  int WidenAtStart = 0;
  int ClearAtStart = 0;
  int RunColor = -1;
  int LadderLength = 0;
  uint32_t LadderColor = 0;
  int CodesSinceClear = 0;
  int ClearAt = 0;
  int WidenAt = 0;
};
