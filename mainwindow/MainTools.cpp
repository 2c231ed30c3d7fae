// The drawing tool framework: installing a tool on the canvas, the press,
// move and release shared by the pixel tools, the Shift constraint, scrolling
// while a drag leaves the canvas, and the Ctrl colour-pick cursor.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

#include "dialogs/SmoothColorUnit.h"
#include "documents/FrameGroups.h"
#include "documents/PaletteRemap.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/ToolState.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Pointer.h"

namespace {

// Cursor shown on the canvas while Ctrl is held; FormKeyUp puts the saved cursor back only if the
// canvas still shows this one.
constexpr plat::TCursor PickCursor = 4;

// Maps only the three keyboard modifiers; the result carries no mouse-button flags, and other
// modifiers such as Meta are dropped.
plat::TShiftState KeyShiftState(Qt::KeyboardModifiers m) {
  plat::TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= plat::ssShift;
  if (m & Qt::AltModifier) s |= plat::ssAlt;
  if (m & Qt::ControlModifier) s |= plat::ssCtrl;
  return s;
}

// Hands the keys of the main window's widgets to FormKeyDown and FormKeyUp
// before the widgets see them.
class TKeyPreview : public QObject {
public:
  // Parented to the form, so the filter is deleted with it.
  explicit TKeyPreview(TMainForm* form) : QObject(form), FForm(form) {}

  // Installed on the application (see BindTools), so it sees every key event of every object
  // before that object does.
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    if (!receiver->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(receiver);
    // Keys aimed at other top-level windows, such as dialogs, pass through untouched.
    if (w->window() != FForm) return false;
    // A key not taken travels up to the parents: handle it once, where it arrives first.
    QWidget* first = QApplication::focusWidget();
    // With a focus widget, only its own event is handled; with none, only the event at the form
    // itself. A key the focus widget ignores and passes to its parent arrives with w != first and
    // is skipped.
    if (first ? w != first : w != FForm) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    int key = k->key();
    const plat::TShiftState shift = KeyShiftState(k->modifiers());
    // key is passed by reference, so a handler can set it to 0.
    plat::RunGuarded([&] {
      if (e->type() == QEvent::KeyPress) FForm->FormKeyDown(key, shift);
      else FForm->FormKeyUp(key, shift);
    });
    // Swallows the event only when a handler zeroed key; otherwise the widget still receives it.
    return key == 0;
  }

private:
  TMainForm* FForm;
};

}  // namespace

// False when the gradient dialog has not been created as well as when it is hidden.
bool GradientVisible() { return SmoothColorForm && SmoothColorForm->isVisible(); }

// True only while the gradient dialog is shown and the named page is the active one.
bool GradientPage(const char* page) {
  return GradientVisible() && SmoothColorForm->Notebook1->ActivePage() == page;
}

// Switches the page even while the dialog is hidden; does nothing if the dialog does not exist.
void SetGradientPage(const char* page) {
  if (SmoothColorForm) SmoothColorForm->Notebook1->SetActivePage(page);
}

// Pads to at least five characters so the Y field keeps its place: 42 becomes "42" plus three
// spaces, and 123456 is left as it is.
std::string PaddedNumber(int value) {
  std::string s = std::to_string(value);
  if (s.size() < 5) s.append(5 - s.size(), ' ');
  return s;
}

