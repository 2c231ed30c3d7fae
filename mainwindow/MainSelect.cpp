// The selection tools (rectangle and magic wand) with their modes, moving the
// floating layer, and the text tool's layer.
#include <QLabel>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "dialogs/OptionsUnit.h"
#include "dialogs/TextPadUnit.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/ToolState.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Pointer.h"

namespace {

// The document takes the whole buffer; its own unsaved changes stay marked.
void CommitBuffer(TWorkImage& doc, const TSelectBitmap& buffer) {
  const bool wasModified = doc.Modified;
  doc.Assign(buffer);
  doc.Modified = wasModified || buffer.Modified;
}

// A press pushes one snapshot before anything reaches the document; a pure
// selection change hands over the mask alone, so the document stays clean.
void CommitPress(TWorkImage& doc, const TSelectBitmap& buffer) {
  doc.SaveUndo();
  if (buffer.Modified) CommitBuffer(doc, buffer);
  else doc.Mask->Assign(*buffer.Mask);
}

void StartLayerMove(TDragState& drag, TSelectBitmap& buffer, plat::TPoint p, plat::TColor background) {
  drag.MovingLayer = true;
  drag.StartPoint = p;
  drag.LastPoint = plat::Point(buffer.FloatX, buffer.FloatY);
  if (!buffer.Floating) buffer.FloatSelection(LayerCutOn(), background);
}

// Moves the layer to the pointer; false when its offset stays.
bool FollowLayer(const TDragState& drag, TSelectBitmap& buffer, plat::TPoint p) {
  const plat::TPoint to = plat::Point(drag.LastPoint.X + p.X - drag.StartPoint.X,
                                      drag.LastPoint.Y + p.Y - drag.StartPoint.Y);
  if (to == plat::Point(buffer.FloatX, buffer.FloatY)) return false;
  buffer.FloatX = to.X;
  buffer.FloatY = to.Y;
  return true;
}

// The release of a rubber band hands over the mask, that of a layer move the
// whole buffer.
void EndDrag(TDragState& drag, TWorkImage& doc, const TSelectBitmap& buffer) {
  if (drag.Drawing) doc.Mask->Assign(*buffer.Mask);
  else CommitBuffer(doc, buffer);
  drag.Drawing = false;
  drag.MovingLayer = false;
}

// The layer goes into the image as one undo step; without the step it stays.
bool MergeLayer(TWorkImage* doc, TSelectBitmap* buffer) {
  if (!buffer || !buffer->Floating || !doc) return false;
  if (!doc->SaveUndo()) return false;
  buffer->DropSelection();
  CommitBuffer(*doc, *buffer);
  return true;
}

// Pixels of the region that a surface fill from p reaches: white in the result,
// everything else black.
std::unique_ptr<plat::TBitmap> ColorRegion(plat::TBitmap& image, plat::TPoint p) {
  auto region = std::make_unique<plat::TBitmap>();
  region->Assign(image);
  const plat::TColor seed = image.PixelColor(p.X, p.Y);
  // Any other colour shows what the fill reached: exactly white after the xor.
  plat::TCanvas& c = region->Canvas();
  c.Brush.SetColor(seed ^ 0xFFFFFF);
  c.FloodFill(p.X, p.Y, seed, plat::fsSurface);
  const plat::TRect all = plat::Rect(0, 0, image.Width(), image.Height());
  plat::BitBlt(*region, all, image, all, plat::SRCINVERT);
  return region;
}

}  // namespace

void TMainForm::SetStatus(int panel, const std::string& text) {
  StatPanels[size_t(panel)]->setText(QString::fromStdString(text));
}

void TMainForm::RepaintNavigator() { Navigator->PicTree->viewport()->update(); }

plat::TPoint TMainForm::PointerImagePoint(plat::TShiftState shift, plat::TPoint& canvas) {
  const plat::TPoint g = plat::Pointer().Pos();
  const QPoint c = ZoomBox->mapFromGlobal(QPoint(g.X, g.Y));
  canvas = plat::Point(c.x(), c.y());
  int x = canvas.X / ZoomFactor + HScr->value();
  int y = canvas.Y / ZoomFactor + VScr->value();
  ConstrainPoint(x, y, shift);
  SetStatus(1, "X: " + std::to_string(x) + "  Y: " + std::to_string(y));
  return plat::Point(x, y);
}

void TMainForm::EndStroke() {
  EndDrag(Drag, *CurrentImage, *EditBuffer);
  SetStatus(2, "");
  RepaintNavigator();
  RedrawView();
}

