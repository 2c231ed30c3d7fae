/*
 * Keeps fixed-size ARGB32 cells. Add copies the top-left part of an image into a transparent cell,
 * and AddStrip slices a strip into cells, keying out one colour before handing each cell to Add.
 */
#include "platform/ui/ImageList.h"

#include "platform/system/Exceptions.h"

namespace plat {

int TImageList::Add(const QImage& image) {
  QImage cell(FWidth, FHeight, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  // A 20x10 image in a 16x16 list loses columns 16 to 19, and rows 10 to 15 stay transparent.
  for (int y = 0; y < FHeight && y < src.height(); ++y)
    for (int x = 0; x < FWidth && x < src.width(); ++x) cell.setPixel(x, y, src.pixel(x, y));
  FImages.push_back(cell);
  return Count() - 1;
}

int TImageList::AddStrip(const QImage& strip, QRgb transparent) {
  int first = Count();
  QImage src = strip.convertToFormat(QImage::Format_ARGB32);
  // A trailing slice narrower than the width is dropped: a 40-pixel strip at width 16 gives cells
  // at left 0 and 16.
  for (int left = 0; left + FWidth <= src.width(); left += FWidth) {
    QImage cell = src.copy(left, 0, FWidth, FHeight);
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x)
        if ((cell.pixel(x, y) & 0xFFFFFFu) == (transparent & 0xFFFFFFu)) cell.setPixel(x, y, 0);
    Add(cell);
  }
  // An empty or too narrow strip adds nothing, and the returned index then equals Count.
  return first;
}

const QImage& TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndex(index);
  return FImages[size_t(index)];
}

}  // namespace plat
