#pragma once
// Shared fixtures of the stream tests: a picture that records what its items
// report, whole-picture load and save, and byte helpers.
#include <initializer_list>
#include <string>
#include <vector>

#include "gif/GIFImage.h"

class TTestPicture : public TGIFOwner {
public:
  TTestPicture();
  void Changed() override { ++ChangeCount; }
  void SetPalette(plat::HPALETTE) override { ++PaletteDrops; }
  std::vector<std::string> Warnings;
  int ChangeCount = 0;
  int PaletteDrops = 0;
};

using TBytes = std::vector<uint8_t>;
TBytes Bytes(std::initializer_list<int> values);
TBytes Concat(std::initializer_list<TBytes> parts);
TBytes Text(const std::string& s);

// Header, frames and trailer, the way the picture reads and writes a stream.
void LoadPicture(TGIFOwner& picture, const TBytes& data);
TBytes SavePicture(TGIFOwner& picture);
TBytes SaveItem(TGIFItem& item);

// Whether the peer tool at this path can be run.

// A frame of the given size whose pixels are filled from the list (repeated).
TGIFSubImage* AddFrame(TGIFOwner& picture, int left, int top, int width, int height,
                       const TBytes& pixels);
void SetColors(TGIFColorMap& map, std::initializer_list<plat::TColor> colors);
