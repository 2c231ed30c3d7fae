// The painting tools: pencil, flood fill, line, the four closed shapes with
// their styles and gradient fill, and the set-transparent-colour tool.
#include <algorithm>
#include <cmath>

#include "dialogs/SmoothColorUnit.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

bool TMainForm::PressTool(plat::TShiftState shift, int x, int y, plat::TPoint& p) {
  if (!EditBuffer || !CurrentImage) return false;
  p = CanvasToImage(x, y);
  // The canvas ends with a grid line past the last pixel.
  p.X = std::clamp(p.X, 0, EditBuffer->Width - 1);
  p.Y = std::clamp(p.Y, 0, EditBuffer->Height - 1);
  return BeginStroke(shift, EditBuffer->Image->PixelColor(p.X, p.Y));
}

void TMainForm::PencilMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p)) return;
  // A second button continues the stroke from here in its own colour.
  Drawing = true;
  plat::TCanvas& c = EditBuffer->Image->Canvas();
  c.Pen.Color = DrawColor;
  c.SetPixel(p.X, p.Y, DrawColor);
  StartPoint = LastPoint = p;
  RedrawView();
}

void TMainForm::FillMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p)) return;
  Drawing = true;
  StartPoint = LastPoint = p;
  plat::TCanvas& c = EditBuffer->Image->Canvas();
  c.Brush.SetColor(DrawColor);
  c.FloodFill(p.X, p.Y, c.Pixel(p.X, p.Y), plat::fsSurface);
  RedrawView();
}

void TMainForm::LineMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p) || Drawing) return;
  EditBuffer->Image->Canvas().Pen.Color = DrawColor;
  Drawing = true;
  StartPoint = LastPoint = p;
}

void TMainForm::ClosedMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p) || Drawing) return;
  plat::TCanvas& c = EditBuffer->Image->Canvas();
  c.Pen.Color = DrawColor;
  if (ctFillOnlyBtn->isChecked()) {
    c.Brush.SetColor(DrawColor);
  } else {
    c.Brush.SetColor(SecondColor);
    if (ctOutlineBtn->isChecked()) c.Brush.Style = plat::bsClear;
  }
  Drawing = true;
  StartPoint = LastPoint = p;
}

void TMainForm::SetTranspMouseDown(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState shift, int x, int y) {
  plat::TPoint p;
  if (!PressTool(shift, x, y, p)) return;
  Drawing = true;
  StartPoint = LastPoint = p;
  // The only undo step of this tool: the release takes none.
  CurrentImage->SaveUndo();
  const plat::TColor c = CurrentImage->Image->PixelColor(p.X, p.Y);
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
  canvas.MoveTo(LastPoint.X, LastPoint.Y);
  canvas.LineTo(x, y);
  canvas.SetPixel(x, y, DrawColor);
  text.clear();
}

void TMainForm::LineStep(plat::TCanvas& canvas, int x, int y, std::string& text) {
  canvas.MoveTo(StartPoint.X, StartPoint.Y);
  canvas.LineTo(x, y);
  canvas.SetPixel(x, y, DrawColor);
  const int w = std::abs(x - StartPoint.X) + 1, h = std::abs(y - StartPoint.Y) + 1;
  const long length = std::lround(std::sqrt(double(w) * w + double(h) * h));
  text = "W: " + PaddedNumber(w) + "  H: " + PaddedNumber(h) + " L: " + std::to_string(length);
}

plat::TRect ShapeRect(uint8_t kind, plat::TPoint start, plat::TPoint p) {
  const plat::TPoint from = kind >= 2 ? plat::Point(2 * start.X - p.X, 2 * start.Y - p.Y) : start;
  return PointsToRect(from, p);
}

void TMainForm::ClosedShapeStep(plat::TCanvas& canvas, int x, int y, std::string& text) {
  const plat::TRect r = ShapeRect(ClosedShapeKind, StartPoint, plat::Point(x, y));
  const bool ellipse = ClosedShapeKind == 1 || ClosedShapeKind == 3;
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
  plat::TBitmap mask(w, h, plat::pf1bit);
  plat::FillRect(mask, all, plat::clBlack);
  plat::TCanvas& m = mask.Canvas();
  m.Brush.SetColor(canvas.Brush.Style == plat::bsClear ? plat::clBlack : plat::clWhite);
  m.Pen.Color = plat::clWhite;
  shape(m, all);

  plat::TBitmap gradient(w, h, plat::pf32bit);
  const bool horizontal = SmoothColorForm->rbHgradient->isChecked();
  plat::FillBandedGradient(gradient.Canvas(), all, GetLeftColor(), GetRightColor(),
                           horizontal ? plat::fdLeftToRight : plat::fdTopToBottom,
                           uint8_t(std::min(255, horizontal ? w : h)));
  if (canvas.Brush.Color != canvas.Pen.Color && canvas.Brush.Style != plat::bsClear) {
    plat::TCanvas& g = gradient.Canvas();
    g.Pen.Color = canvas.Pen.Color;
    g.Brush.Style = plat::bsClear;
    shape(g, all);
  }

  plat::BitBlt(gradient, all, mask, all, plat::SRCAND);
  plat::BitBlt(mask, all, mask, all, plat::DSTINVERT);
  plat::BitBlt(canvas.Target(), r, mask, all, plat::SRCAND);
  plat::BitBlt(canvas.Target(), r, gradient, all, plat::SRCPAINT);
  canvas.CopyMode = plat::SRCCOPY;
}
