/*
 * Keeps an icon as a 24-bit colour bitmap and a monochrome mask, and reports changes to either one
 * as the icon's own change. Drawing ANDs the mask into the target and then XORs the colour over
 * it. Converting to a bitmap paints the icon the same way onto a new 24-bit bitmap.
 */
#include "platform/graphics/Icon.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelRules.h"
#include "platform/system/Exceptions.h"

namespace plat {

TIcon::TIcon() : FColor(std::make_unique<TBitmap>(0, 0, pf24bit)), FMask(std::make_unique<TBitmap>()) {
  FMask->SetMonochrome(true);
  // This runs after both bitmaps exist, and points their OnChange at the icon's Changed.
  Forward();
}

TIcon::~TIcon() = default;

void TIcon::Forward() {
  auto changed = [this](TGraphic&) { Changed(); };
  FColor->OnChange = changed;
  FMask->OnChange = changed;
}

void TIcon::SetSize(int w, int h) {
  if (w == Width() && h == Height()) return;
  // Mask white and colour black: the background shows unchanged there.
  FMask->Canvas().Brush.Color = clWhite;
  FColor->Canvas().Brush.Color = clBlack;
  FMask->SetSize(w, h);
  FColor->SetSize(w, h);
}

void TIcon::Paint(TBitmap& target, const TRect& r) const {
  // An empty icon draws nothing and leaves the target unchanged.
  if (Empty()) return;
  TRect all{0, 0, Width(), Height()};
  pixels::TTransferOptions o;
  // A white (1) mask pixel keeps the destination and a black one clears it. The XOR then adds the
  // colour, so black colour over white mask leaves the background showing.
  o.Rop = SRCAND;
  pixels::Transfer(target, r, *FMask, all, o);
  o.Rop = SRCINVERT;
  pixels::Transfer(target, r, *FColor, all, o);
}

void TIcon::Draw(TCanvas& canvas, const TRect& r) {
  Paint(canvas.Target(), r);
  // Paint writes straight into the canvas's bitmap, so the canvas is told of the change
  // afterwards.
  canvas.Changed();
}

void TIcon::Assign(const TPersistent& source) {
  const auto* icon = dynamic_cast<const TIcon*>(&source);
  if (!icon) {
    TGraphic::Assign(source);
    return;
  }
  // Assigning an icon to itself returns early, so no bitmap is copied onto itself.
  if (icon == this) return;
  FColor->Assign(*icon->FColor);
  FMask->Assign(*icon->FMask);
}

void TIcon::AssignTo(TPersistent& dest) const {
  auto* b = dynamic_cast<TBitmap*>(&dest);
  if (!b) {
    TGraphic::AssignTo(dest);
    return;
  }
  TBitmap picture(Width(), Height(), pf24bit);  // white
  Paint(picture, TRect{0, 0, Width(), Height()});
  b->Assign(picture);
}

void TIcon::LoadFromStream(TStream&) {
  throw EInvalidGraphicOperation("Icons cannot be read from a stream");
}

void TIcon::SaveToStream(TStream&) {
  throw EInvalidGraphicOperation("Icons cannot be written to a stream");
}

}  // namespace plat
