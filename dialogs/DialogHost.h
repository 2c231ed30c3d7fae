#pragma once
// What the dialogs need of the main window. The main window implements it and
// installs itself as DialogHost; the dialogs never include the main window.
#include <QRect>

#include <string>

#include "platform/graphics/Color.h"
#include "platform/system/Types.h"

class QWidget;
class TSelectBitmap;
class TWorkImage;

class TDialogHost {
public:
  virtual ~TDialogHost();
  // Silver for both without a current image.
  virtual plat::TColor GetLeftColor() = 0;
  virtual plat::TColor GetRightColor() = 0;
  // The current image and the edit buffer; null when there is none.
  virtual TWorkImage* HostImage() = 0;
  virtual TSelectBitmap* HostEditBuffer() = 0;
  // The image pixel at the view's top-left corner (the scroll position).
  virtual plat::TPoint ViewOrigin() = 0;
  // Renders the whole zoomed view, paints it and invalidates the 1:1 preview.
  virtual void RefreshView() = 0;
  // The zoomed view's panel, in screen coordinates.
  virtual QRect ZoomPanelScreenRect() = 0;
  // The gradient-colour window was closed by the user.
  virtual void SmoothColorFormClosed() = 0;
  // The mouse entered or left a colour swatch of a dialog.
  virtual void SwatchEnter(plat::TColor color) = 0;
  virtual void SwatchLeave() = 0;
  // The settings file that the windows keep their choices in.
  virtual std::string SettingsFileName() = 0;
  // The options window's "Show &warning messages".
  virtual bool WarningsOn() = 0;
};

inline TDialogHost* DialogHost = nullptr;