// Each call installs another key filter, so keys would then reach FormKeyDown and FormKeyUp once
// per call.
void TMainForm::BindTools() {
  struct TBinding {
    TAdvSpeedButton* Button;
    void (TMainForm::*Down)(TAdvSpeedButton&);
    void (TMainForm::*Up)(TAdvSpeedButton&);
  };
  // Only the four closed-shape buttons get an up handler, and they all share RectBtnUp to hide the
  // shape style bar; a null Up leaves OnUp unset.
  const TBinding buttons[] = {
      {PencilBtn, &TMainForm::PencilBtnDown, nullptr},
      {FillBtn, &TMainForm::FillBtnDown, nullptr},
      {LineBtn, &TMainForm::LineBtnDown, nullptr},
      {RectBtn, &TMainForm::RectBtnDown, &TMainForm::RectBtnUp},
      {EllipseBtn, &TMainForm::EllipseBtnDown, &TMainForm::RectBtnUp},
      {CenterRectBtn, &TMainForm::CenterRectBtnDown, &TMainForm::RectBtnUp},
      {CenterEllipseBtn, &TMainForm::CenterEllipseBtnDown, &TMainForm::RectBtnUp},
      {SetTransparentBtn, &TMainForm::SetTransparentBtnDown, nullptr},
  };
  for (const TBinding& b : buttons) {
    // The member pointer is captured by value, so the lambda does not depend on the temporary
    // table.
    b.Button->OnDown = [this, f = b.Down](TAdvSpeedButton& s) { (this->*f)(s); };
    if (b.Up) b.Button->OnUp = [this, f = b.Up](TAdvSpeedButton& s) { (this->*f)(s); };
  }

  const std::pair<const char*, void (TMainForm::*)()> items[] = {
      {"Select1", &TMainForm::Select1Click},
      {"Magicwand1", &TMainForm::Magicwand1Click},
      {"Pencil1", &TMainForm::Pencil1Click},
      {"Fill1", &TMainForm::Fill1Click},
      {"Line1", &TMainForm::Line1Click},
      {"Rectangle1", &TMainForm::Rectangle1Click},
      {"Ellipse1", &TMainForm::Ellipse1Click},
      {"CenterRectAct1", &TMainForm::CenterRectAct1Click},
      {"Centerellipse1", &TMainForm::Centerellipse1Click},
      {"Text1", &TMainForm::Text1Click},
      {"Settransparentcolor1", &TMainForm::Settransparentcolor1Click},
  };
  for (const auto& [name, handler] : items) {
    // Actions are looked up by object name; each name here must match a child action of the form.
    auto* a = findChild<plat::TAction*>(name);
    a->OnExecute = [this, h = handler](plat::TAction&) { (this->*h)(); };
    a->setEnabled(true);
  }

  qApp->installEventFilter(new TKeyPreview(this));
}

// ---- installing a tool ----

void TMainForm::InstallTool(plat::TCursor cursor, TCanvasButton down, TCanvasMove move, TCanvasButton up) {
  // All three canvas handlers are replaced together, so nothing of the previous tool's mouse
  // handling remains.
  ZoomBox->SetCursor(cursor);
  ZoomBox->OnMouseDown = [this, down](plat::TPaintBox& s, plat::TMouseButton b, plat::TShiftState sh, int x, int y) {
    (this->*down)(s, b, sh, x, y);
  };
  ZoomBox->OnMouseMove = [this, move](plat::TPaintBox& s, plat::TShiftState sh, int x, int y) {
    (this->*move)(s, sh, x, y);
  };
  ZoomBox->OnMouseUp = [this, up](plat::TPaintBox& s, plat::TMouseButton b, plat::TShiftState sh, int x, int y) {
    (this->*up)(s, b, sh, x, y);
  };
}

void TMainForm::PencilBtnDown(TAdvSpeedButton&) {
  // The pencil's step is the only one CommonMouseMove does not undo before drawing, so its pixels
  // accumulate along the drag.
  InstallTool(2, &TMainForm::PencilMouseDown, &TMainForm::CommonMouseMove, &TMainForm::CommonMouseUp);
  Drag.DrawStep = &TMainForm::PencilStep;
  SetGradientPage("Pixel");
}

void TMainForm::FillBtnDown(TAdvSpeedButton&) {
  // No draw step: during a drag, moves only update the status bar and LastPoint.
  InstallTool(5, &TMainForm::FillMouseDown, &TMainForm::CommonMouseMove, &TMainForm::CommonMouseUp);
  Drag.DrawStep = nullptr;
  SetGradientPage("Pixel");
}

void TMainForm::LineBtnDown(TAdvSpeedButton&) {
  InstallTool(3, &TMainForm::LineMouseDown, &TMainForm::CommonMouseMove, &TMainForm::CommonMouseUp);
  Drag.DrawStep = &TMainForm::LineStep;
  SetGradientPage("Pixel");
}

// Kinds 2 and 3 are the centred shapes; CommonMouseMove tests ClosedShapeKind >= 2 to find the
// area to restore.
void TMainForm::InstallClosedShape(uint8_t kind) {
  InstallTool(3, &TMainForm::ClosedMouseDown, &TMainForm::CommonMouseMove, &TMainForm::CommonMouseUp);
  Drag.DrawStep = &TMainForm::ClosedShapeStep;
  SetGradientPage("Closed");
  Drag.ClosedShapeKind = kind;
  // The style bar stays visible until the button is raised and RectBtnUp hides it.
  ClosedStyleBar->show();
}

void TMainForm::RectBtnDown(TAdvSpeedButton&) { InstallClosedShape(0); }
void TMainForm::EllipseBtnDown(TAdvSpeedButton&) { InstallClosedShape(1); }
void TMainForm::CenterRectBtnDown(TAdvSpeedButton&) { InstallClosedShape(2); }
void TMainForm::CenterEllipseBtnDown(TAdvSpeedButton&) { InstallClosedShape(3); }
void TMainForm::RectBtnUp(TAdvSpeedButton&) { ClosedStyleBar->hide(); }

