#pragma once
// The drag in progress and the view's animation state: private to
// mainwindow/, included by the tool and view files only.
#include <cstdint>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/system/Types.h"

class TMainForm;

// Draws one step of a pixel tool at image point (x, y) and returns the
// measurement text of status panel 2.
using TDrawStep = void (TMainForm::*)(plat::TCanvas& canvas, int x, int y, std::string& text);

// What the rubber band does to the pixels it covers, fixed at its press.
enum TSelRule { srSelect, srUnselect, srToggle };

struct TDragState {
  plat::TPoint StartPoint;  // image pixels
  plat::TPoint LastPoint;
  TDrawStep DrawStep = nullptr;
  plat::TColor DrawColor = plat::clBlack;
  plat::TColor SecondColor = plat::clBlack;
  bool Drawing = false;
  bool MovingLayer = false;
  // 0 edge rectangle, 1 edge ellipse, 2 centre rectangle, 3 centre ellipse.
  uint8_t ClosedShapeKind = 0;
  int16_t SavedCursor = 9999;  // 9999: no cursor saved
  TSelRule SelRule = srSelect;
};

inline TDragState Drag;
inline uint32_t AntsPattern = 0xF0F0F0F0;
inline bool RepaintOnScroll = true;
