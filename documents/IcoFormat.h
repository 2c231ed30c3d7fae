#pragma once
// ICO files: a 6-byte header, a directory of 16-byte entries, then per
// sub-icon a 40-byte bitmap header, the colour table at 8 bits or less, the
// colour (XOR) rows and the 1-bit AND mask rows, both bottom row first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"

// Appends one sub-icon per directory entry, only once the whole file has been
// decoded. Bad bytes raise plat::EInvalidGraphic; the group is then unchanged.
// An entry, or all of them together, above plat::MaxPicturePixels is refused
// as "too large" before anything is allocated for it.
void ReadIconFile(TIconGroup& group, const uint8_t* data, size_t size);
// The group's sub-icons (floating selections merged) as an ICO file;
// EInvalidGraphic for a group without any.
std::vector<uint8_t> WriteIconFile(const TImageGroup& group);
