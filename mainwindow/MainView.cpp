// The zoomed view: zoom, layout of canvas and scroll bars, rendering of the
// edit buffer into ViewBitmap, the marching-ants outline and the 1:1 preview.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/OptionsUnit.h"
#include "documents/GraphUtils.h"
#include "documents/PixelRows.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/ToolState.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/BitmapBridge.h"

using plat::TBitmap;
using plat::TRect;

namespace {

constexpr int ScrollLargeStep = 16;

// Counts layouts: showing or hiding a bar can resize the panel at once, and
// the layout run from that resize is the one that counts.
int ZoomLayouts = 0;

// Images of "View/Hide Selection": shown, and the two blink phases.
constexpr int SelectShownImage = 13, SelectLastImage = 15;

// Runs a handler whenever the watched widget changes size.
class TResizeHook : public QObject {
public:
  TResizeHook(QObject* watched, std::function<void()> handler)
      : QObject(watched), FHandler(std::move(handler)) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) plat::RunGuarded(FHandler);
    return false;
  }

private:
  std::function<void()> FHandler;
};

// The wheel over the watched widget (or a child that leaves it the wheel)
// scrolls the view as the platform's scroll bars do: the system's lines per
// notch, sideways with Shift.
class TWheelScroll : public QObject {
public:
  TWheelScroll(QObject* watched, QScrollBar* across, QScrollBar* down)
      : QObject(watched), FAcross(across), FDown(down) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Wheel) return false;
    auto* w = static_cast<QWheelEvent*>(e);
    const QPoint d = w->angleDelta();
    const bool sideways = w->modifiers() & Qt::ShiftModifier;
    Scroll(FAcross, sideways ? d.y() + d.x() : d.x());
    Scroll(FDown, sideways ? 0 : d.y());
    return true;
  }

private:
  static void Scroll(QScrollBar* bar, int delta) {
    if (delta == 0 || bar->isHidden()) return;
    int steps = delta * QApplication::wheelScrollLines() / 120;
    if (steps == 0) steps = delta > 0 ? 1 : -1;
    bar->setValue(bar->value() - steps * bar->singleStep());
  }

  QScrollBar *FAcross, *FDown;
};

// size image pixels in a client of that many screen pixels, page of them
// visible; the position never passes maxPos, so the view stays inside the image.
void LayOutBar(QScrollBar* bar, int size, int client, int page, int maxPos) {
  if ((int64_t(size) << ZoomShift) < client) {
    // Nothing to scroll, not even by code.
    bar->setRange(0, 0);
    bar->hide();
    return;
  }
  bar->setRange(0, std::max(0, maxPos));
  bar->setPageStep(std::max(1, std::min(size - 1, page)));
  bar->show();
}

// A trough click moves by the large step, not by a page.
void UseLargeStep(QScrollBar* bar) {
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar](int action) {
    if (action == QAbstractSlider::SliderPageStepAdd)
      bar->setSliderPosition(std::min(bar->maximum(), bar->value() + ScrollLargeStep));
    else if (action == QAbstractSlider::SliderPageStepSub)
      bar->setSliderPosition(std::max(bar->minimum(), bar->value() - ScrollLargeStep));
  });
}

// The part of the unmoved selection that shows in visible (image pixels) once
// moved by the floating offset, and where it lands in the view.
void FloatingRects(const TSelectBitmap& b, const TRect& visible, TRect& source, TRect& dest) {
  source = plat::IntersectRect(plat::Rect(visible.Left - b.FloatX, visible.Top - b.FloatY,
                                          visible.Right - b.FloatX, visible.Bottom - b.FloatY),
                               plat::Rect(0, 0, b.Width, b.Height));
  const int dx = b.FloatX - visible.Left, dy = b.FloatY - visible.Top;
  dest = plat::Rect((source.Left + dx) << ZoomShift, (source.Top + dy) << ZoomShift,
                    (source.Right + dx) << ZoomShift, (source.Bottom + dy) << ZoomShift);
}

