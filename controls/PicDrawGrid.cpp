/*
 * Paints each cell of a picture grid by building it in an off-screen bitmap and then copying that
 * bitmap to the painter. GetCellIndex turns a non-fixed cell into a position in PictureList,
 * counting in reading order. DrawCell uses that position to pick a picture. It draws the picture
 * either at its own size, centred with a two-line raised edge, or scaled down to fit. It then
 * frames the cell by its selection and focus. Fixed cells get only the fixed colour.
 */
#include "controls/PicDrawGrid.h"

#include <QPainter>

#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/BitmapBridge.h"

using namespace plat;

TPicDrawGrid::TPicDrawGrid(QWidget* parent) : TDrawGrid(parent) {}

void TPicDrawGrid::SetMarkColor(TColor c) {
  // An unchanged colour returns early, so no repaint is queued.
  if (c == FMarkColor) return;
  FMarkColor = c;
  // Only the focused frame uses the mark colour, so a repaint of the viewport is enough to show
  // the change.
  viewport()->update();
}

int TPicDrawGrid::GetCellIndex(int col, int row) const {
  // Counts in reading order over the non-fixed columns. With four columns, one fixed column and
  // one fixed row, cell (3, 2) gives 3 + 3 × 1 − 1 = 5.
  int i = col + (ColCount() - FixedCols()) * (row - FixedRows()) - FixedCols();
  // An index equal to or past the list size gives -1, so cells after the last picture draw empty.
  return i < int(FPictureList.size()) ? i : -1;
}

namespace {

// A one-pixel line drawn as a fill, with x1 exclusive.
void HorzLine(TBitmap& b, int x0, int x1, int y, TColor c) { FillRect(b, Rect(x0, y, x1, y + 1), c); }
void VertLine(TBitmap& b, int x, int y0, int y1, TColor c) { FillRect(b, Rect(x, y0, x + 1, y1), c); }

// A soft raised edge of two lines inside r: white over black outside, light
// grey over dark grey inside.
void RaisedSoftEdge(TBitmap& b, const TRect& r) {
  // Two passes, the outer line first, each pass one pixel further in.
  struct {
    TColor TopLeft, BottomRight;
  } lines[] = {{ColorToRGB(clBtnHighlight), ColorToRGB(SysColor(COLOR_3DDKSHADOW))},
               {ColorToRGB(SysColor(COLOR_3DLIGHT)), ColorToRGB(clBtnShadow)}};
  TRect e = r;
  for (const auto& l : lines) {
    // Stops once the rectangle is too small to hold both sides of a line.
    if (e.Width() < 2 || e.Height() < 2) return;
    // The top and left lines stop one pixel short, so the bottom-right colour owns both of those
    // corners.
    HorzLine(b, e.Left, e.Right - 1, e.Top, l.TopLeft);
    VertLine(b, e.Left, e.Top, e.Bottom - 1, l.TopLeft);
    HorzLine(b, e.Left, e.Right, e.Bottom - 1, l.BottomRight);
    VertLine(b, e.Right - 1, e.Top, e.Bottom, l.BottomRight);
    // Shrinks by one pixel on every side for the inner line.
    e = Rect(e.Left + 1, e.Top + 1, e.Right - 1, e.Bottom - 1);
  }
}

}  // namespace

void TPicDrawGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state,
                            QPainter& p) {
  if (state & gdFixed) {
    p.fillRect(rect, ToQColor(FixedColor()));
    return;
  }
  // The cell is composed in a bitmap of its own, origin at its top-left.
  TBitmap cell(rect.width(), rect.height(), pf32bit);
  FillRect(cell, Rect(0, 0, rect.width(), rect.height()), ColorToRGB(Color()));
  int i = GetCellIndex(col, row);
  // A null entry leaves the cell with only its background and frame.
  if (i >= 0 && FPictureList[size_t(i)]) {
    TGraphic& pic = *FPictureList[size_t(i)];
    int w = pic.Width(), h = pic.Height();
    // The inner area is 3 pixels in from every side: a 32-pixel cell gives (3, 3)–(29, 29), which
    // is 26 pixels square.
    TRect r = Rect(3, 3, rect.width() - 3, rect.height() - 3);
    TRect b = Rect(r.Left, r.Top, r.Left + w, r.Top + h);
    auto centre = [&] {
      // Integer halves of the spare room. A 16-pixel picture has b.Right = 19, so dx = (29 − 19) /
      // 2 = 5, and the picture lands at 8..23.
      int dx = (r.Right - b.Right) / 2, dy = (r.Bottom - b.Bottom) / 2;
      b = Rect(b.Left + dx, b.Top + dy, b.Right + dx, b.Bottom + dy);
    };
    // The tests are strict, so a picture exactly as large as the inner area takes the scaling
    // branch at ratio 1 and gets no edge.
    if (r.Left + w < r.Right && r.Top + h < r.Bottom) {
      centre();
      pic.Draw(cell.Canvas(), b);
      // The edge reaches 4 pixels past the picture at the sides and 3 pixels above and below.
      RaisedSoftEdge(cell, Rect(b.Left - 4, b.Top - 3, b.Right + 4, b.Bottom + 3));
    } else if (w > 0 && h > 0 && r.Width() > 0 && r.Height() > 0) {
      // The larger factor makes both sides fit. For 52 × 26 in 26 × 26 the ratio is 2, giving 26 ×
      // 13, and dy = (29 − 16) / 2 = 6 puts it on rows 9 to 21.
      double ratio = std::max(double(w) / r.Width(), double(h) / r.Height());
      b.Right = b.Left + int(w / ratio);
      b.Bottom = b.Top + int(h / ratio);
      centre();
      // Truncation can shrink a thin picture to nothing, and an empty rectangle is not drawn.
      if (!b.IsEmpty()) pic.Draw(cell.Canvas(), b);
    }
  }
  // An unselected cell is framed in the grid colour, so its frame blends into the background.
  TColor frame = !(state & gdSelected) ? Color() : (state & gdFocused) ? FMarkColor : TColor(clNavy);
  TColor f = ColorToRGB(frame);
  HorzLine(cell, 0, rect.width(), 0, f);
  HorzLine(cell, 0, rect.width(), rect.height() - 1, f);
  VertLine(cell, 0, 0, rect.height(), f);
  VertLine(cell, rect.width() - 1, 0, rect.height(), f);
  // The bitmap was built at its own origin, so it goes to the cell's top-left corner.
  p.drawImage(rect.topLeft(), ToQImage(cell));
}
