// The JPEG document: a 24-bit picture with a coding quality.
#include <memory>
#include <utility>
#include <vector>

#include "documents/DocumentFiles.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Services.h"

namespace {

constexpr uint8_t DefaultJpegQuality = 90;

}  // namespace

// The file as last read or written: its bytes and coding, and the picture
// they hold, sharing the pixels of the image they came from: a write to
// those gives the image pixels of its own.
struct TWorkJpeg::TSavedFile {
  std::shared_ptr<const std::vector<uint8_t>> Data;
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
  saved->Data = picture.SharedData();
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

// What the picture went through since the file: the edits noted as they
// came, and a floating selection the save merges. Pixels written since with
// no edit noted may differ anywhere.
plat::TPictureEdits TWorkJpeg::EditsSinceFile() const {
  plat::TPictureEdits edits = Edits;
  if (Floating)
    edits.Then({plat::Rect(FloatX, FloatY, FloatX + Floating->Width(), FloatY + Floating->Height()), false,
                plat::trNone});
  if (edits.None() && std::as_const(*Image).Bits() != Saved->Picture.Bits()) edits.Whole = true;
  return edits;
}

// Until its picture changes the file's own bytes are written again; an edited
// picture keeps the file's blocks the edits did not reach and is coded as the
// file was, and a quality picked since codes it all with its standard tables.
void TWorkJpeg::SaveToFile(const std::string& path) {
  std::unique_ptr<plat::TJPEGImage> coded;
  WriteDocumentFile(FileStamp, FileName, path, [&](plat::TStream& out) {
    std::unique_ptr<TWorkJpeg> merged;
    const plat::TBitmap& image = *AsSaved(*this, merged).Image;
    const plat::TPictureEdits edits = Saved ? EditsSinceFile() : plat::TPictureEdits{};
    const bool sameQuality = Saved && Quality == Saved->Coding->Quality;
    if (Saved && edits.None() && sameQuality) {
      out.WriteBuffer(Saved->Data->data(), int64_t(Saved->Data->size()));
      return;
    }
    coded = std::make_unique<plat::TJPEGImage>();
    coded->Assign(image);
    if (Saved) coded->SetCoding(Saved->Coding, edits.None());
    coded->SetQuality(Quality);
    if (sameQuality) coded->KeepBlocks(Saved->Data, edits);
    coded->SaveToStream(out);
  });
  if (coded) Remember(*coded, *Image);
  TWorkImage::SaveToFile(path);
}
