#pragma once
// A small animated GIF file, as the navigator and close tests open them.
#include <string>

#include "gif/GIFImage.h"

// n full frames of 8 x 6, frame i in colour i of red, green, blue, 30 ms each.
inline void WriteAnimation(const std::string& path, int n) {
  TGIFImage picture;
  picture.SetWidth(8);
  picture.SetHeight(6);
  for (plat::TColor c : {plat::clRed, plat::clLime, plat::clBlue}) picture.HeaderColorMap().AddColor(c);
  for (int i = 0; i < n; ++i) {
    auto* frame = new TGIFSubImage(&picture);
    picture.Frames.Append(frame);
    frame->SetBounds(0, 0, 8, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) frame->PixelAt(x, y) = uint8_t(i % 3);
    auto* control = new TGIFGraphicControlExtension(frame);
    frame->ExtensionList.Append(control);
    control->SetFrameDelay(3);
  }
  picture.SaveToFile(path);
}
