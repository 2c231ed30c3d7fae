#pragma once
// ICO files: a 6-byte header, a directory of 16-byte entries, then per
// sub-icon a 40-byte bitmap header, the colour table at 8 bits or less, the
// colour (XOR) rows and the 1-bit AND mask rows, both bottom row first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"

// One entry as the file held it: its bytes from the bitmap header to the end
// of its mask, where they hold the rows, and the sub-icon they made.
struct TIconEntryRead {
  std::shared_ptr<const std::vector<uint8_t>> File;  // the whole file, shared by its entries
  size_t Index = 0;      // in the file's directory
  size_t Offset = 0;     // of the bitmap header in the file
  size_t Bytes = 0;
  size_t ColorRows = 0;  // from the bitmap header
  size_t MaskRows = 0;   // 0: a 32-bit entry without a mask
  size_t ColorStride = 0, MaskStride = 0;
  int Depth = 0;
  size_t TableColors = 0;
  bool Alpha = false;    // a 32-bit entry whose alpha gives its transparency
  TWorkPalette Palette;  // as the sub-icon got it
  plat::TBitmap Picture;  // shares the sub-icon's pixels until an edit
};

// Appends one sub-icon per directory entry, each with what the file held for
// it (TIconFrame::Read), only once the whole file has been decoded. Bad bytes
// raise plat::EInvalidGraphic; the group is then unchanged.
// An entry, or all of them together, above plat::MaxPicturePixels is refused
// as "too large" before anything is allocated for it.
void ReadIconFile(TIconGroup& group, const uint8_t* data, size_t size);
// The group's sub-icons (floating selections merged) as an ICO file;
// EInvalidGraphic for a group without any. A sub-icon still of the size,
// depth and palette it was read with keeps its entry's bytes but those of the
// pixels an edit changed; when every sub-icon is the file's, unchanged and in
// its place, the file is written back as it was.
std::vector<uint8_t> WriteIconFile(const TImageGroup& group);
