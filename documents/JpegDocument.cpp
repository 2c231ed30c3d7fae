// The JPEG document: a 24-bit picture with a coding quality.
#include <memory>
#include <vector>

#include "documents/DocumentFiles.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Services.h"

namespace {

constexpr uint8_t DefaultJpegQuality = 90;

}  // namespace

// The file as last read or written: its bytes and coding, and the picture they
// hold, sharing the pixels of the image they came from.
struct TWorkJpeg::TSavedFile {
  std::vector<uint8_t> Data;
  std::shared_ptr<const plat::TJpegCoding> Coding;
  plat::TBitmap Picture;
};

TWorkJpeg::TWorkJpeg() = default;
TWorkJpeg::~TWorkJpeg() = default;

void TWorkJpeg::Assign(const plat::TPersistent& source) {
  TSelectBitmap::Assign(source);
  if (const auto* jpeg = dynamic_cast<const TWorkJpeg*>(&source)) Quality = jpeg->Quality;
  else if (!IsPlainBitmap(source)) Quality = DefaultJpegQuality;
}

std::unique_ptr<TSelectBitmap> TWorkJpeg::Snapshot() const {
  auto state = std::make_unique<TWorkJpeg>();
  state->TSelectBitmap::Assign(*this);
  state->Quality = Quality;
  return state;
}

bool TWorkJpeg::SameState(const TSelectBitmap& state) const {
  const auto* jpeg = dynamic_cast<const TWorkJpeg*>(&state);
  return TWorkImage::SameState(state) && (!jpeg || jpeg->Quality == Quality);
}

std::string TWorkJpeg::GetColorModes() const { return ColorModesText({24}); }

void TWorkJpeg::Remember(const plat::TJPEGImage& picture, const plat::TBitmap& image) {
  auto saved = std::make_shared<TSavedFile>();
  saved->Data = picture.Data();
  saved->Coding = picture.Coding();
  saved->Picture.Assign(image);
  Saved = std::move(saved);
}

// Quality comes from the file's tables, as libjpeg read them.
void TWorkJpeg::LoadFromFile(const std::string& path) {
  plat::TJPEGImage picture;
  uint64_t print;
  {
    plat::TFileStream in(path, plat::fmOpenRead);
    picture.LoadFromStream(in);
    print = in.Fingerprint();
  }
  Assign(picture);
  Quality = uint8_t(picture.Quality());
  Remember(picture, *Image);
  TWorkImage::LoadFromFile(path);
  FileStamp.Fingerprint = print;
  if (picture.CutShort())
    plat::MessageDlg("The file \"" + path + "\" ends before the last row of its picture; the rows it lacks are filled in.",
                     plat::mkWarning, plat::mbOK);
}

// Until its picture changes the file's own bytes are written again; an edited
// picture is coded as the file was, and a quality picked since with its
// standard tables.
void TWorkJpeg::SaveToFile(const std::string& path) {
  const auto overwrite = ConfirmOverwrite(FileStamp, FileName, path);
  std::unique_ptr<TWorkJpeg> merged;
  const plat::TBitmap& image = *AsSaved(*this, merged).Image;
  const bool samePicture =
      Saved && (Saved->Picture.Bits() == image.Bits() || plat::BitmapsEqual(Saved->Picture, image));
  if (samePicture && Quality == Saved->Coding->Quality) {
    plat::TSafeFileWriter writer(path);
    writer.Stream().WriteBuffer(Saved->Data.data(), int64_t(Saved->Data.size()));
    writer.Commit();
  } else {
    plat::TJPEGImage picture;
    picture.Assign(image);
    if (Saved) picture.SetCoding(Saved->Coding, samePicture);
    picture.SetQuality(Quality);
    WriteGraphic(picture, path);
    Remember(picture, image);
  }
  TWorkImage::SaveToFile(path);
}
