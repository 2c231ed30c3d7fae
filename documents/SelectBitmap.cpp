// The selectable bitmap: construction, size, colours and assignment.
#include <algorithm>

#include "documents/WorkBitmaps.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Canvas.h"

using plat::TBitmap;

TSelectBitmap::TSelectBitmap() : TSelectBitmap(TNoPalette{}) { Palette = std::make_unique<TWorkPalette>(); }

TSelectBitmap::TSelectBitmap(TNoPalette)
    : Image(std::make_unique<TBitmap>(1, 1, plat::pf32bit)), Mask(NewUnselectedMask(1, 1)) {
  BindImage();
}

TSelectBitmap::~TSelectBitmap() = default;

void TSelectBitmap::BindImage() {
  Image->OnChange = [this](plat::TGraphic&) { ImageChanged(); };
}

void TSelectBitmap::SetForeColor(plat::TColor color) { ForeColor = NearestColor(color); }
void TSelectBitmap::SetBackColor(plat::TColor color) { BackColor = NearestColor(color); }

void TSelectBitmap::SetWidth(int w) {
  if (w == Width) return;
  Width = w;
  Image->SetWidth(w);
  Mask->SetWidth(w);
  if (Floating) Floating->SetWidth(w);
}

void TSelectBitmap::SetHeight(int h) {
  if (h == Height) return;
  Height = h;
  Image->SetHeight(h);
  Mask->SetHeight(h);
  if (Floating) Floating->SetHeight(h);
}

void TSelectBitmap::SetSizeUnfilled(int w, int h, const TBitmap& blank) {
  Width = w;
  Height = h;
  Image->AllocateUnfilled(w, h, Image->PixelFormat());
  Image->Changed();
  Mask->Assign(blank);
  if (Floating) Floating->SetSize(w, h);
}

std::string TSelectBitmap::GetColorModes() const {
  return ColorModesText({1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32});
}

plat::TColor TSelectBitmap::NearestColor(plat::TColor color) const {
  if (GetBitsPerPixel() > 8) return color;
  const plat::TColor c = plat::ColorToRGB(color);
  const TWorkPalette* pal = GetPalette();
  const int n = std::clamp<int>(pal->Count, 1, MaxPaletteEntries);
  const int best = plat::NearestPaletteIndex(pal->Entries, n, plat::GetRValue(c),
                                             plat::GetGValue(c), plat::GetBValue(c));
  return EntryColor(pal->Entries[best]);
}

void TSelectBitmap::Assign(const plat::TPersistent& source) {
  if (auto* sb = dynamic_cast<const TSelectBitmap*>(&source)) {
    if (sb != this) AssignSelectBitmap(*sb);
  } else if (auto* g = dynamic_cast<const plat::TGraphic*>(&source)) {
    AssignGraphic(*g);
  } else {
    plat::TPersistent::Assign(source);
  }
}

void TSelectBitmap::AssignSelectBitmap(const TSelectBitmap& source) {
  Image->Assign(*source.Image);
  Mask->Assign(*source.Mask);
  Floating.reset();
  if (source.Floating) {
    auto f = std::make_unique<TBitmap>();
    f->Assign(*source.Floating);
    Floating = std::move(f);
  }
  SetWidth(source.Width);
  SetHeight(source.Height);
  FloatX = source.FloatX;
  FloatY = source.FloatY;
  Modified = source.Modified;
  SetTransparent(source.GetTransparent());
  TransparentColor = source.GetTransparentColor();
  SetBitsPerPixel(source.GetBitsPerPixel());
  *GetPalette() = *source.GetPalette();
}

namespace {

uint8_t DepthOfFormat(plat::TPixelFormat f) {
  switch (f) {
    case plat::pf1bit: return 1;
    case plat::pf4bit: return 4;
    case plat::pf8bit: return 8;
    case plat::pf15bit: return 15;
    case plat::pf16bit: return 16;
    case plat::pf32bit: return 32;
    default: return 24;  // 24 bits, device-dependent and custom formats
  }
}

}  // namespace

void TSelectBitmap::AssignGraphic(const plat::TGraphic& source) {
  TBitmap picture;
  picture.Assign(source);
  const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
  const auto* gif = dynamic_cast<const TGIFImage*>(&source);
  const uint8_t depth = bitmap ? DepthOfFormat(bitmap->PixelFormat()) : gif ? uint8_t(gif->MaxColorDepth()) : 24;
  AdoptPicture(picture, source, depth, picture.TransparentColor());
}

void TSelectBitmap::TakeBitmap(TBitmap& bitmap, uint8_t depth) {
  AdoptPicture(bitmap, bitmap, depth, bitmap.TransparentColor());
}

void TSelectBitmap::TakeBitmap(TBitmap& bitmap, plat::TPixelFormat stored) {
  // A 1-bit picture's automatic transparent colour is white, widened or not.
  const bool mono = stored == plat::pf1bit && bitmap.TransparentMode() == plat::tmAuto;
  AdoptPicture(bitmap, bitmap, DepthOfFormat(stored), mono ? plat::clWhite : bitmap.TransparentColor());
}

// picture holds source's pixels (it may be source itself): all that is read
// from source is read before picture is converted, and the document takes
// picture's buffer. Everything is converted before the document is touched,
// so a graphic that cannot be converted leaves it as it was.
void TSelectBitmap::AdoptPicture(TBitmap& picture, const plat::TGraphic& source, uint8_t depth,
                                 plat::TColor transparentColor) {
  transparentColor &= 0xFFFFFF;
  const bool transparent = source.Transparent();
  TWorkPalette pal = *GetPalette();
  if (depth <= 8) {
    plat::TPaletteEntry entries[256];
    const int n = plat::GetPaletteEntries(source.Palette(), 0, 1 << depth, entries);
    for (int i = 0; i < n; ++i) pal.Entries[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
    pal.Count = uint16_t(n);
  } else {
    DefaultPalette(pal);
  }
  picture.SetHandleType(plat::bmDIB);
  picture.SetPixelFormat(plat::pf32bit);
  // The new selection at its final size: the resizing below moves no mask pixel.
  TBitmap mask;
  mask.AllocateUnfilled(picture.Width(), picture.Height(), plat::pf1bit);
  mask.SetPalette(Mask->Palette());

  Floating.reset();
  Image->SwapContents(picture);
  Mask->SwapContents(mask);
  BindImage();
  SetTransparent(transparent);
  TransparentColor = transparentColor;
  Image->SetTransparent(false);
  SetBitsPerPixel(depth);
  *GetPalette() = pal;
  // Image and mask have their size already; the frames of a group follow one
  // side at a time, in the order with the smaller shape in between, or a
  // picture of 600000000 x 0 would pass them through 600000000 x 1.
  const int w = Image->Width(), h = Image->Height();
  if (int64_t(w) * Height > int64_t(Width) * h) {
    SetHeight(h);
    SetWidth(w);
  } else {
    SetWidth(w);
    SetHeight(h);
  }
  ClearSelection();
  Image->Changed();
}