// The floating pixels replace the target exactly where the mask is selected:
// white there first, then the layer (white where unselected) anded in.
void CompositeFloating(TBitmap& target, const TRect& dest, const TSelectBitmap& b, const TRect& source) {
  if (source.IsEmpty()) return;
  plat::BitBlt(target, dest, *b.Mask, source, plat::MERGEPAINT);
  plat::BitBlt(target, dest, *b.Floating, source, plat::SRCAND);
}

QImage ViewImage(const TBitmap& bitmap) {
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
}

}  // namespace

bool DrawSelectionOutline(TSelectBitmap& buffer, TBitmap& view, const TRect& visible,
                          plat::TColor onColour, plat::TColor offColour) {
  if (!buffer.Mask) return false;
  const TBitmap& mask = *buffer.Mask;
  const uint32_t on = SwapRedBlue(onColour), off = SwapRedBlue(offColour);
  // Only a lifted selection has moved away from its mask.
  const int fx = buffer.Floating ? buffer.FloatX : 0, fy = buffer.Floating ? buffer.FloatY : 0;
  const int mw = mask.Width(), mh = mask.Height();
  const TRect s = plat::IntersectRect(
      plat::Rect(visible.Left - fx, visible.Top - fy, visible.Right - fx, visible.Bottom - fy),
      plat::Rect(0, 0, mw, mh));
  if (s.IsEmpty()) return false;

  const int z = ZoomFactor, sh = ZoomShift;
  const bool bits = mask.PixelFormat() == plat::pf1bit;
  const bool draw = ShowSelection;
  auto selected = [&mask](const uint8_t* row, int x, int y) { return row && MaskSelected(mask, row, x, y); };
  auto hline = [&](int x, int y) {
    if (draw) DrawPatternHLine(view, x, z, y, off, on, AntsPattern);
  };
  auto vline = [&](int x, int y) {
    if (draw) DrawPatternVLine(view, x, y, z, off, on, AntsPattern);
  };

  bool any = false;
  const uint8_t* above = s.Top >= 1 ? mask.ScanLine(s.Top - 1) : nullptr;
  if (bits) {
    // 64 pixels at a time: their selected bits, pixel 0 highest; the
    // boundaries are where a pixel differs from its left or upper neighbour.
    const int rowBytes = (mw + 7) / 8;
    auto load = [rowBytes](const uint8_t* r, int word) {
      if (!r) return uint64_t(0);  // above the image: nothing selected
      uint64_t v = 0;
      if (word * 8 + 8 <= rowBytes) {
        std::memcpy(&v, r + word * 8, 8);
        return ~__builtin_bswap64(v);
      }
      for (int k = 0; k < 8; ++k) {
        const int at = word * 8 + k;
        v = v << 8 | (at < rowBytes ? r[at] : 0xFF);
      }
      return ~v;
    };
    const int firstWord = s.Left / 64, lastWord = (s.Right - 1) / 64;
    // The bytes a row's boundaries depend on, its left neighbour's included.
    const int byteFrom = std::max(firstWord * 8 - 1, 0), byteTo = std::min((lastWord + 1) * 8, rowBytes);
    std::vector<int> verticals;  // the previous row's vertical boundaries, view x
    for (int y = s.Top; y < s.Bottom; ++y) {
      const uint8_t* row = mask.ScanLine(y);
      const int vy = (y + fy - visible.Top) << sh;
      const bool lastRow = y == mh - 1;
      // A row like the one above has its vertical boundaries and no other.
      if (y > s.Top && !lastRow && std::memcmp(row + byteFrom, above + byteFrom, size_t(byteTo - byteFrom)) == 0) {
        for (int vx : verticals) vline(vx, vy);
        const bool edge = s.Right == mw && selected(row, mw - 1, y);
        if (edge) vline((mw + fx - visible.Left) << sh, vy);
        any |= edge || !verticals.empty();
        above = row;
        continue;
      }
      verticals.clear();
      uint64_t carry = firstWord > 0 && selected(row, firstWord * 64 - 1, y) ? 1 : 0;
      for (int w = firstWord; w <= lastWord; ++w) {
        const uint64_t cur = load(row, w), up = load(above, w);
        const uint64_t vertical = cur ^ (cur >> 1 | carry << 63), horizontal = cur ^ up;
        carry = cur & 1;
        const int from = std::max(s.Left - w * 64, 0), to = std::min(s.Right - w * 64, 64);
        const uint64_t range = (~uint64_t(0) >> from) & ~(to == 64 ? 0 : ~uint64_t(0) >> to);
        uint64_t marks = (vertical | horizontal | (lastRow ? cur : 0)) & range;
        if (marks) any = true;
        while (marks) {
          const int i = __builtin_clzll(marks);
          const uint64_t bit = uint64_t(1) << (63 - i);
          marks &= ~bit;
          const int vx = (w * 64 + i + fx - visible.Left) << sh;
          if (vertical & bit) vline(vx, vy), verticals.push_back(vx);
          if (horizontal & bit) hline(vx, vy);
          if (lastRow && (cur & bit)) hline(vx, vy + z);
        }
      }
      if (s.Right == mw && selected(row, mw - 1, y)) {
        any = true;
        vline((mw + fx - visible.Left) << sh, vy);
      }
      above = row;
    }
    return any;
  }
  for (int y = s.Top; y < s.Bottom; ++y) {
    const uint8_t* row = mask.ScanLine(y);
    const int vy = (y + fy - visible.Top) << sh;
    const bool lastRow = y == mh - 1;
    bool left = s.Left > 0 && selected(row, s.Left - 1, y);
    for (int x = s.Left; x < s.Right; ++x) {
      const bool cur = selected(row, x, y);
      const int vx = (x + fx - visible.Left) << sh;
      if (cur != left) {
        any = true;
        vline(vx, vy);
      }
      if (cur != selected(above, x, y - 1)) {
        any = true;
        hline(vx, vy);
      }
      if (lastRow && cur) {
        any = true;
        hline(vx, vy + z);
      }
      left = cur;
    }
    if (s.Right == mw && left) {
      any = true;
      vline((mw + fx - visible.Left) << sh, vy);
    }
    above = row;
  }
  return any;
}

