// The work colours, their swatches, the palette grid and the Colors menu.
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/TextPadUnit.h"
#include "documents/FrameGroups.h"
#include "documents/PaletteRemap.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Exceptions.h"
#include "platform/ui/BitmapBridge.h"

namespace {

// The colour of a grid cell's palette entry; silver beyond the palette or
// without an image.
plat::TColor CellColor(const TSelectBitmap* image, int index) {
  // GetPaletteColor signals a bad index with plat::ERangeError. Only that exception is turned into
  // silver, so any other exception still reaches the grid's caller.
  try {
    return GetPaletteColor(image, index);
  } catch (const plat::ERangeError&) {
    return plat::clSilver;
  }
}

// Mean of two channels, a half going to the even neighbour.
int MixChannel(int a, int b) {
  // Odd sums fall between two integers, and the result is the even one of the pair. Example: 2 and
  // 5 give sum 7 and half 3, so the result is 4; 3 and 6 give sum 9 and half 4, so the result is
  // 4. For channels 0 to 255 the result never exceeds 254 when rounded up, so the cast to uint8_t
  // in UpdateMixColor cannot wrap.
  const int sum = a + b, half = sum / 2;
  return (sum & 1) && (half & 1) ? half + 1 : half;
}

}  // namespace

// Every action named here must already be a child of the form, because each result is dereferenced
// without a check.
void TMainForm::BindColorHandlers() {
  SwapColors = findChild<plat::TAction*>("SwapColAct");
  GetTranspColAct = findChild<plat::TAction*>("GetTranspColAct");
  GetInvColorAct = findChild<plat::TAction*>("GetInvColorAct");
  PaletteEditorAct = findChild<plat::TAction*>("PaletteEditorAct");
  ToggleSmoothAct = findChild<plat::TAction*>("ToggleSmoothAct");
  NextColAct = findChild<plat::TAction*>("NextColAct");
  PrevColAct = findChild<plat::TAction*>("PrevColAct");

  // It is made checkable so that ToggleSmoothActExecute can store the on/off state in the action
  // itself.
  ToggleSmoothAct->setCheckable(true);
  SwapColors->OnExecute = [this](plat::TAction&) { SwapColActGo(); };
  SwapColors->setEnabled(true);
  GetTranspColAct->OnExecute = [this](plat::TAction&) { GetTranspColActExecute(); };
  GetTranspColAct->OnUpdate = [this](plat::TAction& a) { GetTranspColActUpdate(a); };
  GetInvColorAct->OnExecute = [this](plat::TAction&) { GetInvColorActExecute(); };
  GetInvColorAct->OnUpdate = [this](plat::TAction& a) { GetInvColorActUpdate(a); };
  ToggleSmoothAct->OnExecute = [this](plat::TAction&) { ToggleSmoothActExecute(); };
  ToggleSmoothAct->OnUpdate = [this](plat::TAction& a) { SmoothActUpdate(a); };
  PaletteEditorAct->OnExecute = [this](plat::TAction&) { PaletteEditorActExecute(); };
  PaletteEditorAct->setEnabled(true);
  NextColAct->OnExecute = [this](plat::TAction&) { NextColActExecute(); };
  PrevColAct->OnExecute = [this](plat::TAction&) { PrevColActExecute(); };
  // Next and previous colour start hidden. SmoothActUpdate shows them only while the smooth colour
  // form is visible.
  for (plat::TAction* a : {NextColAct, PrevColAct}) {
    a->setEnabled(true);
    a->setVisible(false);
  }

  // With default drawing off, the cells show only what ColorGridDrawCell paints.
  ColorGrid->DefaultDrawing = false;
  ColorGrid->OnDrawCell = [this](plat::TDrawGrid&, int c, int r, const QRect& rect, plat::TGridDrawState,
                                 QPainter& p) { ColorGridDrawCell(c, r, rect, p); };
  ColorGrid->OnMouseMove = [this](plat::TDrawGrid&, plat::TShiftState, int x, int y) { ColorGridMouseMove(x, y); };
  ColorGrid->OnMouseUp = [this](plat::TDrawGrid&, plat::TMouseButton b, plat::TShiftState, int x, int y) {
    ColorGridMouseUp(b, x, y);
  };
  Panel4->OnResize = [this](plat::TPanel&) { Panel4Resize(); };
  Panel4->OnMouseLeave = [this](TAdvPanel&) { PanelMouseLeave(); };
  // The zoom panel and the three colour swatches share Panel4's leave handler. Leaving any of them
  // clears both status panels and the preview.
  ZoomPanel->OnMouseLeave = Panel4->OnMouseLeave;
  // Hovering a swatch shows its colour's RGB values in the status bar.
  for (TAdvPanel* p : {LeftColPanel, RightColPanel, MColor}) {
    p->OnMouseEnter = [this](TAdvPanel& sender) { ColorPanelMouseEnter(sender); };
    p->OnMouseLeave = Panel4->OnMouseLeave;
  }
  LeftColPanel->OnClick = [this](plat::TPanel&) { LeftColPanelClick(); };
  RightColPanel->OnClick = [this](plat::TPanel&) { RightColPanelClick(); };
  MColor->OnMouseDown = [this](plat::TPanel&, plat::TMouseButton b, plat::TShiftState, int, int) {
    MColorMouseDown(b);
  };
}

