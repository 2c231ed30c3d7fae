// The single-frame GIF document.
#include "documents/DocumentFiles.h"
#include "documents/GifDocuments.h"
#include "documents/GifKept.h"
#include "documents/GifParts.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "gif/GIFMaskChoice.h"
#include "platform/graphics/PixelRules.h"

TWorkGifImage::TWorkGifImage() {
  Comments.OnChange = [this](plat::TStringList&) { CommentChanged(); };
  SetCompression(uint8_t(DefaultGIFCompression));
}

void TWorkGifImage::Assign(const plat::TPersistent& source) {
  TWorkImage::Assign(source);
  if (auto* gif = dynamic_cast<const TWorkGifImage*>(&source)) {
    if (gif != this) {
      Comments.Assign(gif->Comments);
      EndComments.Assign(gif->EndComments);
    }
  } else if (!IsPlainBitmap(source)) {
    Comments.Clear();
    EndComments.Clear();
  }
}

bool TWorkGifImage::SameState(const TSelectBitmap& state) const {
  const auto* gif = dynamic_cast<const TWorkGifImage*>(&state);
  return TWorkImage::SameState(state) &&
         (!gif || (gif->Comments.Text() == Comments.Text() && gif->Compression == Compression &&
                   gif->Interlaced == Interlaced));
}

std::unique_ptr<TSelectBitmap> TWorkGifImage::Snapshot() const {
  auto state = std::make_unique<TWorkGifImage>();
  state->TSelectBitmap::Assign(*this);
  state->Comments.Assign(Comments);
  state->EndComments.Assign(EndComments);
  state->Compression = Compression;
  state->Interlaced = Interlaced;
  state->Modified = Modified;
  return state;
}

void TWorkGifImage::Restore(const TSelectBitmap& state) {
  Assign(state);
  if (auto* gif = dynamic_cast<const TWorkGifImage*>(&state)) {
    Compression = gif->Compression;
    Interlaced = gif->Interlaced;
  }
  Modified = state.Modified;  // not the comments' change notice
}

std::string TWorkGifImage::GetColorModes() const { return ColorModesText({1, 2, 3, 4, 5, 6, 7, 8}); }

void TWorkGifImage::SetCompression(uint8_t c) {
  if (c == Compression) return;
  Compression = c;
  Modified = true;
}

void TWorkGifImage::SetInterlaced(bool flag) {
  Interlaced = flag;
  Modified = true;
}

void TWorkGifImage::LoadFromFile(const std::string& path) {
  TGifReading reading;
  LoadFromPicture(*ReadGifPicture(path, &reading), path, &reading);
}

namespace {

// The first frame covers the screen and its pixels can be taken as they are.
bool WholeFrameTaken(TGIFImage& picture) {
  TGIFSubImage& first = *picture.Frames.FrameAt(0);
  return first.BoundValue(1) == 0 && first.BoundValue(2) == 0 && first.BoundValue(3) == picture.Width() &&
         first.BoundValue(4) == picture.Height() && !first.IsEmpty() && first.PixelBuffer &&
         !picture.DitherWhenDrawing();
}

}  // namespace

bool TWorkGifImage::TakeWholeFrame(TGIFImage& picture) {
  if (!WholeFrameTaken(picture)) return false;
  TGIFSubImage& first = *picture.Frames.FrameAt(0);
  const int w = picture.Width(), h = picture.Height();
  // The frame's colours as its rendering has them: 256 entries, black past the table.
  plat::TPaletteEntry entries[256] = {};
  plat::GetPaletteEntries(first.FramePalette(), 0, 256, entries);
  for (plat::TPaletteEntry& e : entries) e.peFlags = 0;
  const plat::HPALETTE palette = plat::CreatePalette(entries, 256);
  const plat::pixels::TDecoder decoder(plat::pf8bit, palette);
  uint32_t pixels[256];
  for (uint32_t i = 0; i < 256; ++i) pixels[i] = plat::SwapRB(decoder.Decode(i) & 0xFFFFFF);
  plat::TBitmap whole;
  whole.AllocateUnfilled(w, h, plat::pf32bit);  // every row is written below
  whole.SetPalette(palette);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = first.PixelRow(y);
    uint32_t* out = whole.Row32(y);
    for (int x = 0; x < w; ++x) out[x] = pixels[in[x]];
  }
  const bool transparent = picture.Transparent();
  TakeBitmap(whole, uint8_t(picture.MaxColorDepth()));
  SetTransparent(transparent);
  Comments.Clear();
  EndComments.Clear();
  return true;
}

