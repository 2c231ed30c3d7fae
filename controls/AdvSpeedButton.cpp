/*
 * Draws and drives the flat tool button. Mouse presses move FState between up, pressed and down,
 * and each paint works out the layout, fill, frame, glyph cell and caption from that state, the
 * hot flag and the colours. While ParentColor is on, the base colour comes from the parent. With
 * UseAdvColors, the focused, down and border colours are derived from the base colour by
 * percentages. Grouped buttons learn that a sibling went down through UpdateExclusive calling
 * ButtonPressed on each sibling. Hot tracking runs on file-level state shared by all buttons: one
 * timer, a live count and the single hot button the timer serves.
 */
#include "controls/AdvSpeedButton.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>

#include "platform/graphics/Canvas.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Timers.h"

using namespace plat;

namespace {

// Created by the first button and deleted when GCount drops back to zero in the last destructor.
TTimer* GTimer = nullptr;
int GCount = 0;
// The only button the timer's handler serves; ReleaseHotTimer clears it and stops the timer.
TAdvSpeedButton* GHot = nullptr;

// Moves each channel the given share of the way to 255, e.g. 100 at 10 % gives 100 + 155 * 10 /
// 100 = 115.
TColor Lighten(TColor c, int percent) {
  c = ColorToRGB(c);
  auto ch = [&](uint8_t v) { return uint8_t(v + (255 - v) * percent / 100); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Takes the given share off each channel, e.g. 200 at 10 % gives 200 - 20 = 180; 100 % gives
// black.
TColor Darken(TColor c, int percent) {
  c = ColorToRGB(c);
  auto ch = [&](uint8_t v) { return uint8_t(v - v * percent / 100); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Places glyph and caption in the client area the way speed buttons do:
// centred across the layout's axis, along it after Margin (-1: centred as a
// whole) with Spacing between them.
void CalcLayout(const QRect& client, QPoint offset, QSize text, QSize glyph, TButtonLayout layout,
                int margin, int spacing, QPoint& glyphPos, QRect& textBounds) {
  QPoint g, t;
  bool across = layout == blGlyphLeft || layout == blGlyphRight;
  int size = across ? client.width() : client.height();
  int gs = across ? glyph.width() : glyph.height();
  int ts = across ? text.width() : text.height();
  if (across) {
    g.setY((client.height() - glyph.height() + 1) / 2);
    t.setY((client.height() - text.height() + 1) / 2);
  } else {
    g.setX((client.width() - glyph.width() + 1) / 2);
    t.setX((client.width() - text.width() + 1) / 2);
  }
  // A missing glyph or caption needs no gap, so the lone item is centred on its own: a 16-wide
  // glyph in a 25-wide client with margin -1 gets margin (25 - 16 + 1) / 2 = 5.
  if (ts == 0 || gs == 0) spacing = 0;
  if (margin == -1) {
    if (spacing == -1) {
      // Both automatic: the free space is split into three equal parts, e.g. size 60, glyph 16 and
      // text 20 give margin and spacing 8, the glyph at 8 and the text at 32.
      margin = (size - (gs + ts)) / 3;
      spacing = margin;
    } else {
      margin = (size - (gs + spacing + ts) + 1) / 2;
    }
  } else if (spacing == -1) {
    // A fixed margin with automatic spacing sets the gap to half of what is left after margin,
    // glyph and text.
    spacing = (size - (margin + gs) - ts) / 2;
  }
  int gp = 0, tp = 0;
  switch (layout) {
    case blGlyphLeft:
    case blGlyphTop:
      gp = margin;
      tp = gp + gs + spacing;
      break;
    case blGlyphRight:
    case blGlyphBottom:
      // Right and bottom layouts measure the margin from the far edge and put the text before the
      // glyph.
      gp = size - margin - gs;
      tp = gp - spacing - ts;
      break;
  }
  (across ? g.rx() : g.ry()) = gp;
  (across ? t.rx() : t.ry()) = tp;
  // Positions are worked out relative to the client; offset shifts both by a pixel when the button
  // is drawn sunken.
  glyphPos = g + offset + client.topLeft();
  textBounds = QRect(t + offset + client.topLeft(), text);
}

}  // namespace

// Only the first button creates the timer, and it stays off until some button becomes hot.
TAdvSpeedButton::TAdvSpeedButton(QWidget* parent) : QWidget(parent) {
  if (!GTimer) {
    GTimer = new TTimer;
    GTimer->SetEnabled(false);
    GTimer->SetInterval(100);
  }
  resize(25, 25);
  // Mouse tracking delivers moves without a pressed button, which is how a button becomes hot.
  setMouseTracking(true);
  ++GCount;
}

TAdvSpeedButton::~TAdvSpeedButton() {
  // Released before the count drops, so the timer never keeps a handler bound to a destroyed
  // button.
  ReleaseHotTimer();
  if (--GCount == 0) {
    delete GTimer;
    GTimer = nullptr;
  }
}

TTimer* TAdvSpeedButton::AdvButtonTimer() { return GTimer; }
int TAdvSpeedButton::AdvButtonCount() { return GCount; }
TAdvSpeedButton* TAdvSpeedButton::HotAdvButton() { return GHot; }

// ---- properties ----

void TAdvSpeedButton::SetTransparentMode(TTransparentMode m) {
  FTransparentMode = m;
  update();
}

void TAdvSpeedButton::SetUseAdvColors(bool v) {
  if (v == FUseAdvColors) return;
  FUseAdvColors = v;
  // Switching the derived colours on also ties the base colour to the parent, and switching them
  // off unties it.
  FParentColor = v;
  CalcAdvColors();
  update();
}

void TAdvSpeedButton::SetPercent(int& field, int percent) {
  // Clamped before the comparison, so 150 on a field already at 100 changes nothing.
  percent = std::clamp(percent, 0, 100);
  if (percent == field) return;
  field = percent;
  CalcAdvColors();
  update();
}

void TAdvSpeedButton::SetAdvColorFocused(int percent) { SetPercent(FAdvColorFocused, percent); }
void TAdvSpeedButton::SetAdvColorDown(int percent) { SetPercent(FAdvColorDown, percent); }
void TAdvSpeedButton::SetAdvColorBorder(int percent) { SetPercent(FAdvColorBorder, percent); }

void TAdvSpeedButton::CalcAdvColors() {
  if (!FUseAdvColors) return;
  // A zero percentage leaves its colour as last set; a non-zero one overwrites any colour given
  // through the matching setter each time this runs.
  if (FAdvColorFocused) FColorFocused = Lighten(Color(), FAdvColorFocused);
  if (FAdvColorDown) FColorDown = Darken(Color(), FAdvColorDown);
  if (FAdvColorBorder) FColorBorder = Darken(Color(), FAdvColorBorder);
}

void TAdvSpeedButton::SetNumGlyphs(int n) {
  n = std::clamp(n, 1, 4);
  if (n == FNumGlyphs) return;
  FNumGlyphs = n;
  update();
}

TColor TAdvSpeedButton::Color() const {
  if (FParentColor) {
    // A parent button's colour may itself come from its own parent, so the lookup climbs until it
    // reaches a panel, a parent of another kind or a button with its own colour.
    if (auto* panel = dynamic_cast<TPanel*>(parentWidget())) return panel->Color();
    if (auto* button = dynamic_cast<TAdvSpeedButton*>(parentWidget())) return button->Color();
    return clBtnFace;
  }
  return FColor;
}

void TAdvSpeedButton::SetColor(TColor c) {
  FColor = c;
  FParentColor = false;
  // The derived colours follow the new base colour.
  CalcAdvColors();
  update();
}

void TAdvSpeedButton::SetParentColor(bool v) {
  FParentColor = v;
  CalcAdvColors();
  update();
}

#define BRIXEL_COLOR_SETTER(Name, Field) \
  void TAdvSpeedButton::Set##Name(TColor c) { \
    if (c == Field) return;                    \
    Field = c;                                 \
    update();                                  \
  }
BRIXEL_COLOR_SETTER(ColorDown, FColorDown)
BRIXEL_COLOR_SETTER(ColorBorder, FColorBorder)
BRIXEL_COLOR_SETTER(ColorHighLight, FColorHighLight)
BRIXEL_COLOR_SETTER(ColorShadow, FColorShadow)
BRIXEL_COLOR_SETTER(ColorFocused, FColorFocused)
#undef BRIXEL_COLOR_SETTER

void TAdvSpeedButton::SetGroupIndex(int g) {
  if (g == FGroupIndex) return;
  FGroupIndex = g;
  // Joining a group runs the exclusive pass at once, so a button that is already down raises the
  // group's other down button.
  UpdateExclusive();
}

void TAdvSpeedButton::SetAllowAllUp(bool v) {
  if (v == FAllowAllUp) return;
  FAllowAllUp = v;
  // ButtonPressed copies the sender's AllowAllUp, so this pass spreads the new setting to every
  // button of the group.
  UpdateExclusive();
}

void TAdvSpeedButton::SetGlyph(const TBitmap& glyph) {
  FGlyph.Assign(glyph);
  int w = FGlyph.Width(), h = FGlyph.Height();
  // For example, 64 x 16 gives 4 glyphs, 96 x 16 gives 1, and 50 x 16 leaves NumGlyphs as it was.
  if (!FGlyph.Empty() && w % h == 0) FNumGlyphs = w / h > 4 ? 1 : w / h;
  update();
}

void TAdvSpeedButton::SetLayout(TButtonLayout l) {
  if (l == FLayout) return;
  FLayout = l;
  update();
}

void TAdvSpeedButton::SetSpacing(int s) {
  if (s == FSpacing) return;
  FSpacing = s;
  update();
}

void TAdvSpeedButton::SetMargin(int m) {
  if (m == FMargin || m < -1) return;
  FMargin = m;
  update();
}

void TAdvSpeedButton::SetShowCaption(bool v) {
  if (v == FShowCaption) return;
  FShowCaption = v;
  update();
}

void TAdvSpeedButton::SetCaption(const QString& c) {
  if (c == FCaption) return;
  FCaption = c;
  UpdateMnemonic();
  update();
}

// The caption's accelerator clicks the button, shown or not.
void TAdvSpeedButton::UpdateMnemonic() {
  // QKeySequence::mnemonic yields Alt plus the letter after a single '&', or an empty sequence
  // when the caption has none.
  QKeySequence key = QKeySequence::mnemonic(FCaption);
  if (key.isEmpty()) {
    delete FMnemonic;
    FMnemonic = nullptr;
    return;
  }
  if (!FMnemonic) {
    FMnemonic = new QShortcut(this);
    connect(FMnemonic, &QShortcut::activated, this, [this] {
      if (isEnabled()) RunGuarded([this] { Click(); });
    });
  }
  FMnemonic->setKey(key);
}

// ---- down state and groups ----

void TAdvSpeedButton::SetDown(bool value) {
  // Outside a group a button can never stay down.
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  // A down button comes up through here only with AllowAllUp; otherwise it stays down until a
  // sibling goes down and ButtonPressed raises it.
  if (FDown && !FAllowAllUp) return;
  FDown = value;
  if (value) {
    if (FState == bsUp) update();
    FState = bsDown;
  } else {
    FState = bsUp;
    repaint();
  }
  if (value) {
    UpdateExclusive();
    if (OnDown) OnDown(*this);
  }
}

void TAdvSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !parentWidget()) return;
  // Collected first: a handler may change the parent's children.
  QList<QPointer<TAdvSpeedButton>> group;
  for (QObject* o : parentWidget()->children())
    if (auto* b = dynamic_cast<TAdvSpeedButton*>(o)) group.append(b);
  for (auto& b : group)
    if (b) b->ButtonPressed(FGroupIndex, this);
}

void TAdvSpeedButton::ButtonPressed(int group, TAdvSpeedButton* sender) {
  if (group != FGroupIndex || sender == this) return;
  // Only a down sibling is raised, and only when the sender really is down; the fields are set
  // directly because SetDown would refuse without AllowAllUp.
  if (sender->FDown && FDown) {
    FDown = false;
    FState = bsUp;
    update();
    if (OnUp) OnUp(*this);
  }
  // Copied on every pass, so the whole group shares the sender's AllowAllUp.
  FAllowAllUp = sender->FAllowAllUp;
}

// ---- mouse ----

bool TAdvSpeedButton::UnderCursor() const { return QApplication::widgetAt(QCursor::pos()) == this; }

void TAdvSpeedButton::Press(QMouseEvent* e) {
  TMouseButton b;
  // Events whose button MouseButtonOf cannot map are dropped entirely, with no handler call.
  if (!MouseButtonOf(*e, b)) return;
  if (OnMouseDown) RunGuarded([&] { OnMouseDown(*this, b, ShiftState(*e), e->pos().x(), e->pos().y()); });
  // OnMouseDown runs first for any mapped button; only a left press on an enabled button starts
  // pressing, and a down button keeps its down look.
  if (b == mbLeft && isEnabled()) {
    if (!FDown) {
      FState = bsPressed;
      update();
    }
    FPressing = true;
  }
}

void TAdvSpeedButton::mousePressEvent(QMouseEvent* e) { Press(e); }

void TAdvSpeedButton::mouseDoubleClickEvent(QMouseEvent* e) {
  Press(e);  // the second press of a double click is a press
  // A button can be down only inside a group, so only grouped buttons report double clicks.
  if (e->button() == Qt::LeftButton && FDown && OnDblClick) RunGuarded([this] { OnDblClick(*this); });
}

void TAdvSpeedButton::mouseMoveEvent(QMouseEvent* e) {
  int x = e->pos().x(), y = e->pos().y();
  if (OnMouseMove) RunGuarded([&] { OnMouseMove(*this, ShiftState(*e), x, y); });
  // The button becomes hot only when it is the widget right under the pointer and some window of
  // the application is active.
  if (GHot != this && QApplication::widgetAt(mapToGlobal(e->pos())) == this) {
    // The previous hot button is asked to leave first.
    if (GHot) GHot->LeaveHot();
    if (QApplication::activeWindow()) {
      // The timer is stopped while its handler is rebound to this button.
      GTimer->SetEnabled(false);
      GHot = this;
      GTimer->OnTimer = [this](TTimer&) { HotTimerTick(); };
      GTimer->SetEnabled(true);
      EnterHot();
    }
  }
  if (FPressing) {
    // While pressing, the state follows the pointer: inside shows pressed, outside shows up, and a
    // down button stays down.
    TButtonState st = FDown                                                     ? bsDown
                      : (x >= 0 && x < width() && y >= 0 && y <= height()) ? bsPressed
                                                                             : bsUp;
    if (st != FState) {
      FState = st;
      update();
    }
  }
}

void TAdvSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
  TMouseButton b;
  int x = e->pos().x(), y = e->pos().y();
  if (MouseButtonOf(*e, b) && OnMouseUp) RunGuarded([&] { OnMouseUp(*this, b, ShiftState(*e), x, y); });
  // OnMouseUp runs for every mapped release; the rest only ends a press that began on this button.
  if (!FPressing) return;
  FPressing = false;
  bool inside = x >= 0 && x < width() && y >= 0 && y <= height();
  // SetDown and Click run handlers that may delete the button, so its survival is checked before
  // it is touched again.
  QPointer<TAdvSpeedButton> alive(this);
  // An ungrouped button just comes back up; a grouped one toggles when released inside.
  if (FGroupIndex == 0) {
    FState = bsUp;
    FHot = false;
    if (inside) update();
  } else if (inside) {
    RunGuarded([this] { SetDown(!FDown); });
    if (!alive) return;
    if (FDown) repaint();
  } else {
    // Released outside: a down button returns to its down look.
    if (FDown) FState = bsDown;
    repaint();
  }
  // Click fires only for a release inside; outside, the hot look is dropped, which LeaveHot allows
  // now that FPressing is cleared.
  if (inside) RunGuarded([this] { Click(); });
  else LeaveHot();
  // The hot flag is then worked out again from where the pointer is.
  if (alive) UpdateTracking();
}