// Without an image both work colours read as silver, so the swatches show silver.
plat::TColor TMainForm::GetLeftColor() { return CurrentImage ? CurrentImage->GetForeColor() : plat::clSilver; }

plat::TColor TMainForm::GetRightColor() { return CurrentImage ? CurrentImage->GetBackColor() : plat::clSilver; }

// The swatch is repainted even with no image. It then shows silver.
void TMainForm::SetLeftColor(plat::TColor c) {
  if (CurrentImage) CurrentImage->SetForeColor(c);
  // The image may have snapped it to its palette.
  LeftColPanel->SetColor(GetLeftColor());
  // The text tool writes in the left colour.
  if (CurrentImage && TextPadForm) TextPadForm->SetTextColor(GetLeftColor());
}

void TMainForm::SetRightColor(plat::TColor c) {
  if (CurrentImage) CurrentImage->SetBackColor(c);
  RightColPanel->SetColor(GetRightColor());
}

// Example: left (10,0,255) and right (20,1,0). Red 30/2 gives 15. Green has sum 1 and half 0,
// which is even, so 0. Blue has sum 255 and half 127, which is odd, so 128. The mix swatch shows
// (15,0,128).
void TMainForm::UpdateMixColor() {
  const plat::TColor l = GetLeftColor(), r = GetRightColor();
  MColor->SetColor(plat::RGB(uint8_t(MixChannel(plat::GetRValue(l), plat::GetRValue(r))),
                             uint8_t(MixChannel(plat::GetGValue(l), plat::GetGValue(r))),
                             uint8_t(MixChannel(plat::GetBValue(l), plat::GetBValue(r)))));
}

void TMainForm::ShowColorInfo(plat::TColor c) {
  PreviewCol->SetColor(c);
  const int r = plat::GetRValue(c), g = plat::GetGValue(c), b = plat::GetBValue(c);
  char text[40];
  // Example: (255,8,0) gives "RGB: 255,  8,  0 <#FF0800>". That is 26 characters, well within the
  // 40-byte buffer.
  std::snprintf(text, sizeof text, "RGB: %3d,%3d,%3d <#%02X%02X%02X>", r, g, b, r, g, b);
  StatPanels[0]->setText(text);
}

void TMainForm::PanelMouseLeave() {
  StatPanels[0]->clear();
  StatPanels[1]->clear();
  PreviewCol->SetColor(plat::clSilver);
}

void TMainForm::ColorPanelMouseEnter(TAdvPanel& sender) { ShowColorInfo(sender.Color()); }

