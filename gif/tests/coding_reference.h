#pragma once
// Plain LZW coders that share no code with gif/: the oracle of the tests.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gif/GIFCoding.h"
#include "platform/system/Stream.h"

namespace coding_reference {

// The string table: 8009 slots, probe by doubling, give up after a full cycle.
class TTable {
 public:
  static constexpr int kSlots = 8009;
  TTable() : Slots(kSlots, 0xFFFFFFFFu) {}
  void Clear() { std::fill(Slots.begin(), Slots.end(), 0xFFFFFFFFu); }
  int Probe(uint32_t key) const {
    int h = int(((key >> 4) ^ key) % kSlots);
    const uint32_t wanted = key << 12;
    for (int probes = 0; probes < kSlots; ++probes) {
      uint32_t slot = Slots[size_t(h)];
      if ((slot & 0xFFFFF000u) == 0xFFFFF000u || (slot & 0xFFFFF000u) == wanted) return h;
      int next = h == 0 ? h - 1 : h - (kSlots - h);
      h = next < 0 ? next + kSlots : next;
    }
    return -1;
  }
  bool Occupied(int slot) const { return (Slots[size_t(slot)] & 0xFFFFF000u) != 0xFFFFF000u; }
  int CodeAt(int slot) const { return int(Slots[size_t(slot)] & 0xFFF); }
  void Put(int slot, uint32_t key, int code) { Slots[size_t(slot)] = key << 12 | uint32_t(code); }

 private:
  std::vector<uint32_t> Slots;
};

void ReadFramePixels(plat::TStream& stream, uint8_t* pixels, int width, int height,
                     bool interlaced, uint8_t fillValue, const TGIFWarningEvent& warning);

// LZW only; same contract as WriteGIFFramePixels.
void WriteFramePixelsLZW(plat::TStream& stream, const uint8_t* pixels, int width, int height,
                         bool interlaced, int depth, int colorLimit);

}  // namespace coding_reference
