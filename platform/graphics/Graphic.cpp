/*
 * Gives graphics their shared behaviour: loading and saving a file through the graphic's own
 * stream methods, and marking a change before notifying. TPicture owns one graphic and relays that
 * graphic's changes as its own. Its Assign duplicates only bitmaps and hands any other source to
 * the base Assign.
 */
#include "platform/graphics/Graphic.h"

#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"

namespace plat {

void TGraphic::SetTransparent(bool value) {
  // Setting the value it already has raises no change notification.
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& path) {
  TFileStream stream(path, fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& path) {
  TSafeFileWriter writer(path);
  SaveToStream(writer.Stream());
  writer.Commit();
}

void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange(*this);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> g) {
  FGraphic = std::move(g);
  if (FGraphic) {
    // This replaces the graphic's OnChange, so any handler set on it earlier stops running.
    FGraphic->OnChange = [this](TGraphic&) {
      if (OnChange) OnChange(*this);
    };
  }
  if (OnChange) OnChange(*this);
}

void TPicture::Assign(const TPersistent& source) {
  const TGraphic* g = nullptr;
  if (const auto* p = dynamic_cast<const TPicture*>(&source)) {
    // A source picture with no graphic empties this one.
    if (!p->Graphic()) {
      SetGraphic(nullptr);
      return;
    }
    g = p->Graphic();
  } else {
    g = dynamic_cast<const TGraphic*>(&source);
  }
  // A bitmap is the one graphic kind this layer can duplicate.
  if (const auto* b = dynamic_cast<const TBitmap*>(g)) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*b);
    SetGraphic(std::move(copy));
    return;
  }
  // When g is null, the original source goes to the base instead.
  TPersistent::Assign(g ? static_cast<const TPersistent&>(*g) : source);
}

}  // namespace plat
