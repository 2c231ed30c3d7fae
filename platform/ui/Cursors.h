#pragma once
// The screen's cursor table: indices above 0 hold the program's own cursors,
// 0 and below the stock shapes. The program's eight cursors are monochrome
// 32 x 32 pictures of resources/cursors, loaded by resource name.
#include <QCursor>

#include <string>

namespace plat {

using TCursor = int;
constexpr TCursor crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crSizeAll = -22;

// "CR_SELECT", "CR_PEN", "CR_CROSS", "CR_PICK", "CR_FILL", "CR_ZOOM",
// "CR_PICKTRANSP", "CR_WAND"; another name raises plat::Exception.
QCursor LoadCursorResource(const std::string& name);

void SetScreenCursor(TCursor index, const QCursor& cursor);
// An index without a cursor of its own gives the default arrow.
QCursor ScreenCursor(TCursor index);

// The hourglass while it lives (loading and saving files).
class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace plat
