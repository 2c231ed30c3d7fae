// The JPEG document: a 24-bit picture with a coding quality.
#include "documents/DocumentFiles.h"
#include "platform/graphics/JpegImage.h"

void TWorkJpeg::Assign(const plat::TPersistent& source) {
  TSelectBitmap::Assign(source);
  const auto* jpeg = dynamic_cast<const TWorkJpeg*>(&source);
  Quality = jpeg ? jpeg->Quality : 90;
}

std::unique_ptr<TSelectBitmap> TWorkJpeg::Snapshot() const {
  auto state = std::make_unique<TWorkJpeg>();
  state->TSelectBitmap::Assign(*this);
  state->Quality = Quality;
  return state;
}

std::string TWorkJpeg::GetColorModes() const { return ColorModesText({24}); }

void TWorkJpeg::LoadFromFile(const std::string& path) {
  plat::TJPEGImage picture;
  picture.LoadFromFile(path);
  Assign(picture);
  Quality = uint8_t(picture.Quality());
  TWorkImage::LoadFromFile(path);
}

void TWorkJpeg::SaveToFile(const std::string& path) {
  const std::unique_ptr<TWorkJpeg> copy = MergedCopy<TWorkJpeg>(*this);
  plat::TJPEGImage picture;
  picture.Assign(*copy->Image);
  picture.SetQuality(Quality);
  WriteGraphic(picture, path);
  TWorkImage::SaveToFile(path);
}