void TMainForm::ColorGridDrawCell(int col, int row, const QRect& rect, QPainter& painter) {
  // Cells are numbered row by row. With 16 columns, column 3 of row 2 is palette index 35.
  const plat::TColor fill = CellColor(CurrentImage, ColorGrid->ColCount() * row + col);
  // One pixel wider and higher than the cell, so that neighbours share their
  // grey lines; the last column and row keep their own closing line.
  QRect r = rect;
  if (col < ColorGrid->ColCount() - 1) r.adjust(0, 0, 1, 0);
  if (row < ColorGrid->RowCount() - 1) r.adjust(0, 0, 0, 1);
  painter.fillRect(r, plat::ToQColor(fill));
  painter.setPen(QColor(96, 96, 96));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel past the rectangle's right and bottom edges. Shrinking by one
  // puts the outline on r's last column and row, which for inner cells is the neighbour's first
  // pixel.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
}

void TMainForm::ColorGridMouseMove(int x, int y) {
  int c, r;
  // Outside any cell nothing changes, so the status keeps the last colour shown.
  if (!ColorGrid->MouseToCell(x, y, c, r)) return;
  try {
    // A cell beyond the palette clears the status rather than showing silver.
    ShowColorInfo(GetPaletteColor(CurrentImage, ColorGrid->ColCount() * r + c));
  } catch (const plat::ERangeError&) {
    PanelMouseLeave();
  }
}

void TMainForm::ColorGridMouseUp(plat::TMouseButton button, int x, int y) {
  int c, r;
  if (!ColorGrid->MouseToCell(x, y, c, r)) return;
  // Unlike hovering, clicking a cell beyond the palette picks silver through CellColor.
  const plat::TColor color = CellColor(CurrentImage, ColorGrid->ColCount() * r + c);
  if (button == plat::mbLeft) SetLeftColor(color);
  else if (button == plat::mbRight) SetRightColor(color);
  // The mix is recomputed after any button, including ones that changed neither colour.
  UpdateMixColor();
  if (SmoothColorForm) SmoothColorForm->CurentStepEditChange();
}

// Cells are at most 20 pixels. Example: a viewport 250 wide with 16 columns gives w = 15 with
// remainder 10. The first 10 columns get 16 pixels: 10·16 + 6·15 = 250. When the viewport allows
// more than 20, the cells stay at 20 and leave the rest empty.
void TMainForm::Panel4Resize() {
  const int cols = ColorGrid->ColCount(), rows = ColorGrid->RowCount();
  const int width = ColorGrid->viewport()->width(), height = ColorGrid->viewport()->height();
  const int h = std::min(height / rows, 20), w = std::min(width / cols, 20);
  ColorGrid->SetDefaultRowHeight(h);
  ColorGrid->SetDefaultColWidth(w);
  // Below the limit the leftover pixels go one each to the first cells, so
  // that the cells fill the grid exactly.
  if (w < 20)
    for (int i = 0; i < width % cols; ++i) ColorGrid->SetColWidth(i, w + 1);
  // Rows use the same rule as columns: each leftover pixel of height goes to one of the first
  // rows.
  if (h < 20)
    for (int i = 0; i < height % rows; ++i) ColorGrid->SetRowHeight(i, h + 1);
}

// Any button other than left, the middle one included, sets the right colour. The mix swatch's own
// colour is copied to one side, and the mix is then recomputed from the new pair.
void TMainForm::MColorMouseDown(plat::TMouseButton button) {
  if (button == plat::mbLeft) SetLeftColor(MColor->Color());
  else SetRightColor(MColor->Color());
  UpdateMixColor();
}

// The left colour is read before SetLeftColor overwrites it. The mix depends only on the sum of
// each channel pair, so swapping leaves it unchanged and it is not recomputed.
void TMainForm::SwapColActGo() {
  const plat::TColor left = GetLeftColor();
  SetLeftColor(GetRightColor());
  SetRightColor(left);
  if (SmoothColorForm) SmoothColorForm->CurentStepEditChange();
}

void TMainForm::PickWorkColor(bool left) {
  if (!CurrentImage) return;
  const plat::TColor c = ChoosePaletteColor(CurrentImage->GetPalette(), left ? GetLeftColor() : GetRightColor(),
                                            CurrentImage->GetBitsPerPixel() > 8);
  // NoChosenColor marks a cancelled choice, which leaves both work colours as they were.
  if (c == NoChosenColor) return;
  if (left) SetLeftColor(c);
  else SetRightColor(c);
  UpdateMixColor();
}

