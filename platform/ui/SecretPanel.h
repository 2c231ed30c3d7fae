#pragma once
// A panel whose lines of text scroll up through it, one pixel per tick,
// starting again below once the last line has passed when cycled.
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "platform/graphics/Color.h"

namespace plat {

class TSecretPanel : public QWidget {
public:
  explicit TSecretPanel(QWidget* parent = nullptr);

  QStringList Lines;
  QPixmap Glyph;  // drawn at the left, centred in the height
  TColor Color = 0xE0E0E0;
  TColor TextColor = 0x808000;  // teal
  bool Cycled = true;
  // Ticks the lines rest, whole and centred, on each pass; 0 never rests.
  // Activation then starts at the rest.
  int HoldTicks = 0;

  int Interval() const { return FTimer.interval(); }
  void SetInterval(int ms) { FTimer.setInterval(ms); }
  // Scrolling runs while active; activation starts from below the panel.
  bool Active() const { return FTimer.isActive(); }
  void SetActive(bool active);
  // Top of the first line, in pixels from the panel's top.
  int TextTop() const { return FTop; }
  // One tick of the scrolling.
  void Step();

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int TextHeight() const;
  int RestTop() const { return (height() - TextHeight()) / 2; }
  QTimer FTimer;
  int FTop = 0;
  int FHold = 0;
};

}  // namespace plat