void TAdvSpeedButton::Click() {
  // A non-zero ModalResult ends a dialog around the button before OnClick runs.
  if (ModalResult != 0)
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(ModalResult);
  // The action runs only when no OnClick is set.
  if (OnClick) OnClick(*this);
  else if (FAction) FAction->Execute();
}

// ---- hot tracking ----

void TAdvSpeedButton::EnterHot() {
  if (!isEnabled() || FHot) return;
  FHot = true;
  repaint();
}

void TAdvSpeedButton::LeaveHot() {
  // A button being pressed keeps its hot look until the release.
  if (!isEnabled() || !FHot || FPressing) return;
  FHot = false;
  ReleaseHotTimer();
  update();
}

void TAdvSpeedButton::HotTimerTick() {
  // Each tick the hot button checks whether the pointer is still over it; the first tick where it
  // is not drops the hot look and the timer.
  if (!UnderCursor()) LeaveHot();
}

void TAdvSpeedButton::ReleaseHotTimer() {
  if (GHot != this) return;
  GTimer->SetEnabled(false);
  GTimer->OnTimer = nullptr;
  GHot = nullptr;
}

void TAdvSpeedButton::UpdateTracking() {
  if (!isEnabled()) return;
  if (UnderCursor()) {
    // FHot is set to the opposite first so the guards in EnterHot and LeaveHot let the call
    // through and the button is redrawn in the right look either way.
    FHot = false;
    EnterHot();
  } else {
    FHot = true;
    LeaveHot();
  }
}

void TAdvSpeedButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    // Disabling drops the hot look and the timer; re-enabling leaves the disabled state to the
    // next paint, which turns it back into down or up.
    if (!isEnabled()) {
      FHot = false;
      FState = bsDisabled;
      ReleaseHotTimer();
    }
    UpdateTracking();
    update();
  } else if (e->type() == QEvent::FontChange) {
    update();
  }
}

// ---- action ----

void TAdvSpeedButton::SetAction(TAction* action) {
  // Only the old action's connections to this button are cut.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = action;
  if (!action) return;
  connect(action, &QAction::changed, this, [this] { ActionChange(); });
  // Applied at once, so the button reflects the action before its first change.
  ActionChange();
}

void TAdvSpeedButton::ActionChange() {
  if (!FAction) return;
  // SetCaption also refreshes the mnemonic shortcut.
  SetCaption(FAction->text());
  setEnabled(FAction->isEnabled());
  setToolTip(FAction->Hint());
  if (parentWidget()) setVisible(FAction->isVisible());  // never shows a window of its own
  TImageList* images = FAction->ActionList() ? FAction->ActionList()->Images : nullptr;
  // Only an empty glyph is filled from the image list, so once taken, the glyph stays even if the
  // action's image index changes later.
  if (FGlyph.Empty() && images && FAction->ImageIndex >= 0 && FAction->ImageIndex < images->Count()) {
    // The image on fuchsia, which the bottom-left pixel then makes transparent.
    QImage img(images->Width(), images->Height(), QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.drawImage(0, 0, images->Image(FAction->ImageIndex));
    p.end();
    TBitmap glyph;
    AssignQImage(glyph, img);
    SetGlyph(glyph);
  }
}

// ---- painting ----

void TAdvSpeedButton::DrawGlyph(QPainter& p) {
  // The strip holds NumGlyphs cells of equal width: 0 up, 1 disabled, 2 pressed or hot up, 3 down;
  // with fewer cells a state falls back to cell 0, except that down uses cell 2 in a three-cell
  // strip.
  int w = FGlyph.Width() / FNumGlyphs, h = FGlyph.Height();
  if (w <= 0) return;
  int cell = 0;
  // Set only when the chosen cell is the strip's last, so the source runs to the right edge; e.g.
  // a 50-wide strip of 3 gives w 16 and cell 2 spans 32 to 50.
  bool toRightEdge = false;
  switch (FState) {
    case bsUp: cell = FHot && FNumGlyphs >= 3 ? 2 : 0; break;
    case bsDisabled:
      cell = FNumGlyphs >= 2 ? 1 : 0;
      toRightEdge = FNumGlyphs == 2;
      break;
    case bsPressed:
      cell = FNumGlyphs >= 3 ? 2 : 0;
      toRightEdge = FNumGlyphs == 3;
      break;
    case bsDown:
      cell = FNumGlyphs == 4 ? 3 : FNumGlyphs == 3 ? 2 : 0;
      toRightEdge = FNumGlyphs >= 3;
      break;
  }
  int left = cell * w, right = toRightEdge ? FGlyph.Width() : left + w;
  TBitmap part(w, h, pf32bit);
  BitBlt(part, Rect(0, 0, w, h), FGlyph, Rect(left, 0, right, h), SRCCOPY);
  // The strip's bottom-left pixel is the transparent colour for every cell.
  TColor transparent = ReadPixel(FGlyph, 0, h - 1);
  // A one-cell strip has no disabled image, so one is made from the up image and its key colour is
  // read again from the result.
  if (FState == bsDisabled && FNumGlyphs == 1) {
    MakeDisabled(part, transparent);
    transparent = part.PixelColor(0, h - 1);
  }
  p.drawImage(FGlyphPos, KeyedImage(part, transparent));
}

void TAdvSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  // Pressed and down content sits one pixel down and to the right, for the sunken look.
  QPoint offset = FState == bsPressed || FState == bsDown ? QPoint(1, 1) : QPoint(0, 0);
  // Single '&' markers are removed, so '&File' shows 'File' and '&&' shows '&'.
  QString caption = FShowCaption ? QString(FCaption).remove(QRegularExpression("&(?!&)")) : QString();
  QSize text = caption.isEmpty() ? QSize(0, 0) : p.fontMetrics().size(Qt::TextSingleLine, caption);
  QSize glyph = FGlyph.Empty() ? QSize(0, 0) : QSize(FGlyph.Width() / FNumGlyphs, FGlyph.Height());
  // The layout is redone on every paint, so TextBounds and GlyphPos hold the values of the last
  // paint.
  CalcLayout(rect(), offset, text, glyph, FLayout, FMargin, FSpacing, FGlyphPos, FTextBounds);

  // The enabled flag wins over any stored state; a leftover disabled state becomes down for a down
  // grouped button and up otherwise.
  if (!isEnabled()) {
    FState = bsDisabled;
    FPressing = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsDown : bsUp;
  }

  // tmAlways never fills, tmNotFocused fills only while hot, and tmNone always fills.
  bool fill = FTransparentMode == tmNone || (FTransparentMode == tmNotFocused && FHot);
  if (fill) {
    TColor bg = Color();
    switch (FState) {
      case bsUp: bg = FHot ? FColorFocused : Color(); break;
      case bsDisabled: bg = Color(); break;
      case bsPressed: bg = FColorDown; break;
      case bsDown: bg = FHot ? FColorFocused : FColorDown; break;
    }
    p.fillRect(rect(), ToQColor(bg));
  }

  QRect r = rect();
  auto frame = [&](TColor topLeft, TColor bottomRight) {
    QColor tl = ToQColor(topLeft), br = ToQColor(bottomRight);
    p.fillRect(r.left(), r.top(), r.width(), 1, tl);
    p.fillRect(r.left(), r.top(), 1, r.height(), tl);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, br);
    p.fillRect(r.right(), r.top(), 1, r.height(), br);
  };
  // Hot up buttons look raised, up and disabled ones get a flat border, and pressed and down ones
  // look sunken.
  if (FState == bsUp && FHot) frame(FColorHighLight, FColorShadow);
  else if (FState == bsUp || FState == bsDisabled) frame(FColorBorder, FColorBorder);
  else frame(FColorShadow, FColorHighLight);

  if (!FGlyph.Empty()) DrawGlyph(p);

  if (FShowCaption && !caption.isEmpty()) {
    // Disabled text is drawn twice: a highlight copy one pixel down and to the right, then the
    // shadow copy over it, for an engraved look.
    if (FState == bsDisabled) {
      p.setPen(ToQColor(clBtnHighlight));
      p.drawText(FTextBounds.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, caption);
      p.setPen(ToQColor(clBtnShadow));
    } else {
      p.setPen(palette().color(QPalette::ButtonText));
    }
    p.drawText(FTextBounds, Qt::AlignCenter | Qt::TextSingleLine, caption);
  }
}