void TMainForm::BindSelectionTools() {
  SelectBtn->OnDown = [this](TAdvSpeedButton& s) { SelectBtnDown(s); };
  SelectBtn->OnUp = [this](TAdvSpeedButton& s) { SelectBtnUp(s); };
  WandBtn->OnDown = [this](TAdvSpeedButton& s) { WandBtnDown(s); };
  WandBtn->OnUp = SelectBtn->OnUp;
  TextBtn->OnDown = [this](TAdvSpeedButton& s) { TextBtnDown(s); };
  TextBtn->OnUp = [this](TAdvSpeedButton& s) { TextBtnUp(s); };
}

void TMainForm::SelectBtnDown(TAdvSpeedButton&) {
  InstallTool(1, &TMainForm::SelectMouseDown, &TMainForm::SelectMouseMove, &TMainForm::SelectMouseUp);
  SetGradientPage("None");
  SelModeBar->show();
}

void TMainForm::WandBtnDown(TAdvSpeedButton&) {
  InstallTool(8, &TMainForm::WandMouseDown, &TMainForm::WandMouseMove, &TMainForm::WandMouseUp);
  SetGradientPage("None");
  SelModeBar->show();
}

void TMainForm::SelectBtnUp(TAdvSpeedButton&) {
  SelModeBar->hide();
  if (MergeLayer(CurrentImage, EditBuffer.get())) RepaintNavigator();
}

void TMainForm::ShowTextPad() {
  if (!TextPadForm) return;
  if (!TextPadPlaced) {
    TextPadForm->move(TextPadPlace().topLeft());
    TextPadPlaced = true;
  }
  TextPadForm->show();
  TextPadForm->raise();
  TextPadForm->activateWindow();
  TextPadForm->TextPad->setFocus();
}

// Beside the window where the screen has room; else in a corner of the grey
// around the canvas, near the work rather than at the far edge of the
// screen; never over the canvas nor the tools. Later it opens where the user
// put it.
QRect TMainForm::TextPadPlace() const {
  auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  const QRect frame = frameGeometry(), room = screen()->availableGeometry();
  // Not yet shown, the pad has no frame: the main window's tells its size.
  QSize size = TextPadForm->frameGeometry().size();
  if (size == TextPadForm->size()) size += frame.size() - this->size();
  const QRect canvas = onScreen(ZoomBox), tools = onScreen(Panel1), grey = onScreen(ZoomPanel);
  const QRect beside[] = {QRect(QPoint(frame.right() + 1, frame.top()), size),
                          QRect(QPoint(frame.left() - size.width(), frame.top()), size)};
  for (const QRect& r : beside)
    if (room.contains(r)) return r;
  const QRect corners[] = {QRect(QPoint(grey.right() + 1 - size.width(), grey.top()), size),
                           QRect(QPoint(grey.right() + 1 - size.width(), grey.bottom() + 1 - size.height()), size),
                           QRect(QPoint(grey.left(), grey.bottom() + 1 - size.height()), size),
                           QRect(grey.topLeft(), size)};
  for (const QRect& r : corners)
    if (grey.contains(r) && room.contains(r) && !r.intersects(canvas) && !r.intersects(tools)) return r;
  return plat::PlaceBeside(frame, size, frame.top(), room, {canvas, tools, onScreen(BackZoomPanel), frame});
}

void TMainForm::TextBtnDown(TAdvSpeedButton&) {
  ShowTextPad();
  if (EditBuffer) {
    // Lifting replaces the layer, so one left by a failed merge goes in first.
    EditBuffer->DropSelection();
    EditBuffer->FloatSelection(false, GetRightColor());
    EditBuffer->ClearSelection();
    EditBuffer->FloatX = HScr->value();
    EditBuffer->FloatY = VScr->value();
    if (TextPadForm) TextPadForm->TextPadChange();
    RedrawView();
    RepaintNavigator();
  }
  InstallTool(plat::crSizeAll, &TMainForm::SelectMouseDown, &TMainForm::SelectMouseMove, &TMainForm::SelectMouseUp);
  SetGradientPage("None");
}

void TMainForm::TextBtnUp(TAdvSpeedButton&) {
  if (TextPadForm) TextPadForm->hide();
  if (MergeLayer(CurrentImage, EditBuffer.get())) RepaintNavigator();
}

void TMainForm::SelectMouseDown(plat::TPaintBox&, plat::TMouseButton button, plat::TShiftState shift, int x, int y) {
  if (!EditBuffer || !CurrentImage) return;
  const plat::TPoint p = CanvasToImage(x, y);
  if (!BeginPress(shift, EditBuffer->Image->PixelColor(p.X, p.Y))) return;
  if (Drag.Drawing || Drag.MovingLayer) return;
  EditBuffer->Modified = false;
  if (button == plat::mbLeft && SelectBtn->Down()) {
    EditBuffer->DropSelection();
    if (PoorSelBtn->isChecked() && !(shift & plat::ssShift)) EditBuffer->ClearSelection();
    Drag.SelRule = SubSelBtn->isChecked() ? srUnselect : XorSelBtn->isChecked() ? srToggle : srSelect;
    Drag.Drawing = true;
    Drag.StartPoint = p;
    Drag.LastPoint = p;
  } else if (SelectionExists()) {
    StartLayerMove(Drag, *EditBuffer, p, GetRightColor());
  }
  CommitPress(*CurrentImage, *EditBuffer);
  if (EditBuffer->Modified) RepaintNavigator();
  RedrawView();
}

