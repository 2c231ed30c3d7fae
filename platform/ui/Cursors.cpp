#include "platform/ui/Cursors.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>

#include <map>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/ui/Resources.h"

namespace plat {

namespace {

// The hot spots of the cursor pictures in resources/cursors.
struct TCursorSpot {
  const char* Name;
  int HotX, HotY;
};
constexpr TCursorSpot Spots[] = {{"CR_SELECT", 1, 1}, {"CR_PEN", 1, 30},  {"CR_CROSS", 15, 15},     {"CR_PICK", 1, 30},
                                 {"CR_FILL", 2, 21},  {"CR_ZOOM", 11, 11}, {"CR_PICKTRANSP", 1, 30}, {"CR_WAND", 6, 6}};

constexpr int N = 32;

// Black pixels of the picture stay black, a white rim goes around them so
// every cursor shows on any background, the rest is transparent.
QCursor MakeCursor(const TBitmap& art, int hotX, int hotY) {
  bool black[N][N] = {};
  for (int y = 0; y < N && y < art.Height(); ++y)
    for (int x = 0; x < N && x < art.Width(); ++x) black[y][x] = art.PixelColor(x, y) == clBlack;
  QImage bits(N, N, QImage::Format_Mono), mask(N, N, QImage::Format_Mono);
  // As bitmaps, black pixels are the set bits.
  for (QImage* img : {&bits, &mask}) {
    img->setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img->fill(0);
  }
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      bool rim = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int u = x + dx, v = y + dy;
          if (u >= 0 && u < N && v >= 0 && v < N && black[v][u]) rim = true;
        }
      // bits 1 + mask 1: black; bits 0 + mask 1: white; mask 0: transparent.
      if (black[y][x]) bits.setPixel(x, y, 1);
      if (rim) mask.setPixel(x, y, 1);
    }
  return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), hotX, hotY);
}

// Never destroyed: cursors must not outlive the application's pixmap machinery.
std::map<TCursor, QCursor>& Table() {
  static auto* table = new std::map<TCursor, QCursor>;
  return *table;
}

Qt::CursorShape StockShape(TCursor index) {
  switch (index) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

QCursor LoadCursorResource(const std::string& name) {
  for (const TCursorSpot& s : Spots)
    if (name == s.Name) {
      TBitmap art;
      LoadResourceBitmap("cursors/" + name, art);
      return MakeCursor(art, s.HotX, s.HotY);
    }
  throw Exception("Resource " + name + " not found");
}

void SetScreenCursor(TCursor index, const QCursor& cursor) { Table()[index] = cursor; }

QCursor ScreenCursor(TCursor index) {
  auto it = Table().find(index);
  return it != Table().end() ? it->second : QCursor(StockShape(index));
}

TBusyCursor::TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace plat
