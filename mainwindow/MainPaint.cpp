// The painting tools: pencil, flood fill, line, the four closed shapes with
// their styles and gradient fill, and the set-transparent-colour tool.
#include <algorithm>
#include <cmath>

#include "dialogs/SmoothColorUnit.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/ToolState.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

// Shared start of the press handlers. Without an edit buffer or document it fails. Otherwise p
// gets the image point under the pointer, and BeginStroke decides from the shift state and the
// buffer's colour there whether the press goes on.
bool TMainForm::PressTool(plat::TShiftState shift, int x, int y, plat::TPoint& p) {
  if (!EditBuffer || !CurrentImage) return false;
  p = CanvasToImage(x, y);
  return BeginStroke(shift, EditBuffer->Image->PixelColor(p.X, p.Y));
}

void TMainForm::PencilMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p)) return;
  // A second button continues the stroke from here in its own colour.
  Drag.Drawing = true;
  plat::TCanvas& c = EditBuffer->Image->Canvas();
  c.Pen.Color = Drag.DrawColor;
  c.SetPixel(p.X, p.Y, Drag.DrawColor);
  Drag.StartPoint = Drag.LastPoint = p;
  RedrawView();
}

void TMainForm::FillMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p)) return;
  Drag.Drawing = true;
  Drag.StartPoint = Drag.LastPoint = p;
  plat::TCanvas& c = EditBuffer->Image->Canvas();
  c.Brush.SetColor(Drag.DrawColor);
  // With fsSurface the fill spreads over the connected area of the colour read at p and stops at
  // any other colour.
  c.FloodFill(p.X, p.Y, c.Pixel(p.X, p.Y), plat::fsSurface);
  RedrawView();
}

void TMainForm::LineMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  // A press while a line is already being dragged is ignored, so its start point is kept; nothing
  // is drawn until the first step.
  if (!PressTool(shift, x, y, p) || Drag.Drawing) return;
  EditBuffer->Image->Canvas().Pen.Color = Drag.DrawColor;
  Drag.Drawing = true;
  Drag.StartPoint = Drag.LastPoint = p;
}

void TMainForm::ClosedMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p) || Drag.Drawing) return;
  plat::TCanvas& c = EditBuffer->Image->Canvas();
  c.Pen.Color = Drag.DrawColor;
  // Fill-only gives the brush the pen's colour. Otherwise the inside takes the second colour, and
  // outline mode clears the brush so the inside stays untouched.
  if (ctFillOnlyBtn->isChecked()) {
    c.Brush.SetColor(Drag.DrawColor);
  } else {
    c.Brush.SetColor(Drag.SecondColor);
    if (ctOutlineBtn->isChecked()) c.Brush.Style = plat::bsClear;
  }
  Drag.Drawing = true;
  Drag.StartPoint = Drag.LastPoint = p;
}

void TMainForm::SetTranspMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p)) return;
  Drag.Drawing = true;
  Drag.StartPoint = Drag.LastPoint = p;
  // The only undo step of this tool: the release takes none.
  CurrentImage->SaveUndo();
  const plat::TColor c = CurrentImage->Image->PixelColor(p.X, p.Y);
  // A click on the colour already set as transparent toggles transparency. Any other colour turns
  // transparency on with that colour.
  if (c == CurrentImage->GetTransparentColor()) {
    CurrentImage->SetTransparent(!CurrentImage->GetTransparent());
  } else {
    CurrentImage->SetTransparent(true);
    CurrentImage->SetTransparentColor(c);
  }
  EditBuffer->Assign(*CurrentImage);
  RedrawView();
}

void TMainForm::PencilStep(plat::TCanvas& canvas, int x, int y, std::string& text) {
  // Each step joins the previous point to the pointer, and the end pixel is set explicitly so the
  // segment reaches it; the pencil shows no measurement.
  canvas.MoveTo(Drag.LastPoint.X, Drag.LastPoint.Y);
  canvas.LineTo(x, y);
  canvas.SetPixel(x, y, Drag.DrawColor);
  text.clear();
}

