/*
 * A 40 ms timer, the default, drives Step. Step moves the text top up one pixel per tick, pauses
 * for HoldTicks when the lines reach their centred rest, and then either restarts below the panel
 * or stops once the text has passed. paintEvent fills the background, draws the optional glyph,
 * and draws each line with a white copy one pixel down and right beneath it.
 */
#include "platform/ui/SecretPanel.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/ui/BitmapBridge.h"

namespace plat {

TSecretPanel::TSecretPanel(QWidget* parent) : QWidget(parent) {
  FTimer.setInterval(40);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
}

void TSecretPanel::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    // With height 100 and three 16-pixel lines, a hold starts at (100-48)/2 = 26; without a hold
    // the text starts at 100, just below the panel.
    FTop = HoldTicks > 0 ? RestTop() : height();
    FHold = HoldTicks;
    FTimer.start();
  } else {
    FTimer.stop();
  }
  update();
}

int TSecretPanel::TextHeight() const { return int(Lines.size()) * QFontMetrics(font()).lineSpacing(); }

void TSecretPanel::Step() {
  if (FHold > 0) {
    --FHold;
    return;
  }
  --FTop;
  // The top falls by exactly one per tick, so moving down from below the panel it meets RestTop
  // exactly once per pass.
  if (HoldTicks > 0 && FTop == RestTop()) FHold = HoldTicks;
  // With 48 pixels of text, the pass ends when the top reaches -49. Uncycled, the timer stops and
  // Active() turns false.
  if (FTop + TextHeight() < 0) {
    if (Cycled)
      FTop = height();
    else
      FTimer.stop();
  }
  update();
}

void TSecretPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(Color));
  int left = 0;
  if (!Glyph.isNull()) {
    p.drawPixmap(4, (height() - Glyph.height()) / 2, Glyph);
    // The text area begins right of the glyph, with a 4-pixel margin on each side of the glyph.
    left = Glyph.width() + 8;
  }
  p.setFont(font());
  const int step = QFontMetrics(font()).lineSpacing();
  const QRect area(left, 0, width() - left, height());
  p.setClipRect(area);
  for (int i = 0; i < Lines.size(); ++i) {
    const QRect line(left, FTop + i * step, area.width(), step);
    // Lowered: a light edge below and right of the text.
    p.setPen(Qt::white);
    p.drawText(line.translated(1, 1), Qt::AlignHCenter | Qt::AlignVCenter, Lines[i]);
    p.setPen(ToQColor(TextColor));
    p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, Lines[i]);
  }
}

}  // namespace plat
