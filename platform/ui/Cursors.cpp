#include "platform/ui/Cursors.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>

#include <map>
#include <vector>

#include "platform/system/Exceptions.h"

namespace plat {

namespace {

// The cursor images: '#' is black; a white rim is added around the black
// pixels so every cursor shows on any background; the rest is transparent.
struct TCursorArt {
  const char* Name;
  int HotX, HotY;
  std::vector<const char*> Rows;
  const char* Base = nullptr;  // drawn first, under Rows
};

const std::vector<TCursorArt>& Art() {
  static const std::vector<TCursorArt> art = {
      {"CR_SELECT", 1, 1, {
          "",
          " #",
          " ##",
          " ###",
          " ####",
          " #####",
          " ######",
          " #######",
          " ####",
          " ## ##",
          " #   ##",
          "     ##",
          "",
          "           ## ## ## ## ##",
          "           #           #",
          "",
          "           #           #",
          "           #           #",
          "",
          "           #           #",
          "           #           #",
          "",
          "           ## ## ## ## ##"}},
      {"CR_PEN", 1, 30, {
          "",
          "",
          "                     ###",
          "                    #####",
          "                   #######",
          "                  ### ####",
          "                 ###   ##",
          "                ###   ##",
          "               ###   ##",
          "              ###   ##",
          "             ###   ##",
          "            ###   ##",
          "           ###   ##",
          "          ###   ##",
          "         ###   ##",
          "        ###   ##",
          "       ###   ##",
          "      ###   ##",
          "     ###   ##",
          "    ###   ##",
          "   ###   ##",
          "   ##   ##",
          "   ### ##",
          "  ######",
          "  #####",
          "  ####",
          "  ###",
          "  ##",
          " ##",
          " #",
          " #"}},
      {"CR_CROSS", 15, 15, {
          "",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "",
          "",
          "",
          " ###########   #   ###########",
          "",
          "",
          "",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #",
          "               #"}},
      {"CR_PICK", 1, 30, {
          "",
          "",
          "                       ###",
          "                      #####",
          "                     #######",
          "                     #######",
          "                   #########",
          "                  #########",
          "                   #######",
          "                  # #####",
          "                 ###  #",
          "                ### #",
          "               ###  #",
          "              ###",
          "             ###",
          "            ###",
          "           ###",
          "          ###",
          "         ###",
          "        ###",
          "       ###",
          "      ###",
          "     ###",
          "    ###",
          "   ###",
          "  ###",
          "  ##",
          "  #",
          " #",
          " #",
          " #"}},
      {"CR_FILL", 2, 21, {
          "",
          "",
          "            #",
          "           # #",
          "          #   #",
          "         #  #  #",
          "        #   #   #",
          "       #    #    #",
          "      #     #     #",
          "     #     ###     #",
          "    ##      #       #",
          "   ###              #",
          "  ####             #",
          "  #####           #",
          "  ##### #        #",
          "  #####  #      #",
          "  #####   #    #",
          "   ###     #  #",
          "   ###      ##",
          "   ##",
          "   ##",
          "   #",
          "   #"}},
      {"CR_ZOOM", 11, 11, {
          "",
          "",
          "",
          "         #####",
          "       ##     ##",
          "      #         #",
          "     #           #",
          "     #           #",
          "    #             #",
          "    #             #",
          "    #             #",
          "    #             #",
          "    #             #",
          "     #           #",
          "     #           #",
          "      #         ###",
          "       ##     ######",
          "         #####  #####",
          "                 #####",
          "                  #####",
          "                   #####",
          "                    #####",
          "                     #####",
          "                      ###"}},
      // The pipette with a checker mark beside it.
      {"CR_PICKTRANSP", 1, 30, {
          "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
          "                   ## ## ##",
          "                   ## ## ##",
          "                     ##  ##",
          "                   ## ## ##",
          "                   ##  ##",
          "                   ## ## ##"}, "CR_PICK"},
      {"CR_WAND", 6, 6, {
          "",
          "      #",
          "      #",
          "   #  #  #",
          "    # # #",
          "     ###",
          " ##### #####",
          "     ###",
          "    # # ##",
          "   #  #  ##",
          "      #   ##",
          "           ##",
          "            ##",
          "             ###",
          "              ###",
          "               ###",
          "                ###",
          "                 ###",
          "                  ###",
          "                   ###",
          "                    ###",
          "                     ###",
          "                      ###",
          "                       ###",
          "                        ###",
          "                         ##"}},
  };
  return art;
}

constexpr int N = 32;

const TCursorArt* FindArt(const std::string& name) {
  for (const auto& a : Art())
    if (name == a.Name) return &a;
  return nullptr;
}

void DrawArt(const TCursorArt& a, bool (&black)[N][N]) {
  if (a.Base) DrawArt(*FindArt(a.Base), black);
  for (int y = 0; y < N && y < int(a.Rows.size()); ++y)
    for (int x = 0; x < N && a.Rows[size_t(y)][x]; ++x)
      if (a.Rows[size_t(y)][x] == '#') black[y][x] = true;
}

QCursor MakeCursor(const TCursorArt& a) {
  bool black[N][N] = {};
  DrawArt(a, black);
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
  return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), a.HotX, a.HotY);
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
  if (const TCursorArt* a = FindArt(name)) return MakeCursor(*a);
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