void TMainForm::SetTransparentBtnDown(TAdvSpeedButton&) {
  // "None" selects the gradient page that gives no gradient stroke, so GradientPage("Pixel") and
  // GradientPage("Closed") are both false at release.
  InstallTool(7, &TMainForm::SetTranspMouseDown, &TMainForm::CommonMouseMove, &TMainForm::CommonMouseUp);
  Drag.DrawStep = nullptr;
  SetGradientPage("None");
}

// Each menu item presses its button, so the button's OnDown installs the tool and no second
// install path exists.
void TMainForm::Select1Click() { SelectBtn->SetDown(true); }
void TMainForm::Magicwand1Click() { WandBtn->SetDown(true); }
void TMainForm::Pencil1Click() { PencilBtn->SetDown(true); }
void TMainForm::Fill1Click() { FillBtn->SetDown(true); }
void TMainForm::Line1Click() { LineBtn->SetDown(true); }
void TMainForm::Rectangle1Click() { RectBtn->SetDown(true); }
void TMainForm::Ellipse1Click() { EllipseBtn->SetDown(true); }
void TMainForm::CenterRectAct1Click() { CenterRectBtn->SetDown(true); }
void TMainForm::Centerellipse1Click() { CenterEllipseBtn->SetDown(true); }
// A down button of the group stays down: these only ever select their tool.
void TMainForm::Text1Click() { TextBtn->SetDown(!TextBtn->Down()); }
// Unlike the items above, this one and Text1Click toggle the button.
void TMainForm::Settransparentcolor1Click() { SetTransparentBtn->SetDown(!SetTransparentBtn->Down()); }

// ---- the stroke ----

plat::TPoint TMainForm::CanvasToImage(int x, int y) const {
  // The canvas ends with a grid line past the last pixel.
  return plat::Point(std::clamp((x >> ZoomShift) + HScr->value(), 0, EditBuffer->Width - 1),
                     std::clamp((y >> ZoomShift) + VScr->value(), 0, EditBuffer->Height - 1));
}

// Renders the whole zoomed view, schedules a canvas repaint and repaints the 1:1 preview.
void TMainForm::RedrawView() {
  RenderView(true);
  ZoomBoxPaint();
  ViewImg->update();
}