void TMainForm::BindView() {
  ZoomInAct = findChild<plat::TAction*>("ZoomInAct");
  ZoomOutAct = findChild<plat::TAction*>("ZoomOutAct");
  ZoomInAct->OnExecute = [this](plat::TAction&) { ZoomInActExecute(); };
  ZoomInAct->OnUpdate = [this](plat::TAction& a) { ZoomInActUpdate(a); };
  ZoomOutAct->OnExecute = [this](plat::TAction&) { ZoomOutActExecute(); };
  ZoomOutAct->OnUpdate = [this](plat::TAction& a) { ZoomOutActUpdate(a); };
  ToggleGridAct->OnExecute = [this](plat::TAction&) { ToggleGridActExecute(); };
  ToggleSelectAct->OnExecute = [this](plat::TAction&) { ToggleSelectActExecute(); };
  ToggleSelectAct->ImageIndex = SelectShownImage;
  // The rotations and mirrors share the update handler too (MainEdit.cpp).
  for (const char* name : {"ToggleGridAct", "ToggleSelectAct"}) {
    plat::TAction* a = findChild<plat::TAction*>(name);
    a->OnUpdate = [this](plat::TAction& sender) { ToggleGridActUpdate(sender); };
  }

  ZoomBox->OnPaint = [](plat::TPaintBox&, QPainter& p) {
    if (ViewBitmap && !ViewBitmap->Empty()) p.drawImage(0, 0, ViewImage(*ViewBitmap));
  };
  ViewImg->OnPaint = [this](plat::TPaintBox&, QPainter& p) { ViewImgPaint(p); };
  for (QScrollBar* bar : {HScr, VScr}) {
    UseLargeStep(bar);
    connect(bar, &QScrollBar::valueChanged, this, [this] { plat::RunGuarded([this] { ScrollerChange(); }); });
  }
  // Only the user's choice: programmatic index changes render through ApplyZoom.
  connect(ZoomCombo, &QComboBox::activated, this, [this] { plat::RunGuarded([this] { ZoomComboChange(); }); });
  new TResizeHook(ZoomPanel, [this] { ZoomPanelResize(); });
  // Over the canvas and over the grey area around it.
  for (QWidget* w : {static_cast<QWidget*>(ZoomPanel), static_cast<QWidget*>(ZoomBox)}) new TWheelScroll(w, HScr, VScr);
  Timer1.OnTimer = [this](plat::TTimer&) { Timer1Timer(); };
}

