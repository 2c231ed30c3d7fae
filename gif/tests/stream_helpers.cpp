/*
 * Implements the shared fixtures: a picture that keeps every warning message, byte builders, and
 * whole-picture load and save in the order header, frames, trailer.
 */
#include "gif/tests/stream_helpers.h"

#include <unistd.h>

#include <algorithm>

TTestPicture::TTestPicture() {
  // Messages are appended in arrival order, so tests can check both their text and their sequence.
  WarningHandler = [this](plat::TPersistent&, int, const std::string& m) { Warnings.push_back(m); };
}

TBytes Bytes(std::initializer_list<int> values) {
  TBytes b;
  for (int v : values) b.push_back(uint8_t(v));
  return b;
}

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const TBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

void LoadPicture(TGIFOwner& picture, const TBytes& data) {
  plat::TBufferStream s(data.data(), int64_t(data.size()));
  picture.ScreenHeader.LoadFromStream(s);
  picture.Frames.LoadFromStream(s, &picture);
  // A temporary trailer item reads the closing byte, and it is not kept in the picture.
  TGIFTrailer trailer(&picture);
  trailer.LoadFromStream(s);
}

TBytes SavePicture(TGIFOwner& picture) {
  plat::TMemoryStream s;
  picture.ScreenHeader.SaveToStream(s);
  picture.Frames.SaveToStream(s);
  TGIFTrailer trailer(&picture);
  trailer.SaveToStream(s);
  return s.Bytes();
}

TBytes SaveItem(TGIFItem& item) {
  plat::TMemoryStream s;
  item.SaveToStream(s);
  return s.Bytes();
}

TGIFSubImage* AddFrame(TGIFOwner& picture, int left, int top, int width, int height,
                       const TBytes& pixels) {
  auto* f = new TGIFSubImage(&picture);
  picture.Frames.Append(f);
  f->SetBounds(left, top, width, height);
  if (!pixels.empty())
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) f->PixelBuffer[size_t(i)] = pixels[size_t(i) % pixels.size()];
  return f;
}

void SetColors(TGIFColorMap& map, std::initializer_list<plat::TColor> colors) {
  // Resetting first makes the table hold exactly the given colours in the given order.
  map.Reset();
  for (plat::TColor c : colors) map.AddColor(c);
}
