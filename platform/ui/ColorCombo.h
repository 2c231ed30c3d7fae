#pragma once
// A drop-down list of colours shown as boxes without names: the sixteen
// standard colours, and any other colour once it is chosen by code.
#include <QComboBox>

#include "platform/graphics/Color.h"

namespace plat {

class TColorComboBox : public QComboBox {
public:
  explicit TColorComboBox(QWidget* parent = nullptr);

  // Width of the colour boxes in pixels.
  int ColorWidth() const { return FColorWidth; }
  void SetColorWidth(int width);

  // The chosen colour. A colour that is not in the list joins it at the end;
  // a value that is no RGB colour is ignored.
  TColor Value() const;
  void SetValue(TColor color);

private:
  void AddColor(TColor color);
  int FColorWidth = 32;
};

}  // namespace plat