// The panel with the canvas and its bars, and one pixel past each edge of the
// canvas: the canvas can reach or pass the panel's edges (its closing grid
// line lies outside when the panel's width is a multiple of the zoom), and
// the view only scrolls while the pointer is beyond the canvas.
void TMainForm::ConfinePointer() {
  // Both rectangles are taken in global coordinates, because Confine works in screen coordinates.
  const QRect panel(BackZoomPanel->mapToGlobal(QPoint(0, 0)), BackZoomPanel->size());
  const QRect canvas = QRect(ZoomBox->mapToGlobal(QPoint(0, 0)), ZoomBox->size()).adjusted(-1, -1, 1, 1);
  const QRect r = panel.united(canvas);
  // Right and bottom are left plus width and top plus height, i.e. the edges just past the
  // rectangle.
  plat::Pointer().Confine(plat::Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
}

// The capture ends by itself with the last button.
void TMainForm::ReleasePointer() { plat::Pointer().Release(); }

// Ctrl turns a press into a colour pick: left sets the left colour, right the right colour, and
// any other button only refreshes the mix colour. Returning false tells callers not to start a
// stroke.
bool TMainForm::BeginPress(plat::TShiftState shift, plat::TColor pixel) {
  if (shift & plat::ssCtrl) {
    if (shift & plat::ssLeft) SetLeftColor(pixel);
    else if (shift & plat::ssRight) SetRightColor(pixel);
    UpdateMixColor();
    return false;
  }
  // Only a real stroke confines the pointer; CommonMouseUp releases it.
  ConfinePointer();
  PanelMouseLeave();
  return true;
}

// With the gradient dialog shown, left draws in its NextColor with the right colour second, and
// right does the reverse. Otherwise left gives left/right, right gives right/left, and any other
// button draws MColor with the right colour second.
bool TMainForm::BeginStroke(plat::TShiftState shift, plat::TColor pixel) {
  if (!BeginPress(shift, pixel)) return false;
  if (GradientVisible()) {
    const plat::TColor next = SmoothColorForm->NextColor->Color();
    Drag.DrawColor = shift & plat::ssLeft ? next : GetRightColor();
    Drag.SecondColor = shift & plat::ssLeft ? GetRightColor() : next;
  } else if (shift & plat::ssLeft) {
    Drag.DrawColor = GetLeftColor();
    Drag.SecondColor = GetRightColor();
  } else if (shift & plat::ssRight) {
    Drag.DrawColor = GetRightColor();
    Drag.SecondColor = GetLeftColor();
  } else {
    Drag.DrawColor = MColor->Color();
    Drag.SecondColor = GetRightColor();
  }
  return true;
}

// Clamps into the image first, then with Shift snaps relative to StartPoint. For a start of (0,0):
// (10,8) gives q=1, a diagonal to (10,10); (10,3) gives q=3 and k=2, so (10,5); (10,2) gives q=5,
// so a horizontal line to (10,0).
void TMainForm::ConstrainPoint(int& x, int& y, plat::TShiftState shift) {
  if (x < 0) x = 0;
  if (x >= EditBuffer->Width) x = EditBuffer->Width - 1;
  if (y < 0) y = 0;
  if (y >= EditBuffer->Height) y = EditBuffer->Height - 1;
  if (!(shift & plat::ssShift)) return;
  const int dx = x - Drag.StartPoint.X, dy = y - Drag.StartPoint.Y;
  // Already straight, and this also keeps the divisions below from dividing by zero.
  if (dx == 0 || dy == 0) return;
  const int ax = std::abs(dx), ay = std::abs(dy);
  // Steep enough becomes straight; otherwise a diagonal or a 2:1 slope.
  auto divisor = [](int q) { return q == 1 ? 1 : q <= 3 ? 2 : 5; };
  if (ax < ay) {
    const int k = divisor(ay / ax);
    x = k == 5 ? Drag.StartPoint.X : Drag.StartPoint.X + Sign(dx) * ay / k;
  } else {
    const int k = divisor(ax / ay);
    y = k == 5 ? Drag.StartPoint.Y : Drag.StartPoint.Y + Sign(dy) * ax / k;
  }
}

// p is in canvas pixels. RepaintOnScroll is off while the bars move, so ScrollerChange does not
// render at each bar change.
void TMainForm::AutoScroll(plat::TPoint& p) {
  RepaintOnScroll = false;
  bool moved = false;
  auto scroll = [&moved](int& v, int extent, QScrollBar* bar) {
    // A coordinate inside the canvas, or one whose bar is hidden, does not scroll.
    if ((v < extent && v >= 0) || bar->isHidden()) return;
    // Scrolls by how far the pointer is beyond a line a quarter of the canvas in, in image pixels.
    // At width 400 and zoom 4, v = -20 gives edge 100 and (-20-100)/4 = -30, a scroll 30 pixels
    // left; v then becomes -20 + 120 = 100.
    const int edge = v < 0 ? extent / 4 : extent - extent / 4;
    const int old = bar->value();
    bar->setValue(old + (v - edge) / ZoomFactor);
    const int d = bar->value() - old;
    // The bar was already at its end, so the pointer stays where it is.
    if (d == 0) return;
    // Uses the change the bar actually made after clamping to its range, not the requested one.
    v -= d << ZoomShift;
    moved = true;
  };
  scroll(p.X, ZoomBox->width(), HScr);
  scroll(p.Y, ZoomBox->height(), VScr);
  RepaintOnScroll = true;
  if (moved) {
    // The pointer stays over the pixel it was on.
    const QPoint g = ZoomBox->mapToGlobal(QPoint(p.X, p.Y));
    plat::Pointer().SetPos(plat::Point(g.x(), g.y()));
  }
}

// Reads the live pointer position instead of the event's x and y. Dividing a negative canvas
// coordinate truncates toward zero, and ConstrainPoint then clamps the result.
void TMainForm::CommonMouseMove(plat::TPaintBox&, plat::TShiftState shift, int, int) {
  if (!EditBuffer || !CurrentImage) return;
  const plat::TPoint g = plat::Pointer().Pos();
  const QPoint c = ZoomBox->mapFromGlobal(QPoint(g.X, g.Y));
  int x = c.x() / ZoomFactor + HScr->value();
  int y = c.y() / ZoomFactor + VScr->value();
  ConstrainPoint(x, y, shift);
  StatPanels[1]->setText(QString::fromStdString("X: " + PaddedNumber(x) + "  Y: " + std::to_string(y)));
  // When not dragging, the colour shown is that of the clamped pixel, so it always lies inside the
  // image.
  if (!Drag.Drawing) {
    ShowColorInfo(EditBuffer->Image->PixelColor(x, y));
    return;
  }
  plat::TPoint cp = plat::Point(c.x(), c.y());
  // x and y were computed before this scroll; the next move picks up the new offset. cp is a copy,
  // used only to place the pointer.
  AutoScroll(cp);
  // The same image pixel as last time needs no redraw.
  if (plat::Point(x, y) == Drag.LastPoint) return;
  if (Drag.DrawStep) {
    if (Drag.DrawStep != &TMainForm::PencilStep) {
      // Take back the previous rubber step; the document is untouched until the release.
      const bool centred = Drag.DrawStep == &TMainForm::ClosedShapeStep && Drag.ClosedShapeKind >= 2;
      const plat::TPoint from =
          centred ? plat::Point(2 * Drag.StartPoint.X - Drag.LastPoint.X, 2 * Drag.StartPoint.Y - Drag.LastPoint.Y) : Drag.StartPoint;
      const plat::TRect r = PointsToRect(from, Drag.LastPoint);
      // Copies the untouched document pixels back over the buffer area the last rubber step drew
      // on.
      plat::BitBlt(*EditBuffer->Image, r, *CurrentImage->Image, r, plat::SRCCOPY);
    }
    std::string text;
    (this->*Drag.DrawStep)(EditBuffer->Image->Canvas(), x, y, text);
    StatPanels[2]->setText(QString::fromStdString(text));
    RedrawView();
  }
  // Updated even without a draw step, so the fill and set-transparent tools also skip repeated
  // pixels.
  Drag.LastPoint = plat::Point(x, y);
}

// Releases the pointer first, even for a press that began no stroke.
void TMainForm::CommonMouseUp(plat::TPaintBox&, plat::TMouseButton, plat::TShiftState, int, int) {
  ReleasePointer();
  if (!Drag.Drawing) return;
  // Read before anything changes, because the remap and the redraw below both depend on it.
  const bool closedGradient = GradientPage("Closed");
  if (CurrentImage && EditBuffer) {
    // Auto-increment moves to the next gradient step until the last one: with 5 steps the current
    // step runs 0 to 4 and stops there.
    if (GradientPage("Pixel") && SmoothColorForm->AIncCheck->isChecked() &&
        SmoothColorForm->CurentStepEdit->value() < SmoothColorForm->StepCountEdit->value() - 1)
      SmoothColorForm->CurentStepEdit->setValue(SmoothColorForm->CurentStepEdit->value() + 1);
    // Gradient shapes bring colours the palette does not have.
    if (closedGradient && EditBuffer->GetBitsPerPixel() <= 8) {
      plat::TColor transparent = EditBuffer->GetTransparentColor();
      RemapToPalette(*EditBuffer->Image, *EditBuffer->GetPalette(), 0, EditBuffer->GetTransparent(),
                     dynamic_cast<TIconFrame*>(CurrentImage) != nullptr, transparent);
    }
    // The set-transparent tool took its undo step at the press. A stroke
    // that left every pixel as it was takes none and marks nothing.
    std::unique_ptr<TSelectBitmap> before = SetTransparentBtn->Down() ? nullptr : CurrentImage->UndoState();
    // SameState compares the document after Assign with the snapshot taken before it.
    const bool wasModified = CurrentImage->Modified;
    CurrentImage->Assign(*EditBuffer);
    if (before && CurrentImage->SameState(*before)) CurrentImage->Modified = wasModified;
    else CurrentImage->PushUndoState(std::move(before));
    // The remap changed the buffer after the last move drew the view, so the view is drawn again.
    if (closedGradient) RedrawView();
  }
  StatPanels[2]->clear();
  Navigator->PicTree->viewport()->update();
  // Cleared last, so the steps above still see the stroke as in progress.
  Drag.Drawing = false;
}

// ---- the colour-pick cursor ----

void TMainForm::FormKeyDown(int& key, plat::TShiftState) {
  // Ctrl auto-repeat would otherwise save PickCursor itself; 9999 in SavedCursor means no cursor
  // is saved.
  if (!CurrentImage || key != Qt::Key_Control || Drag.SavedCursor != 9999) return;
  Drag.SavedCursor = int16_t(ZoomBox->Cursor());
  // Qt shows a new cursor at once: no need to move the pointer for it.
  ZoomBox->SetCursor(PickCursor);
}

void TMainForm::FormKeyUp(int& key, plat::TShiftState) {
  if (key != Qt::Key_Control) return;
  // If a tool was installed while Ctrl was held, the canvas no longer shows PickCursor and keeps
  // the new tool's cursor.
  if (Drag.SavedCursor != 9999 && ZoomBox->Cursor() == PickCursor) ZoomBox->SetCursor(Drag.SavedCursor);
  // Reset on every Ctrl release, so the next Ctrl press can save a cursor again.
  Drag.SavedCursor = 9999;
}
