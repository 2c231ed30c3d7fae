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
enum TFillStyle { fsSurface };  // the one flood-fill style the editor uses
enum TFillDirection { fdTopToBottom, fdLeftToRight };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  // Giving the brush a colour makes it solid.
  void SetColor(TColor c) {
    Color = c;
    Style = bsSolid;
  }
};

// One pixel wide, solid, plain copy.
struct TPen {
  TColor Color = clBlack;
};

class TCanvas {
public:
  explicit TCanvas(TBitmap& target) : FTarget(&target) {}
  TBitmap& Target() const { return *FTarget; }
  bool Valid() const { return FTarget != nullptr; }

  TBrush Brush;
  TPen Pen;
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

  // Shapes and lines clip to the bitmap and fire one change event each.
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { FPenPos = p; }
  void MoveTo(int x, int y) { FPenPos = TPoint{x, y}; }
  // From the pen position to (x, y) in the pen colour, leaving out the end
  // pixel; the pen moves to (x, y). Apart from the end left out, a line has
  // the same pixels in either direction.
  void LineTo(int x, int y);
  // Corners in any order, right and bottom exclusive: a one-pixel outline in
  // the pen colour on the rectangle's edge pixels, the inside in the brush
  // colour unless the brush is clear. Shapes one or two pixels thin are all outline.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // The ellipse touching all four edges of the rectangle (same rules); boxes
  // wider or taller than 2^30 pixels draw nothing.
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Fills with the brush every pixel of exactly the given colour that is
  // 4-connected to (x, y) through such pixels; nothing when (x, y) has another colour.
  void FloodFill(int x, int y, TColor color, TFillStyle style);

private:
  friend class TBitmap;
  TBitmap* FTarget;
  TPoint FPenPos;
};

// Bands of solid colour from startColor to endColor along the direction.
// Fewer than 2 colours: all startColor. Otherwise N = max(2, min(colors, L))
// bands of L div N lines each (L the extent along the direction), band i
// taking start + MulDiv(i, end - start, N - 1) per channel; the lines left
// over at the far edge take endColor. Ignores the canvas brush.
void FillBandedGradient(TCanvas& canvas, const TRect& r, TColor startColor, TColor endColor,
                        TFillDirection direction, uint8_t colors);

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