void TMainForm::LeftColPanelClick() { PickWorkColor(true); }

void TMainForm::RightColPanelClick() { PickWorkColor(false); }

void TMainForm::GetTranspColActExecute() {
  if (!CurrentImage) return;
  // The image's transparent colour becomes the right (back) colour. The update handler enables
  // this only for images with transparency.
  SetRightColor(CurrentImage->GetTransparentColor());
  UpdateMixColor();
}

void TMainForm::GetTranspColActUpdate(plat::TAction& action) {
  action.setEnabled(CurrentImage && CurrentImage->GetTransparent());
}

void TMainForm::GetInvColorActExecute() {
  // Only icon frames carry an inverse colour. It goes into the left colour, and other image kinds
  // do nothing.
  auto* frame = dynamic_cast<TIconFrame*>(CurrentImage);
  if (!frame) return;
  SetLeftColor(frame->GetInvColor());
  UpdateMixColor();
}

void TMainForm::GetInvColorActUpdate(plat::TAction& action) {
  action.setEnabled(dynamic_cast<TIconFrame*>(CurrentImage) != nullptr);
}

void TMainForm::ToggleSmoothActExecute() {
  // The check state is flipped before the form is tested, so the action toggles even when there is
  // no smooth colour form.
  const bool on = !ToggleSmoothAct->isChecked();
  ToggleSmoothAct->setChecked(on);
  if (!SmoothColorForm) return;
  SmoothColorForm->setVisible(on);
  if (on) SmoothColorForm->CurentStepEditChange();
}

void TMainForm::NextColActExecute() {
  if (SmoothColorForm) SmoothColorForm->IncColorAct->Execute();
}

void TMainForm::PrevColActExecute() {
  if (SmoothColorForm) SmoothColorForm->DecColorAct->Execute();
}

// This update handler also controls whether next and previous colour are visible, keeping their
// shortcuts active only while the smooth colour form is shown.
void TMainForm::SmoothActUpdate(plat::TAction& action) {
  action.setEnabled(CurrentImage != nullptr);
  const bool shown = SmoothColorForm && SmoothColorForm->isVisible();
  NextColAct->setVisible(shown);
  PrevColAct->setVisible(shown);
}

void TMainForm::PaletteEditorActExecute() {
  // Without an image the editor starts from a new palette with ImageBits 0. Accepting it then
  // changes nothing, because of the return below.
  TfrmPaletteEditor editor(this);
  if (CurrentImage) {
    editor.SetPalette(CurrentImage->GetPalette());
    editor.ImageBits = CurrentImage->GetBitsPerPixel();
  } else {
    editor.NewPaletteAct->Execute();
    editor.ImageBits = 0;
  }
  if (editor.exec() != QDialog::Accepted || !CurrentImage) return;
  const TWorkPalette& palette = *editor.Palette;
  auto* frame = dynamic_cast<TUniformFrame*>(CurrentImage);
  // The frame uses its group's shared palette rather than its own.
  if (frame && !frame->LocalPalette && frame->Group) {
    // The shared palette changes every frame that uses it: one step for the
    // whole group, or undoing one frame would leave the others remapped to
    // the palette it takes back.
    frame->Group->SaveGroupUndo(true);
    for (int i = 0; i < frame->Group->Count(); ++i)
      if (auto* f = dynamic_cast<TUniformFrame*>(frame->Group->GetFrame(i)); f && !f->LocalPalette) {
        // Frames of the group that have a local palette keep it and are not marked modified.
        ApplyPalette(*f, palette, 0);
        f->Modified = true;
      }
  } else {
    // A single document goes through EditDocument, which takes one undo step and sets Modified
    // only if the palette change altered it.
    EditDocument([&palette](TWorkImage& doc) {
      ApplyPalette(doc, palette, 0);
      return true;
    });
  }
  // Re-setting the work colours lets the image snap them to the new palette. Re-selecting the node
  // rebuilds the grid's size for the new palette count and reloads the edit buffer.
  SetLeftColor(GetLeftColor());
  SetRightColor(GetRightColor());
  UpdateMixColor();
  NavigatorPicTreeChange(Navigator->Selected());
}