void TMainForm::ApplyZoom() {
  ZoomShift = uint8_t(std::clamp(ZoomCombo->currentIndex(), 0, 4));
  ZoomMask = ZoomShift > 0 ? int32_t(~0u << ZoomShift) : -1;
  ZoomFactor = 1 << ZoomShift;
  if (!EditBuffer) {
    HScr->hide();
    VScr->hide();
    return;
  }
  const std::string file = CurrentFileName();
  plat::NamingFile(file, "Cannot show \"" + file + "\".", [this] { LayOutView(); });
}

void TMainForm::LayOutView() {
  const int w = EditBuffer->Width, h = EditBuffer->Height;
  const int cw = ZoomPanel->width(), ch = ZoomPanel->height();
  // A picture wider than 2^27 pixels is wider than an int at 16x.
  const int vw = int(std::min<int64_t>(cw, int64_t(w) << ZoomShift)) & ZoomMask;
  const int vh = int(std::min<int64_t>(ch, int64_t(h) << ZoomShift)) & ZoomMask;
  ViewBitmap->SetSize(vw + 1, vh + 1);
  const int px = vw >> ZoomShift, py = vh >> ZoomShift;
  const int layout = ++ZoomLayouts;
  {
    // The bars' changes must not render on their own.
    const QSignalBlocker holdH(HScr), holdV(VScr);
    LayOutBar(HScr, w, cw, px, w - px);
    LayOutBar(VScr, h, ch, py, h - py);
  }
  if (layout != ZoomLayouts) return;
  RenderView(true);
  ZoomBox->setGeometry(HScr->isHidden() ? (cw - vw) / 2 : 0, VScr->isHidden() ? (ch - vh) / 2 : 0, vw + 1,
                       vh + 1);
}

void TMainForm::RenderView(bool full) {
  if (!EditBuffer) return;
  TSelectBitmap& b = *EditBuffer;
  TBitmap& view = *ViewBitmap;
  const int ox = HScr->value(), oy = VScr->value();
  const TRect visible = plat::Rect(ox, oy, ox + ((view.Width() - 1) >> ZoomShift),
                                   oy + ((view.Height() - 1) >> ZoomShift));
  if (full) {
    DrawZoomed(*b.Image, view, plat::Point(ox, oy), plat::Rect(0, 0, view.Width() - 1, view.Height() - 1),
               ZoomFactor, b.GetTransparent(), b.GetTransparentColor(), true, ViewBackgroundColor(),
               ShowGrid, ViewGridColor());
    if (b.Floating) {
      TRect source, dest;
      FloatingRects(b, visible, source, dest);
      CompositeFloating(view, dest, b, source);
    }
  }
  const bool outline = b.Floating ? DrawSelectionOutline(b, view, visible, plat::clYellow, plat::clRed)
                                  : DrawSelectionOutline(b, view, visible, plat::clWhite, plat::clBlack);
  Timer1.SetEnabled(outline);
}

void TMainForm::ZoomBoxPaint() { ZoomBox->update(); }

void TMainForm::ViewImgPaint(QPainter& painter) {
  const plat::TColor background = ViewBackgroundColor();
  painter.fillRect(ViewImg->rect(), plat::ToQColor(background));
  if (!EditBuffer) return;
  TSelectBitmap& b = *EditBuffer;
  // Only the part the scroll box shows: a big picture is not copied on every paint.
  const QRect shown = ViewImg->visibleRegion().boundingRect();
  TRect v = plat::Rect(0, 0, b.Width, b.Height);
  if (!shown.isEmpty())
    v = plat::IntersectRect(v, plat::Rect(shown.left(), shown.top(), shown.right() + 1, shown.bottom() + 1));
  if (v.IsEmpty()) return;
  const TRect at = plat::Rect(0, 0, v.Width(), v.Height());
  TBitmap preview(v.Width(), v.Height(), plat::pf32bit);
  plat::FillRect(preview, at, background);
  if (b.Image->PixelFormat() == plat::pf32bit)  // may carry soft edges
    DrawOver(preview, at, *b.Image, v, b.GetTransparent(), b.GetTransparentColor());
  else if (b.GetTransparent())
    plat::DrawKeyed(preview, at, *b.Image, v, b.GetTransparentColor());
  else
    plat::BitBlt(preview, at, *b.Image, v, plat::SRCCOPY);
  if (b.Floating) {
    const TRect f = plat::IntersectRect(v, plat::Rect(b.FloatX, b.FloatY, b.FloatX + b.Width, b.FloatY + b.Height));
    if (!f.IsEmpty())
      CompositeFloating(preview, plat::Rect(f.Left - v.Left, f.Top - v.Top, f.Right - v.Left, f.Bottom - v.Top), b,
                        plat::Rect(f.Left - b.FloatX, f.Top - b.FloatY, f.Right - b.FloatX, f.Bottom - b.FloatY));
  }
  painter.drawImage(v.Left, v.Top, ViewImage(preview));
}

