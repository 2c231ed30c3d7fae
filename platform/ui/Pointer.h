#pragma once
// The mouse pointer while a tool drags: its position, moving it, and keeping
// it inside a rectangle of the screen. All coordinates are screen ones.
// Capturing the mouse needs no call: the widget that took the press gets
// every move and the release until the buttons are up.
#include <vector>

#include "platform/system/Types.h"

namespace plat {

class TPointer {
public:
  virtual ~TPointer() = default;
  // Clamped into the confinement while one holds.
  virtual TPoint Pos() const = 0;
  virtual void SetPos(TPoint p) = 0;
  // Right and bottom exclusive; an empty rectangle confines nothing.
  virtual void Confine(const TRect& screen) = 0;
  virtual void Release() = 0;
  // The confinement in force, or nullptr.
  virtual const TRect* Confinement() const = 0;
};

// The installed pointer, else the desktop's.
TPointer& Pointer();
// nullptr gives the desktop's back.
void InstallPointer(TPointer* pointer);

// The point moved to the nearest one inside r (right and bottom exclusive).
TPoint ClampToRect(TPoint p, const TRect& r);

// For tests: a position set by hand, every move and confinement recorded.
class TScriptedPointer : public TPointer {
public:
  TPoint Pos() const override;
  void SetPos(TPoint p) override;
  void Confine(const TRect& screen) override;
  void Release() override;
  const TRect* Confinement() const override { return FConfined ? &FRect : nullptr; }

  TPoint Position;
  std::vector<TPoint> Moves;  // every SetPos
  int Confines = 0, Releases = 0;

private:
  bool FConfined = false;
  TRect FRect;
};

}  // namespace plat
