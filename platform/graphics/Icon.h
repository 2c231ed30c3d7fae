#pragma once
// An icon: a colour picture and a 1-bit AND mask (1 = the background shows).
// It has no file format of its own here; documents read and write ICO files.
#include "platform/graphics/Bitmap.h"

namespace plat {

class TIcon : public TGraphic {
public:
  TIcon();                                   // 0 x 0
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  const char* ClassName() const override { return "TIcon"; }
  int Width() const override { return FColor->Width(); }
  int Height() const override { return FColor->Height(); }
  void SetWidth(int w) override { SetSize(w, Height()); }
  void SetHeight(int h) override { SetSize(Width(), h); }
  void SetSize(int w, int h);                // both bitmaps; the grown area shows the background
  bool Empty() const override { return FColor->Empty(); }

  // The colour picture, combined by exclusive or after the mask.
  TBitmap& ColorBitmap() { return *FColor; }
  const TBitmap& ColorBitmap() const { return *FColor; }
  // pf1bit {black, white}, the size of the picture.
  TBitmap& IconMask() { return *FMask; }
  const TBitmap& IconMask() const { return *FMask; }

  // Destination := (destination and mask) xor colour, stretched into r.
  void Draw(TCanvas& canvas, const TRect& r) override;
  void Assign(const TPersistent& source) override;  // from an icon: a copy of both bitmaps
  // EInvalidGraphicOperation: no icon stream format on this platform.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

protected:
  // To a bitmap: the 24-bit picture drawn on white.
  void AssignTo(TPersistent& dest) const override;

private:
  void Forward();
  void Paint(TBitmap& target, const TRect& r) const;
  std::unique_ptr<TBitmap> FColor, FMask;
};

}  // namespace plat
