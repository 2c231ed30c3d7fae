#pragma once
// A list of same-sized images (tool-bar and action glyphs). Transparent parts
// are kept as alpha.
#include <QImage>

#include <vector>

namespace plat {

class TImageList {
public:
  TImageList(int width = 16, int height = 16) : FWidth(width), FHeight(height) {}
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return int(FImages.size()); }
  // Returns the new index; the image is cut or padded to the list's size.
  int Add(const QImage& image);
  // Cuts a strip into cells of the list's size; pixels of the transparent
  // colour become transparent. Returns the index of the first cell.
  int AddStrip(const QImage& strip, QRgb transparent);
  const QImage& Image(int index) const;  // EListError on a bad index

private:
  int FWidth, FHeight;
  std::vector<QImage> FImages;
};

}  // namespace plat