void TWorkGifImage::LoadFromPicture(TGIFImage& file, const std::string& path, const TGifReading* read) {
  TGIFImage* const picture = &file;
  const TGifReading reading = read ? *read : TGifReading{};
  if (picture->Frames.ItemCount() == 0) RaiseGIFError("Image is empty");
  // Beside the picture, unless its frame is taken as it is: the frame drawn
  // at 8 bits, and a 24-bit copy of the screen when the frame does not cover
  // it. And the file's bytes.
  const int w = picture->Width(), h = picture->Height();
  const TGIFSubImage& drawn = *picture->Frames.FrameAt(0);
  const bool covers = drawn.BoundValue(3) == w && drawn.BoundValue(4) == h;
  const int64_t copies = WholeFrameTaken(*picture) ? 0
                         : int64_t(plat::BytesPerRow(w, 8)) * h + (covers ? 0 : int64_t(plat::BytesPerRow(w, 24)) * h);
  CheckScreenForFrames(*picture, 1, copies + (reading.Bytes ? int64_t(reading.Bytes->size()) : 0));
  TGIFSubImage& first = *picture->Frames.FrameAt(0);
  TGIFColorMap& global = picture->HeaderColorMap();
  // Everything that can fail is asked before the document changes.
  const bool transparent = first.GraphicControl && first.Transparent;
  // Without a control extension or a global table the frame's own colour 0 stands in.
  const plat::TColor transparentColor = first.GraphicControl ? first.GraphicControl->TransparentRGB()
                                        : global.Count() > 0  ? global.ColorAt(0)
                                                              : first.ActiveColorMap().ColorAt(0);
  // A picture of one whole frame is built once, in place; others are drawn as a screen.
  if (!TakeWholeFrame(*picture)) Assign(*picture);
  SetInterlaced(first.IsInterlaced());
  SetTransparent(transparent);
  SetTransparentColor(transparentColor);
  ReadFrameComments(first, Comments);
  ReadEndComments(*picture, EndComments);
  TWorkImage::LoadFromFile(path);
  KeepPicture(*this, *picture, reading.Bytes, !reading.CutShort && !reading.Unread);
  if (reading.Bytes) FileStamp.Fingerprint = plat::FingerprintOf(reading.Bytes->data(), reading.Bytes->size());
  // A single picture keeps what of its pixels the file holds.
  if (reading.CutShort) WarnCutShort(path);
  if (reading.Unread) WarnUnread(path, 1);
}

namespace {

// A colour of the picture's table that no pixel which shows holds: the
// transparent colour's when it can be, else the first, else a new entry
// while the table has room; -1 when every entry shows.
int SeeThroughEntry(TGIFColorMap& table, const bool (&shown)[256], int preferred) {
  const int n = std::min(table.Count(), 256);
  if (preferred >= 0 && preferred < n && !shown[preferred]) return preferred;
  for (int i = 0; i < n; ++i)
    if (!shown[i]) return i;
  return n < 256 ? table.AddColor(plat::clBlack) : -1;
}

// The global table, or, when it has no room for the colours of the rows top
// to bottom (but skip) that it lacks, a table of the frame's own that holds them.
TGIFColorMap& TableWithRoom(TGIFSubImage& g, TGIFColorMap& table, TTableIndex& index, const plat::TBitmap& b,
                            int top, int bottom, uint32_t skip) {
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> wanted;
  for (int y = top; y <= bottom && wanted.size() <= 255; ++y) {
    const uint32_t* row = b.Row32(y);
    for (int x = 0; x < b.Width(); ++x)
      if (const uint32_t pixel = row[x] & 0xFFFFFF; pixel != skip && seen.insert(pixel).second)
        wanted.push_back(SwapRedBlue(pixel));
  }
  if (wanted.size() > 255) return table;
  std::sort(wanted.begin(), wanted.end());
  int lacking = 0;
  for (uint32_t c : wanted) lacking += index.Find(plat::TColor(c)) < 0;
  // One entry stays free for the transparent index.
  if (table.Count() + lacking < 256) return table;
  g.LocalColorMap.Reset();
  for (uint32_t c : wanted) g.LocalColorMap.AddColor(plat::TColor(c));
  return g.LocalColorMap;
}

}  // namespace

