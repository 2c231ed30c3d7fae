// The selection tools (rectangle and magic wand) with their modes, moving the
// floating layer, and the text tool's layer.
#include <QCheckBox>
#include <QLabel>

#include <cstdlib>
#include <string>

#include "dialogs/TextPadUnit.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Pointer.h"

namespace {

void SetStatus(TMainForm& f, int panel, const std::string& text) {
  f.StatPanels[size_t(panel)]->setText(QString::fromStdString(text));
}

// The document takes the whole buffer; its own unsaved changes stay marked.
void CommitBuffer(TMainForm& f) {
  const bool wasModified = f.CurrentImage->Modified;
  f.CurrentImage->Assign(*EditBuffer);
  f.CurrentImage->Modified = wasModified || EditBuffer->Modified;
}

void RepaintNavigator(TMainForm& f) { f.Navigator->PicTree->viewport()->update(); }

// A press pushes one snapshot before anything reaches the document; a pure
// selection change hands over the mask alone, so the document stays clean.
void CommitPress(TMainForm& f) {
  f.CurrentImage->SaveUndo();
  if (EditBuffer->Modified) {
    CommitBuffer(f);
    RepaintNavigator(f);
  } else {
    f.CurrentImage->Mask->Assign(*EditBuffer->Mask);
  }
  f.RedrawView();
}

bool LayerCutOn() {
  auto* box = OptionsForm ? OptionsForm->findChild<QCheckBox*>("LayerCutCheck") : nullptr;
  return box && box->isChecked();
}

void StartLayerMove(TMainForm& f, plat::TPoint p) {
  MovingLayer = true;
  StartPoint = p;
  LastPoint = plat::Point(EditBuffer->FloatX, EditBuffer->FloatY);
  if (!EditBuffer->Floating) EditBuffer->FloatSelection(LayerCutOn(), f.GetRightColor());
}

// The pointer's image point during a drag: it is read from the pointer itself,
// not from the event, because auto-scrolling moves it under the canvas.
plat::TPoint PointerImagePoint(TMainForm& f, plat::TShiftState shift, plat::TPoint& canvas) {
  const plat::TPoint g = plat::Pointer().Pos();
  const QPoint c = f.ZoomBox->mapFromGlobal(QPoint(g.X, g.Y));
  canvas = plat::Point(c.x(), c.y());
  int x = canvas.X / ZoomFactor + f.HScr->value();
  int y = canvas.Y / ZoomFactor + f.VScr->value();
  f.ConstrainPoint(x, y, shift);
  SetStatus(f, 1, "X: " + std::to_string(x) + "  Y: " + std::to_string(y));
  return plat::Point(x, y);
}

// Moves the layer to the pointer; false when its offset stays.
bool FollowLayer(TMainForm& f, plat::TPoint p) {
  const plat::TPoint to = plat::Point(LastPoint.X + p.X - StartPoint.X, LastPoint.Y + p.Y - StartPoint.Y);
  if (to == plat::Point(EditBuffer->FloatX, EditBuffer->FloatY)) return false;
  EditBuffer->FloatX = to.X;
  EditBuffer->FloatY = to.Y;
  f.ViewImg->update();
  return true;
}

// The release of a rubber band hands over the mask, that of a layer move the
// whole buffer.
void EndDrag(TMainForm& f) {
  if (Drawing) f.CurrentImage->Mask->Assign(*EditBuffer->Mask);
  else CommitBuffer(f);
  SetStatus(f, 2, "");
  RepaintNavigator(f);
  f.RedrawView();
  Drawing = false;
  MovingLayer = false;
}

// The layer goes into the image as one undo step; without the step it stays.
void MergeLayer(TMainForm& f) {
  if (!EditBuffer || !EditBuffer->Floating || !f.CurrentImage) return;
  if (!f.CurrentImage->SaveUndo()) return;
  EditBuffer->DropSelection();
  CommitBuffer(f);
  RepaintNavigator(f);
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
  MergeLayer(*this);
}

void TMainForm::TextBtnDown(TAdvSpeedButton&) {
  if (TextPadForm) TextPadForm->show();
  if (EditBuffer) {
    // Lifting replaces the layer, so one left by a failed merge goes in first.
    EditBuffer->DropSelection();
    EditBuffer->FloatSelection(false, GetRightColor());
    EditBuffer->ClearSelection();
    EditBuffer->FloatX = HScr->value();
    EditBuffer->FloatY = VScr->value();
    if (TextPadForm) TextPadForm->TextPadChange();
    RedrawView();
    RepaintNavigator(*this);
  }
  InstallTool(plat::crSizeAll, &TMainForm::SelectMouseDown, &TMainForm::SelectMouseMove, &TMainForm::SelectMouseUp);
  SetGradientPage("None");
}

void TMainForm::TextBtnUp(TAdvSpeedButton&) {
  if (TextPadForm) TextPadForm->hide();
  MergeLayer(*this);
}

void TMainForm::SelectMouseDown(plat::TPaintBox&, plat::TMouseButton button, plat::TShiftState shift, int x, int y) {
  if (!EditBuffer || !CurrentImage) return;
  const plat::TPoint p = CanvasToImage(x, y);
  if (!BeginPress(shift, EditBuffer->Image->PixelColor(p.X, p.Y))) return;
  if (Drawing || MovingLayer) return;
  EditBuffer->Modified = false;
  if (button == plat::mbLeft && SelectBtn->Down()) {
    EditBuffer->DropSelection();
    if (PoorSelBtn->isChecked() && !(shift & plat::ssShift)) EditBuffer->ClearSelection();
    SelRule = SubSelBtn->isChecked() ? srUnselect : XorSelBtn->isChecked() ? srToggle : srSelect;
    Drawing = true;
    StartPoint = p;
    LastPoint = p;
  } else if (SelectionExists()) {
    StartLayerMove(*this, p);
  }
  CommitPress(*this);
}

void TMainForm::SelectMouseMove(plat::TPaintBox&, plat::TShiftState shift, int, int) {
  if (!EditBuffer || !CurrentImage) return;
  plat::TPoint canvas;
  const plat::TPoint p = PointerImagePoint(*this, shift & ~plat::ssShift, canvas);
  if (Drawing) {
    SetStatus(*this, 2,
              "W: " + PaddedNumber(std::abs(p.X - StartPoint.X) + 1) + "  H: " + std::to_string(std::abs(p.Y - StartPoint.Y) + 1));
  } else {
    SetStatus(*this, 2, "");
  }
  if (!Drawing && !MovingLayer) {
    ShowColorInfo(CurrentImage->Image->PixelColor(p.X, p.Y));
    return;
  }
  AutoScroll(canvas);
  if (Drawing) {
    if (p == LastPoint) return;
    plat::TBitmap& mask = *EditBuffer->Mask;
    const plat::TRect old = PointsToRect(StartPoint, LastPoint);
    plat::BitBlt(mask, old, *CurrentImage->Mask, old, plat::SRCCOPY);
    const plat::TRect band = PointsToRect(StartPoint, p);
    switch (SelRule) {
      case srSelect: plat::FillRect(mask, band, plat::clBlack); break;
      case srUnselect: plat::FillRect(mask, band, plat::clWhite); break;
      case srToggle: plat::BitBlt(mask, band, mask, band, plat::DSTINVERT); break;
    }
    LastPoint = p;
  } else if (!FollowLayer(*this, p)) {
    return;
  }
  RedrawView();
}

void TMainForm::SelectMouseUp(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState, int, int) {
  ReleasePointer();
  if ((Drawing || MovingLayer) && EditBuffer && CurrentImage) EndDrag(*this);
}

void TMainForm::WandMouseDown(plat::TPaintBox&, plat::TMouseButton button, plat::TShiftState shift, int x, int y) {
  if (!EditBuffer || !CurrentImage) return;
  const plat::TPoint p = CanvasToImage(x, y);
  if (!BeginPress(shift, EditBuffer->Image->PixelColor(p.X, p.Y))) return;
  if (MovingLayer) return;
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
    StartLayerMove(*this, p);
  }
  CommitPress(*this);
}

void TMainForm::WandMouseMove(plat::TPaintBox&, plat::TShiftState shift, int, int) {
  if (!EditBuffer || !CurrentImage) return;
  plat::TPoint canvas;
  const plat::TPoint p = PointerImagePoint(*this, shift, canvas);
  if (!MovingLayer) {
    ShowColorInfo(CurrentImage->Image->PixelColor(p.X, p.Y));
    return;
  }
  AutoScroll(canvas);
  if (FollowLayer(*this, p)) RedrawView();
}

void TMainForm::WandMouseUp(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState, int, int) {
  ReleasePointer();
  if (MovingLayer && EditBuffer && CurrentImage) EndDrag(*this);
}
