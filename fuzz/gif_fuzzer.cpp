// The GIF stream reader on any bytes, then the writer on whatever was read.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gif/GIFImage.h"

namespace {

void Load(TGIFOwner& picture, plat::TStream& s) {
  picture.ScreenHeader.LoadFromStream(s);
  picture.Frames.LoadFromStream(s, &picture);
  TGIFTrailer trailer(&picture);
  trailer.LoadFromStream(s);
}

bool Save(TGIFOwner& picture, plat::TMemoryStream& out) {
  try {
    picture.ScreenHeader.SaveToStream(out);
    picture.Frames.SaveToStream(out);
    TGIFTrailer trailer(&picture);
    trailer.SaveToStream(out);
    return true;
  } catch (const GIFException&) {
    return false;  // no frames, or pixels outside their colour table
  }
}

// What rendering a frame can do, the first frames show; an animation of
// thousands of frames would only make each input slow.
constexpr int kRenderedFrames = 16;

// The first frames rendered plainly and dithered, drawn masked and tiled, and
// the first frame on the logical screen.
void Render(const uint8_t* data, size_t size) {
  TGIFImage picture;
  plat::TBufferStream in(data, int64_t(size));
  try {
    picture.LoadFromStream(in);
  } catch (const GIFException&) {
  }
  plat::TBitmap target(16, 16, plat::pf24bit);
  for (uint16_t options : {uint16_t(dfMasked), uint16_t(dfDither)}) {
    picture.PaintOptions = options;
    picture.DropBitmap();
    for (int i = 0; i < std::min(picture.Frames.ItemCount(), kRenderedFrames); ++i) {
      TGIFSubImage* frame = picture.Frames.FrameAt(i);
      frame->SetFramePalette(nullptr);
      frame->DiscardBitmap();
      frame->DiscardMask();
      try {
        frame->DrawFrame(target.Canvas(), plat::Rect(0, 0, 16, 16), true, (i & 1) != 0);
      } catch (const plat::Exception&) {  // no colour table anywhere, say
      }
    }
    try {
      picture.WholeBitmap();
    } catch (const plat::Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MaxGIFPixelBytes = 16 << 10;  // keeps each run small; the bound itself is what is tested
  TGIFOwner picture;
  plat::TBufferStream in(data, int64_t(size));
  try {
    Load(picture, in);
  } catch (const GIFException&) {
  }

  Render(data, size);

  plat::TMemoryStream written;
  if (Save(picture, written)) {
    TGIFOwner again;
    written.SetPosition(0);
    try {
      Load(again, written);
    } catch (const GIFException&) {
    }
    plat::TMemoryStream rewritten;
    Save(again, rewritten);
  }
  picture.ScreenHeader.ColorMap.Optimize();
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) picture.Frames.FrameAt(i)->LocalColorMap.Optimize();
  plat::TMemoryStream optimised;
  Save(picture, optimised);
  return 0;
}
