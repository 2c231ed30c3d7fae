#pragma once
// The flat tool button: drawn flat until the mouse is over it (hot), then
// raised; pressed and down buttons are sunken. Buttons with the same non-zero
// GroupIndex on one parent are exclusive: the one going down raises the
// other, whose OnUp runs before the new one's OnDown. One 100 ms timer shared
// by all buttons notices the mouse leaving the hot button.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Input.h"

class QShortcut;

namespace plat {
class TTimer;
}

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TAdvSpeedButton : public QWidget {
public:
  enum TTransparentMode { tmAlways, tmNotFocused, tmNone };
  enum TButtonState { bsUp, bsDisabled, bsPressed, bsDown };

  explicit TAdvSpeedButton(QWidget* parent = nullptr);
  ~TAdvSpeedButton() override;

  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode m);
  bool UseAdvColors() const { return FUseAdvColors; }
  void SetUseAdvColors(bool v);
  int AdvColorFocused() const { return FAdvColorFocused; }
  void SetAdvColorFocused(int percent);
  int AdvColorDown() const { return FAdvColorDown; }
  void SetAdvColorDown(int percent);
  int AdvColorBorder() const { return FAdvColorBorder; }
  void SetAdvColorBorder(int percent);

  const QRect& TextBounds() const { return FTextBounds; }
  const QPoint& GlyphPos() const { return FGlyphPos; }
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int n);  // 1 to 4

  plat::TColor Color() const;  // the parent's while ParentColor is on
  void SetColor(plat::TColor c);  // switches ParentColor off
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool v);
  plat::TColor ColorDown() const { return FColorDown; }
  void SetColorDown(plat::TColor c);
  plat::TColor ColorBorder() const { return FColorBorder; }
  void SetColorBorder(plat::TColor c);
  plat::TColor ColorHighLight() const { return FColorHighLight; }
  void SetColorHighLight(plat::TColor c);
  plat::TColor ColorShadow() const { return FColorShadow; }
  void SetColorShadow(plat::TColor c);
  plat::TColor ColorFocused() const { return FColorFocused; }
  void SetColorFocused(plat::TColor c);

  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int g);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool v);
  bool Down() const { return FDown; }
  void SetDown(bool value);

  const plat::TBitmap& Glyph() const { return FGlyph; }
  // A copy; a width that is a multiple of the height sets NumGlyphs to the
  // quotient, or to 1 when it exceeds 4.
  void SetGlyph(const plat::TBitmap& glyph);

  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout l);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int s);
  int Margin() const { return FMargin; }
  void SetMargin(int m);  // -1 centres; smaller values are ignored
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool v);
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& c);

  bool Pressing() const { return FPressing; }
  bool Hot() const { return FHot; }
  TButtonState ButtonState() const { return FState; }
  int ModalResult = 0;  // handed to a dialog around the button on a click

  // The action supplies caption, enabled state, hint and visibility, and runs
  // on a click when no OnClick is set; an empty glyph takes its image.
  void SetAction(plat::TAction* action);
  plat::TAction* Action() const { return FAction; }

  std::function<void(TAdvSpeedButton& sender)> OnDown, OnUp, OnClick, OnDblClick;
  std::function<void(TAdvSpeedButton& sender, plat::TMouseButton button, plat::TShiftState shift,
                     int x, int y)>
      OnMouseDown, OnMouseUp;
  std::function<void(TAdvSpeedButton& sender, plat::TShiftState shift, int x, int y)> OnMouseMove;

  void Click();

  // The shared timer, the number of live buttons, the button being served.
  static plat::TTimer* AdvButtonTimer();
  static int AdvButtonCount();
  static TAdvSpeedButton* HotAdvButton();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  void Press(QMouseEvent* e);
  void UpdateExclusive();
  void ButtonPressed(int group, TAdvSpeedButton* sender);
  void EnterHot();
  void LeaveHot();
  void HotTimerTick();
  void ReleaseHotTimer();
  void UpdateTracking();
  bool UnderCursor() const;
  void CalcAdvColors();
  // One of the three percentages, clamped to 0..100.
  void SetPercent(int& field, int percent);
  void ActionChange();
  void UpdateMnemonic();
  void DrawGlyph(QPainter& p);

  TTransparentMode FTransparentMode = tmNone;
  bool FUseAdvColors = false;
  int FAdvColorFocused = 10, FAdvColorDown = 10, FAdvColorBorder = 50;
  QRect FTextBounds;
  QPoint FGlyphPos;
  int FNumGlyphs = 1;
  plat::TColor FColor = plat::clBtnFace;
  bool FParentColor = true;
  plat::TColor FColorDown = 0xC5D6D9, FColorBorder = 0x8396A0, FColorHighLight = plat::clWhite,
               FColorShadow = plat::clBlack, FColorFocused = 0xE1EAEB;
  int FGroupIndex = 0;
  plat::TBitmap FGlyph;
  bool FDown = false, FPressing = false, FAllowAllUp = false, FHot = false, FShowCaption = false;
  TButtonLayout FLayout = blGlyphTop;
  int FSpacing = 4, FMargin = -1;
  QString FCaption;
  TButtonState FState = bsUp;
  QPointer<plat::TAction> FAction;
  QShortcut* FMnemonic = nullptr;
};
