#pragma once
// The JPEG graphic over libjpeg: decodes to a 24-bit bitmap, encodes baseline
// JFIF with a quality. libjpeg's errors become EJpegError "JPEG error: <text>".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace plat {

class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;

  const char* ClassName() const override { return "TJPEGImage"; }
  int Width() const override { return FBitmap->Width(); }
  int Height() const override { return FBitmap->Height(); }
  // The size comes from the picture: EInvalidGraphicOperation.
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  bool Empty() const override { return FBitmap->Empty(); }

  // Used when encoding; clamped to 1..100 there.
  int Quality() const { return FQuality; }
  void SetQuality(int q);

  // The decoded picture, pf24bit.
  const TBitmap& Bitmap() const { return *FBitmap; }

  // From a TBitmap: a 24-bit copy, encoded on the next save. From a TJPEGImage: a full copy.
  void Assign(const TPersistent& source) override;
  void Draw(TCanvas& canvas, const TRect& r) override;
  // Reads the rest of the stream; on failure the picture is left as it was.
  // Refused before decoding: more pixels than MaxPicturePixels, or than the
  // data can code, more than 500 scans or scans that together decode more
  // than some 16 passes over the largest picture.
  void LoadFromStream(TStream& stream) override;
  // The last load's data ended before the picture's last row: the rows it
  // lacks are as libjpeg fills them.
  bool CutShort() const { return FCutShort; }
  // Writes the loaded bytes unchanged while nothing was assigned since; otherwise encodes.
  void SaveToStream(TStream& stream) override;

protected:
  void AssignTo(TPersistent& dest) const override;  // TBitmap: the decoded picture

private:
  std::unique_ptr<TBitmap> FBitmap;
  std::vector<uint8_t> FData;  // compressed bytes of the last load, empty once assigned
  int FQuality = 90;
  bool FCutShort = false;
};

// The JPEG library the program runs with and its version, for the credits.
std::string JpegLibraryName();

}  // namespace plat
