/*
 * A combo box shows colours as icons with no text, and each colour's int value is stored as item
 * data. SetColorWidth redraws every icon from that data. SetValue selects the matching item or
 * appends a new one.
 */
#include "platform/ui/ColorCombo.h"

#include <QPainter>
#include <QPixmap>

#include "platform/ui/BitmapBridge.h"

namespace plat {

namespace {

// This order is the order of the first sixteen items.
const TColor StandardColors[] = {clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple, clTeal, clGray,
                                 clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

QIcon ColorBox(TColor color, int width, int height) {
  QPixmap pm(width, height);
  pm.fill(ToQColor(color));
  QPainter p(&pm);
  p.setPen(Qt::black);
  // The outline ends at width-1 and height-1 so the black border lies inside the pixmap.
  p.drawRect(0, 0, width - 1, height - 1);
  return QIcon(pm);
}

}  // namespace

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setIconSize(QSize(FColorWidth, 12));
  for (TColor c : StandardColors) AddColor(c);
}

void TColorComboBox::SetColorWidth(int width) {
  FColorWidth = width;
  setIconSize(QSize(width, 12));
  for (int i = 0; i < count(); ++i) setItemIcon(i, ColorBox(TColor(itemData(i).toInt()), width, 12));
}

void TColorComboBox::AddColor(TColor color) { addItem(ColorBox(color, FColorWidth, 12), QString(), int(color)); }

TColor TColorComboBox::Value() const {
  // With no item selected, the value reads as black.
  return currentIndex() < 0 ? clBlack : TColor(currentData().toInt());
}

void TColorComboBox::SetValue(TColor color) {
  // Values above clWhite change nothing, so the selection stays as it was.
  if (color > clWhite) return;
  int index = findData(int(color));
  if (index < 0) {
    AddColor(color);
    // AddColor appends, so the new item is at count()-1.
    index = count() - 1;
  }
  setCurrentIndex(index);
}

}  // namespace plat
