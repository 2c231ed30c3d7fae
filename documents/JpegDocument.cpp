// The JPEG document: a 24-bit picture with a coding quality.
#include <cstdlib>

#include "documents/DocumentFiles.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Services.h"

namespace {

constexpr uint8_t DefaultJpegQuality = 90;

// The luminance table of the JPEG standard that quality scales, in row order,
// and where each position of a stored table (zigzag order) lies in it.
constexpr uint8_t StandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35,  55,  64,
    81, 104, 113, 92, 49, 64, 78,  87,  103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr uint8_t ZigzagToRow[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The first quantisation table (luminance) of the file, zigzag order; false
// when the header ends before one.
bool LuminanceTable(const uint8_t* data, size_t size, int table[64]) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return false;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // the scan starts: no table came
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > size) return false;
    if (marker == 0xDB) {
      size_t p = at + 4;
      const size_t end = at + 2 + length;
      while (p < end) {
        const int precision = data[p] >> 4, id = data[p] & 15;
        const size_t bytes = precision ? 128 : 64;
        if (p + 1 + bytes > end) return false;
        if (id == 0) {
          for (int k = 0; k < 64; ++k)
            table[k] = precision ? data[p + 1 + 2 * k] << 8 | data[p + 2 + 2 * k] : data[p + 1 + k];
          return true;
        }
        p += 1 + bytes;
      }
    }
    at += 2 + length;
  }
  return false;
}

// The quality whose scaled standard table (as libjpeg scales it for baseline
// files) comes nearest the file's; files of other coders get the closest one.
int EstimateQuality(const uint8_t* data, size_t size) {
  int table[64];
  if (!LuminanceTable(data, size, table)) return DefaultJpegQuality;
  int best = DefaultJpegQuality;
  long bestError = -1;
  for (int q = 1; q <= 100; ++q) {
    const long scale = q < 50 ? 5000 / q : 200 - 2 * q;
    long error = 0;
    for (int k = 0; k < 64; ++k) {
      long v = (StandardLuminance[ZigzagToRow[k]] * scale + 50) / 100;
      v = v < 1 ? 1 : v > 255 ? 255 : v;
      error += std::labs(v - table[k]);
    }
    if (bestError < 0 || error < bestError) {
      best = q;
      bestError = error;
    }
  }
  return best;
}

}  // namespace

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

// Saving codes the picture again at the quality the file was made with.
void TWorkJpeg::LoadFromFile(const std::string& path) {
  plat::TJPEGImage picture;
  picture.LoadFromFile(path);
  plat::TMemoryStream file;
  file.LoadFromFile(path);
  const int quality = EstimateQuality(file.Memory(), file.Bytes().size());
  Assign(picture);
  Quality = uint8_t(quality);
  TWorkImage::LoadFromFile(path);
  if (picture.CutShort())
    plat::MessageDlg("The file \"" + path + "\" ends before the last row of its picture; the rows it lacks are filled in.",
                     plat::mkWarning, plat::mbOK);
}

void TWorkJpeg::SaveToFile(const std::string& path) {
  std::unique_ptr<TWorkJpeg> merged;
  plat::TJPEGImage picture;
  picture.Assign(*AsSaved(*this, merged).Image);
  picture.SetQuality(Quality);
  WriteGraphic(picture, path);
  TWorkImage::SaveToFile(path);
}