void TMainForm::LineStep(plat::TCanvas& canvas, int x, int y, std::string& text) {
  // The line is drawn from StartPoint rather than LastPoint, so each step draws the whole line
  // from the press.
  canvas.MoveTo(Drag.StartPoint.X, Drag.StartPoint.Y);
  canvas.LineTo(x, y);
  canvas.SetPixel(x, y, Drag.DrawColor);
  // Sizes count pixels inclusively: from (2,3) to (5,7), w is 4 and h is 5, and the length shown
  // is round(sqrt(16+25)) = 6.
  const int w = std::abs(x - Drag.StartPoint.X) + 1, h = std::abs(y - Drag.StartPoint.Y) + 1;
  const long length = std::lround(std::sqrt(double(w) * w + double(h) * h));
  text = "W: " + PaddedNumber(w) + "  H: " + PaddedNumber(h) + " L: " + std::to_string(length);
}

plat::TRect ShapeRect(uint8_t kind, plat::TPoint start, plat::TPoint p) {
  // Kinds 2 and up mirror the pointer through the press point, making it the centre: start (10,10)
  // and pointer (14,13) give the corners (6,7) and (14,13).
  const plat::TPoint from = kind >= 2 ? plat::Point(2 * start.X - p.X, 2 * start.Y - p.Y) : start;
  return PointsToRect(from, p);
}

void TMainForm::ClosedShapeStep(plat::TCanvas& canvas, int x, int y, std::string& text) {
  const plat::TRect r = ShapeRect(Drag.ClosedShapeKind, Drag.StartPoint, plat::Point(x, y));
  const bool ellipse = Drag.ClosedShapeKind == 1 || Drag.ClosedShapeKind == 3;
  const int w = r.Width(), h = r.Height();
  text = (ellipse ? "Dx: " : "W: ") + PaddedNumber(w) + (ellipse ? "  Dy: " : "  H: ") + std::to_string(h);
  auto shape = [ellipse](plat::TCanvas& c, const plat::TRect& area) {
    if (ellipse) c.Ellipse(area);
    else c.Rectangle(area);
  };
  if (!GradientVisible()) {
    shape(canvas, r);
    return;
  }

  // The gradient goes where the shape would draw: through a mask of its pixels.
  const plat::TRect all = plat::Rect(0, 0, w, h);
  // The 1-bit mask starts black and gets the shape drawn white in local coordinates; with a clear
  // brush only the outline turns white.
  plat::TBitmap mask(w, h, plat::pf1bit);
  plat::FillRect(mask, all, plat::clBlack);
  plat::TCanvas& m = mask.Canvas();
  m.Brush.SetColor(canvas.Brush.Style == plat::bsClear ? plat::clBlack : plat::clWhite);
  m.Pen.Color = plat::clWhite;
  shape(m, all);

  plat::TBitmap gradient(w, h, plat::pf32bit);
  const bool horizontal = SmoothColorForm->rbHgradient->isChecked();
  // The band count is the extent along the gradient, capped at 255 to fit a byte: a 40-pixel width
  // gives 40 bands, a 600-pixel one 255.
  plat::FillBandedGradient(gradient.Canvas(), all, GetLeftColor(), GetRightColor(),
                           horizontal ? plat::fdLeftToRight : plat::fdTopToBottom,
                           uint8_t(std::min(255, horizontal ? w : h)));
  // A filled shape whose outline colour differs from its fill gets its outline redrawn on the
  // gradient in the pen colour. In fill-only and outline modes the whole masked area takes the
  // gradient.
  if (canvas.Brush.Color != canvas.Pen.Color && canvas.Brush.Style != plat::bsClear) {
    plat::TCanvas& g = gradient.Canvas();
    g.Pen.Color = canvas.Pen.Color;
    g.Brush.Style = plat::bsClear;
    shape(g, all);
  }

  // Keeps the gradient only where the mask is white, leaving black elsewhere.
  plat::BitBlt(gradient, all, mask, all, plat::SRCAND);
  // Inverted, the mask is white only outside the shape, so and-ing it into the target clears the
  // shape's pixels there.
  plat::BitBlt(mask, all, mask, all, plat::DSTINVERT);
  plat::BitBlt(canvas.Target(), r, mask, all, plat::SRCAND);
  // Or-ing puts the gradient into the cleared pixels; the black around the shape leaves the target
  // unchanged outside it.
  plat::BitBlt(canvas.Target(), r, gradient, all, plat::SRCPAINT);
  canvas.CopyMode = plat::SRCCOPY;
}
