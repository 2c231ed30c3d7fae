// ICO reader on any bytes; whatever it accepts must survive being written and read again,
// and what no edit reached must come back as it was read.
#include <cstdint>
#include <cstdlib>
#include <vector>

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
  // Unedited, the file is written as it was; a sub-icon edited leaves the
  // others as they were read.
  if (WriteIconFile(group) != std::vector<uint8_t>(data, data + size)) std::abort();
  if (group.Count() > 1) {
    TIconGroup edited, back;
    ReadIconFile(edited, data, size);
    edited.GetFrame(0)->Image->SetPixelColor(0, 0, plat::clRed);
    const std::vector<uint8_t> file = WriteIconFile(edited);
    ReadIconFile(back, file.data(), file.size());
    if (back.Count() != group.Count()) std::abort();
    for (int i = 1; i < group.Count(); ++i)
      if (!SamePixels(back.GetFrame(i)->Image.get(), group.GetFrame(i)->Image.get())) std::abort();
  }
  // Written anew, pixels the palette cannot hold settle after one rewrite;
  // after that nothing may change.
  for (int i = 0; i < group.Count(); ++i) dynamic_cast<TIconFrame&>(*group.GetFrame(i)).Read.reset();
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
