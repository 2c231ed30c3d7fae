// ICO reader on any bytes; whatever it accepts must survive being written and read again.
#include <cstdint>
#include <cstdlib>

#include "documents/IcoFormat.h"
#include "platform/system/Exceptions.h"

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
    if (a.GetBitsPerPixel() != b.GetBitsPerPixel() || !plat::BitmapsEqual(*a.Image, *b.Image)) std::abort();
  }
  return 0;
}