void TMainForm::ScrollerChange() {
  // The bars' ranges already stop at the last position that keeps the view
  // inside the image.
  if (!RepaintOnScroll) return;
  RenderView(true);
  ZoomBoxPaint();
}

void TMainForm::ZoomPanelResize() {
  if (!ZoomBox->isHidden()) ApplyZoom();
  if (!pnlGroup->isHidden()) LayoutGroupPreview();
}

void TMainForm::ZoomComboChange() {
  ZoomPanel->setFocus();
  // The pointer's pixel and colour were those of the old zoom.
  PanelMouseLeave();
  ApplyZoom();
  ZoomBoxPaint();
}

void TMainForm::Timer1Timer() {
  AntsPattern = (AntsPattern << 1) | (AntsPattern >> 31);
  int image = ToggleSelectAct->ImageIndex;
  if (ShowSelection) {
    if (!Drag.Drawing && !Drag.MovingLayer) {
      RenderView(false);
      ZoomBoxPaint();
    }
    image = SelectShownImage;
  } else {
    // A hidden selection makes its button blink.
    image = image >= SelectShownImage && image < SelectLastImage ? image + 1 : SelectShownImage;
  }
  if (image == ToggleSelectAct->ImageIndex) return;
  if (FSelectIcons[0].isNull()) {
    // The design glyph, a dimmed one and none.
    FSelectIcons[0] = ToggleSelectAct->icon();
    FSelectIcons[1] = QIcon(FSelectIcons[0].pixmap(16, 16, QIcon::Disabled));
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    FSelectIcons[2] = QIcon(blank);
  }
  ToggleSelectAct->setIcon(FSelectIcons[image - SelectShownImage]);
  ToggleSelectAct->ImageIndex = image;
}

void TMainForm::ZoomInActExecute() {
  if (ZoomCombo->currentIndex() >= 4) return;
  ZoomCombo->setCurrentIndex(ZoomCombo->currentIndex() + 1);
  ZoomComboChange();
}

void TMainForm::ZoomInActUpdate(plat::TAction& action) {
  action.setEnabled(ZoomCombo->currentIndex() < 4 && CurrentImage);
  ZoomCombo->setEnabled(CurrentImage != nullptr);
}

void TMainForm::ZoomOutActExecute() {
  if (ZoomCombo->currentIndex() <= 0) return;
  ZoomCombo->setCurrentIndex(ZoomCombo->currentIndex() - 1);
  ZoomComboChange();
}

void TMainForm::ZoomOutActUpdate(plat::TAction& action) {
  action.setEnabled(ZoomCombo->currentIndex() > 0 && CurrentImage);
}

void TMainForm::ToggleGridActExecute() {
  ToggleGridAct->setChecked(!ToggleGridAct->isChecked());
  ShowGrid = ToggleGridAct->isChecked();
  RenderView(true);
  ZoomBoxPaint();
}

void TMainForm::ToggleSelectActExecute() {
  ToggleSelectAct->setChecked(!ToggleSelectAct->isChecked());
  ShowSelection = ToggleSelectAct->isChecked();
  RenderView(true);
  ZoomBoxPaint();
}

void TMainForm::ToggleGridActUpdate(plat::TAction& action) {
  action.setEnabled(CurrentImage && action.OnExecute);
}
