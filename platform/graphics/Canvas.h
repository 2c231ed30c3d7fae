#pragma once
// The drawing surface of one bitmap. Its state (brush, copy mode) persists;
// every drawing operation ends with the target's change event.
#include <cstdint>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/system/Types.h"

namespace plat {

class TBitmap;
class TGraphic;

enum TRasterOp { SRCCOPY, SRCPAINT, SRCAND, MERGEPAINT, DSTINVERT, SRCINVERT, NOTSRCCOPY };
enum TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas {
public:
  explicit TCanvas(TBitmap& target) : FTarget(&target) {}
  TBitmap& Target() const { return *FTarget; }
  bool Valid() const { return FTarget != nullptr; }

  TBrush Brush;
  TRasterOp CopyMode = SRCCOPY;

  TRect ClipRect() const;
  void FillRect(const TRect& r);
  // Block transfer with CopyMode; stretched (nearest neighbour) when sizes differ.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
  void Draw(int x, int y, TGraphic& g);
  void StretchDraw(const TRect& r, TGraphic& g);
  // Copies src, replacing pixels of colour key by the brush colour.
  void BrushCopy(const TRect& dest, const TBitmap& source, const TRect& src, TColor key);
  TColor Pixel(int x, int y) const;           // 0xFFFFFFFF outside
  void SetPixel(int x, int y, TColor c);      // nothing outside
  void Changed();

private:
  friend class TBitmap;
  TBitmap* FTarget;
};

// Pixel-moving operations between bitmaps of any formats. Colours combine on
// 24 bits; only the overlap is touched; offsets may be negative; a different
// size stretches by nearest neighbour. Each fires the destination's change event.
void BitBlt(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect,
            TRasterOp rop);
void FillRect(TBitmap& dest, const TRect& r, TColor c);
// Source pixels equal to key leave the destination as it is.
void DrawKeyed(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect,
               TColor key);
void BrushCopy(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect,
               TColor key, TColor replacement);
// For each destination pixel: mask bit 1 keeps the destination, 0 takes the
// source. The mask is read at maskOrigin plus the source pixel's offset from
// srcRect's top-left; mask samples outside the mask count as 0.
void MaskedStretchBlt(TBitmap& dest, const TRect& destRect, const TBitmap& src,
                      const TRect& srcRect, const TBitmap& mask, TPoint maskOrigin);
// A pf1bit {black, white} bitmap from rows padded to rowBytes.
std::unique_ptr<TBitmap> MonoBitmapFromRows(int width, int height, const uint8_t* rows,
                                            int rowBytes);

}  // namespace plat
