#pragma once
// The JPEG graphic over libjpeg: decodes to a 32-bit bitmap, encodes as the
// file it was read from was coded, or baseline JFIF with a quality.
// libjpeg's errors become EJpegError "JPEG error: <text>".
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/PictureEdits.h"

namespace plat {

// How a JPEG file is coded, as libjpeg read or wrote it.
struct TJpegCoding {
  // libjpeg's quality whose standard tables come nearest the file's.
  int Quality = 90;
  // The quantisation tables by slot (0..3), natural order; 0 where none.
  std::array<std::array<unsigned, 64>, 4> Tables{};
  struct TComponent {
    int Id = 0, H = 1, V = 1, Table = 0;
  };
  std::vector<TComponent> Components;
  int ColorSpace = 0;  // libjpeg's J_COLOR_SPACE of the coded data
  bool Progressive = false;
  bool Arithmetic = false;
  int RestartInterval = 0;  // in MCUs
  bool Optimized = false;   // Huffman tables made for the picture, not the standard ones
  // The scans in file order: the components (indices) each codes, the
  // coefficients Ss..Se and the bits Ah, Al of successive approximation.
  struct TScan {
    int Count = 0;
    std::array<int, 4> Components{};
    int Ss = 0, Se = 63, Ah = 0, Al = 0;
  };
  std::vector<TScan> Scans;
  bool Jfif = false;
  int JfifMajor = 1, JfifMinor = 1, DensityUnit = 0, XDensity = 1, YDensity = 1;
  bool Adobe = false;
  // APPn and COM segments in file order, their bytes after the length.
  struct TMarker {
    int Code = 0;
    std::vector<uint8_t> Data;
    int AfterScan = 0;  // how many scans come before it
  };
  std::vector<TMarker> Markers;
  int Width = 0, Height = 0;  // of the picture the markers describe
};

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

  // Used when encoding; clamped to 1..100 there. A load sets the file's.
  // A quality other than the coding's codes with its standard tables.
  int Quality() const { return FQuality; }
  void SetQuality(int q);

  // The picture: pf32bit as decoded (the fourth bytes 0) or assigned, else pf24bit.
  const TBitmap& Bitmap() const { return *FBitmap; }

  // The coding of the last load or encoding; null for a new picture.
  const std::shared_ptr<const TJpegCoding>& Coding() const { return FCoding; }
  // The next encoding keeps coding's tables (at its quality), sampling,
  // progression and markers; samePicture tells that its pixels are still
  // those the markers describe (thumbnails stay).
  void SetCoding(std::shared_ptr<const TJpegCoding> coding, bool samePicture);
  // The next encoding keeps the 8 x 8 blocks of file, which Coding()
  // describes, that edits did not reach, or turns them all, where it can:
  // when the size stays, the colour space is one the picture can be coded in
  // and at most half of the blocks are coded anew; a turn needs a picture of
  // whole blocks and no other edit. Otherwise it codes the whole picture.
  void KeepBlocks(std::shared_ptr<const std::vector<uint8_t>> file, const TPictureEdits& edits);
  // The bytes of the last load or save; empty once something was assigned.
  const std::vector<uint8_t>& Data() const;
  // The same bytes, shared (null when empty).
  const std::shared_ptr<const std::vector<uint8_t>>& SharedData() const { return FData; }

  // From a TBitmap: a 32-bit one shared, any other as a 24-bit copy, encoded
  // on the next save. From a TJPEGImage: a full copy.
  void Assign(const TPersistent& source) override;
  void Draw(TCanvas& canvas, const TRect& r) override;
  // Reads the rest of the stream; on failure the picture is left as it was.
  // Refused before decoding: more pixels than MaxPicturePixels, or than the
  // data of its scans can code, more than 500 scans or scans that together
  // decode more than some 16 passes over the largest picture.
  void LoadFromStream(TStream& stream) override;
  // The last load's data ended before the picture's last row: the rows it
  // lacks are as libjpeg fills them.
  bool CutShort() const { return FCutShort; }
  // Writes the loaded bytes unchanged while nothing was assigned since;
  // otherwise encodes, and Data() and Coding() then tell what was written.
  void SaveToStream(TStream& stream) override;

protected:
  void AssignTo(TPersistent& dest) const override;  // TBitmap: the decoded picture

private:
  std::unique_ptr<TBitmap> FBitmap;
  std::shared_ptr<const std::vector<uint8_t>> FData;  // of the last load or save, null once assigned
  std::shared_ptr<const TJpegCoding> FCoding;
  int FQuality = 90;
  bool FSamePicture = false;
  bool FCutShort = false;
  std::shared_ptr<const std::vector<uint8_t>> FKeptFile;  // whose blocks the next encoding keeps
  TPictureEdits FEdits;
};

// The JPEG library the program runs with and its version, for the credits.
std::string JpegLibraryName();

}  // namespace plat