void TMainForm::SelectMouseMove(plat::TPaintBox&, plat::TShiftState shift, int, int) {
  if (!EditBuffer || !CurrentImage) return;
  plat::TPoint canvas;
  const plat::TPoint p = PointerImagePoint(shift & ~plat::ssShift, canvas);
  if (Drag.Drawing) {
    SetStatus(2,
              "W: " + PaddedNumber(std::abs(p.X - Drag.StartPoint.X) + 1) + "  H: " + std::to_string(std::abs(p.Y - Drag.StartPoint.Y) + 1));
  } else {
    SetStatus(2, "");
  }
  if (!Drag.Drawing && !Drag.MovingLayer) {
    ShowColorInfo(CurrentImage->Image->PixelColor(p.X, p.Y));
    return;
  }
  AutoScroll(canvas);
  if (Drag.Drawing) {
    if (p == Drag.LastPoint) return;
    plat::TBitmap& mask = *EditBuffer->Mask;
    const plat::TRect old = PointsToRect(Drag.StartPoint, Drag.LastPoint);
    plat::BitBlt(mask, old, *CurrentImage->Mask, old, plat::SRCCOPY);
    const plat::TRect band = PointsToRect(Drag.StartPoint, p);
    switch (Drag.SelRule) {
      case srSelect: plat::FillRect(mask, band, plat::clBlack); break;
      case srUnselect: plat::FillRect(mask, band, plat::clWhite); break;
      case srToggle: plat::BitBlt(mask, band, mask, band, plat::DSTINVERT); break;
    }
    Drag.LastPoint = p;
  } else if (!FollowLayer(Drag, *EditBuffer, p)) {
    return;
  }
  RedrawView();
}

void TMainForm::SelectMouseUp(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState, int, int) {
  ReleasePointer();
  if ((Drag.Drawing || Drag.MovingLayer) && EditBuffer && CurrentImage) EndStroke();
}

void TMainForm::WandMouseDown(plat::TPaintBox&, plat::TMouseButton button, plat::TShiftState shift, int x, int y) {
  if (!EditBuffer || !CurrentImage) return;
  const plat::TPoint p = CanvasToImage(x, y);
  if (!BeginPress(shift, EditBuffer->Image->PixelColor(p.X, p.Y))) return;
  if (Drag.MovingLayer) return;
  EditBuffer->Modified = false;
  if (button == plat::mbLeft) {
    EditBuffer->DropSelection();
    std::unique_ptr<plat::TBitmap> region = ColorRegion(*EditBuffer->Image, p);
    plat::TBitmap& mask = *EditBuffer->Mask;
    const plat::TRect all = plat::Rect(0, 0, mask.Width(), mask.Height());
    // The region is white: or-ing unselects it, xor-ing toggles it, the
    // inverse selects it.
    if ((shift & plat::ssShift) || AddSelBtn->isChecked()) {
      plat::BitBlt(*region, all, *region, all, plat::DSTINVERT);
      plat::BitBlt(mask, all, *region, all, plat::SRCAND);
    } else if (XorSelBtn->isChecked()) {
      plat::BitBlt(mask, all, *region, all, plat::SRCINVERT);
    } else if (SubSelBtn->isChecked()) {
      plat::BitBlt(mask, all, *region, all, plat::SRCPAINT);
    } else {
      plat::BitBlt(mask, all, *region, all, plat::NOTSRCCOPY);
    }
  } else if (SelectionExists()) {
    StartLayerMove(Drag, *EditBuffer, p, GetRightColor());
  }
  CommitPress(*CurrentImage, *EditBuffer);
  if (EditBuffer->Modified) RepaintNavigator();
  RedrawView();
}

void TMainForm::WandMouseMove(plat::TPaintBox&, plat::TShiftState shift, int, int) {
  if (!EditBuffer || !CurrentImage) return;
  plat::TPoint canvas;
  const plat::TPoint p = PointerImagePoint(shift, canvas);
  if (!Drag.MovingLayer) {
    ShowColorInfo(CurrentImage->Image->PixelColor(p.X, p.Y));
    return;
  }
  AutoScroll(canvas);
  if (FollowLayer(Drag, *EditBuffer, p)) RedrawView();
}

void TMainForm::WandMouseUp(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState, int, int) {
  ReleasePointer();
  if (Drag.MovingLayer && EditBuffer && CurrentImage) EndStroke();
}