// The group's frame writer would keep two screens of 32-bit colours and a
// copy of the picture for frames to come; a lone picture needs none: one
// pass finds what shows, one indexes it into the frame. The file is the same.
bool TWorkGifImage::WriteOnlyFrame(TGIFImage& picture) const {
  const plat::TBitmap& b = *Image;
  const int W = b.Width(), H = b.Height();
  if (Floating || GetBitsPerPixel() > 8 || W == 0 || H == 0) return false;
  // After quantising, the palette colour that took the transparent colour's place.
  const plat::TColor see = plat::ColorToRGB(NearestColor(GetTransparentColor())) & 0xFFFFFF;
  const uint32_t skip = GetTransparent() ? SwapRedBlue(see) : 0xFFFFFFFF;  // as a pixel
  int left = W, right = -1, top = H, bottom = -1;
  bool anyClear = false;
  // An opaque picture shows whole.
  if (!GetTransparent()) left = 0, right = W - 1, top = 0, bottom = H - 1;
  for (int y = 0; y < H && GetTransparent(); ++y) {
    const uint32_t* row = b.Row32(y);
    int first = -1, last = -1;
    for (int x = 0; x < W; ++x)
      if ((row[x] & 0xFFFFFF) == skip) anyClear = true;
      else last = x, first = first < 0 ? x : first;
    if (first < 0) continue;
    left = std::min(left, first), right = std::max(right, last);
    top = std::min(top, y), bottom = y;
  }
  // Nothing shows: one see-through pixel keeps the frame.
  if (right < 0) left = right = top = bottom = 0;
  auto* built = new TGIFSubImage(&picture);
  picture.AddFrame(built);
  TGIFSubImage& g = *built;
  AddCommentExtension(g, Comments);
  g.SetInterlacedFlag(Interlaced);
  auto* control = new TGIFGraphicControlExtension(&g);
  control->SetFrameDelay(0);
  control->SetDisposalMethod(0);
  g.ExtensionList.Append(control);
  const int w = right - left + 1, h = bottom - top + 1;
  g.SetBounds(left, top, w, h, false);  // every row is written below
  TGIFColorMap& global = picture.HeaderColorMap();
  TTableIndex globalIndex(global);
  // Mostly the table holds every colour: the pixels are indexed in one pass.
  int y = 0;
  while (y < h && globalIndex.IndexHeldRow(b.Row32(top + y) + left, w, g.PixelRow(y), skip)) ++y;
  TGIFColorMap& table = y == h ? global : TableWithRoom(g, global, globalIndex, b, top, bottom, skip);
  std::unique_ptr<TTableIndex> localIndex;
  if (&table != &global) localIndex = std::make_unique<TTableIndex>(table), y = 0;
  TTableIndex& colors = localIndex ? *localIndex : globalIndex;
  for (; y < h; ++y) colors.IndexRow(b.Row32(top + y) + left, w, g.PixelRow(y), skip);
  if (!anyClear) {
    DropEmptyControl(g);
    return true;
  }
  bool shown[256] = {};
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = b.Row32(top + y) + left;
    const uint8_t* px = g.PixelRow(y);
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) != skip) shown[px[x]] = true;
  }
  const int t = SeeThroughEntry(table, shown, colors.Find(see));
  // Every entry shows: what should show through is written with its colour.
  const uint8_t clear = t >= 0 ? uint8_t(t) : colors.IndexOf(see);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = b.Row32(top + y) + left;
    uint8_t* px = g.PixelRow(y);
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) == skip) px[x] = clear;
  }
  if (t >= 0) {
    control->SetTransparentIndex(t);
    control->SetHasTransparency(true);
  }
  DropEmptyControl(g);
  // Only a transparent index can let the code size drop.
  FinishFrameCodes(picture);
  return true;
}

void TWorkGifImage::SaveToFile(const std::string& path) {
  WriteDocumentFile(FileStamp, FileName, path, [&](plat::TStream& out) {
    plat::TMemoryStream kept;
    if (WriteKeptPicture(*this, kept)) {
      kept.SaveToStream(out);
      return;
    }
    // Written as an animation's frame is: one picture of the whole screen, no delay, no disposal.
    const std::unique_ptr<TGIFImage> picture = NewGifPicture(Compression);
    LoadColorTable(picture->HeaderColorMap(), *GetPalette());
    picture->SetWidth(Image->Width());
    picture->SetHeight(Image->Height());
    TFrameWay way;
    way.Comments = &Comments;
    way.Interlaced = Interlaced;
    way.Delay = 0;
    way.Disposal = 0;
    way.GlobalTable = true;
    way.SnapTransparent = true;
    if (!WriteOnlyFrame(*picture)) WriteGifPicture(*picture, *this, way);
    if (!WriteCarriedPicture(*this, *picture, out)) {
      AddEndComments(*picture, EndComments);
      picture->SaveToStream(out);
    }
  });
  TWorkImage::SaveToFile(path);
}
