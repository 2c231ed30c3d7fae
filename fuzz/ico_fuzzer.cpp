// ICO reader on any bytes; whatever it accepts must survive being written and read again.
#include <cstdint>
#include <cstdlib>

#include "documents/FrameGroups.h"
#include "documents/IcoFormat.h"
#include "platform/system/Exceptions.h"

namespace {

// A marker is written as black or white colour bits: a palette without both
// cannot give the markers back.
bool HoldsMarkers(const TWorkFrame& f) {
  const uint8_t bits = f.GetBitsPerPixel();
  if (bits > 8) return true;
  bool black = false, white = false;
  for (int i = 0; i < (1 << bits); ++i) {
    const plat::TColor c = EntryColor(f.GetPalette()->Entries[i]);
    black |= c == plat::clBlack;
    white |= c == plat::clWhite;
  }
  return black && white;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIconGroup group;
  try {
    ReadIconFile(group, data, size);
  } catch (const plat::EInvalidGraphic&) {
    if (group.Count() != 0) std::abort();  // a failed read adds nothing
    return 0;
  }
  // Pixels the palette cannot hold settle after one rewrite; after that nothing may change.
  TIconGroup once, twice;
  const std::vector<uint8_t> first = WriteIconFile(group);
  ReadIconFile(once, first.data(), first.size());
  const std::vector<uint8_t> second = WriteIconFile(once);
  ReadIconFile(twice, second.data(), second.size());
  if (once.Count() != group.Count() || twice.Count() != group.Count()) std::abort();
  for (int i = 0; i < group.Count(); ++i) {
    const TWorkFrame& a = *once.GetFrame(i);
    const TWorkFrame& b = *twice.GetFrame(i);
    if (a.GetBitsPerPixel() != b.GetBitsPerPixel()) std::abort();
    if (HoldsMarkers(a) && !plat::BitmapsEqual(*a.Image, *b.Image)) std::abort();
  }
  return 0;
}
