#pragma once
// Facts about the display the core asks for: the system colours and the
// screen's depth. Installed through plat::Services like the other services.
#include "platform/graphics/Color.h"
#include "platform/system/Services.h"

namespace plat {

class TDisplayService {
public:
  virtual ~TDisplayService() = default;
  virtual TColor SystemColor(int index) const = 0;  // RGB of a COLOR_* index
  virtual int ScreenBitsPerPixel() const = 0;
};

// The classic Windows colour scheme on a 32-bit screen: the headless default.
class TClassicDisplay : public TDisplayService {
public:
  TColor SystemColor(int index) const override;
  int ScreenBitsPerPixel() const override { return 32; }
};

}  // namespace plat
