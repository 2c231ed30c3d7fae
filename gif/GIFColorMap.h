#pragma once
// Colour tables of a GIF stream: the global one of the header and the local
// one of a frame.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/GIFBase.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Palette.h"
#include "platform/system/Persistent.h"
#include "platform/system/Stream.h"

class TGIFHeader;
class TGIFSubImage;

struct TGIFColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
};

// Use count and entry index of one colour, as the sort by use reads them.
struct TUsageCount {
  int32_t Count = 0;
  int32_t Index = 0;
};
using TColormapHistogram = std::array<TUsageCount, 256>;
// New index of each old index.
using TColormapReverse = std::array<uint8_t, 256>;

inline TGIFColor ColorToTriplet(plat::TColor c) {
  return TGIFColor{plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c)};
}
inline plat::TColor TripletToColor(const TGIFColor& t) { return plat::RGB(t.Red, t.Green, t.Blue); }

class TGIFColorMap : public plat::TPersistent {
public:
  TGIFColorMap() = default;
  ~TGIFColorMap() override = default;  // the kinds reset and signal the change
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  const char* ClassName() const override { return "TGIFColorMap"; }
  void Assign(const plat::TPersistent& source) override;

  virtual void Warning(int severity, const std::string& message) = 0;
  virtual void CountColorUse(TColormapHistogram& histogram) = 0;
  virtual void RemapPixels(const TColormapReverse& map) = 0;
  virtual bool Optimize() = 0;
  virtual void Changed() = 0;

  void Reset();
  void EnsureCapacity(int n);

  void ReadPaletteHandle(const plat::HPALETTE& palette);
  // Quads in DIB order: blue, green, red, reserved. Counts above 256 are cut.
  void ImportRGBQuads(const uint8_t* quads, int count);
  // A logical palette record: version, count, then red, green, blue, flags.
  void LoadLogPalette(const void* record);
  // The colour table of an indexed bitmap; none for other formats.
  void ReadDIBColorTable(const plat::TBitmap& bitmap);
  plat::HPALETTE MakePaletteHandle() const;

  int FindColor(plat::TColor color) const;
  plat::TColor ColorAt(int index);
  int BitDepth() const { return BitsForColorCount(FCount); }
  int AddColor(plat::TColor color);
  int AddUniqueColor(plat::TColor color);
  void DeleteColor(int index);

  void SaveToStream(plat::TStream& stream) const;
  void LoadFromStream(plat::TStream& stream, int count);

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value) { FSorted = value; }
  const TGIFColor* Entries() const { return FEntries.data(); }
  TGIFColor* Entries() { return FEntries.data(); }

protected:
  // The shared body of both kinds' Optimize; true when it ran.
  bool DoOptimize();

private:
  std::vector<TGIFColor> FEntries;  // Capacity entries, the first Count in use
  int FCount = 0;
  int FCapacity = 0;
  bool FSorted = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
  explicit TGIFGlobalColorMap(TGIFHeader* header) : Header(header) {}
  ~TGIFGlobalColorMap() override;
  const char* ClassName() const override { return "TGIFGlobalColorMap"; }
  void Warning(int severity, const std::string& message) override;
  void CountColorUse(TColormapHistogram& histogram) override;
  void RemapPixels(const TColormapReverse& map) override;
  bool Optimize() override;
  void Changed() override;

  TGIFHeader* const Header;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : Frame(frame) {}
  ~TGIFLocalColorMap() override;
  const char* ClassName() const override { return "TGIFLocalColorMap"; }
  void Warning(int severity, const std::string& message) override;
  void CountColorUse(TColormapHistogram& histogram) override;
  void RemapPixels(const TColormapReverse& map) override;
  bool Optimize() override;
  void Changed() override;

  TGIFSubImage* const Frame;
};
