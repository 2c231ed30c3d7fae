/*
 * Turns a colour value into plain 24-bit RGB, asking the display for system colours.
 */
#include "platform/graphics/Color.h"

#include "platform/graphics/Display.h"

namespace plat {

TColor ColorToRGB(TColor c) {
  if (IsSystemColor(c)) return Services::Display().SystemColor(int(c & 0xFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

}  // namespace plat
