// A frame group as a GIF picture: for saving, for the thumbnail hint and for
// the animation player. Each frame is written as what it changes on the
// screen the frames before it leave, found on full colours before any colour
// is matched to the frame's table, so pixels carried over from earlier frames
// are never rewritten, and never altered.
#include <algorithm>
#include <memory>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/GifParts.h"
#include "documents/PaletteRemap.h"
#include "gif/GIFMaskChoice.h"

namespace {

constexpr uint32_t kClear = 0x1000000;  // nothing shown: the screen shows through

// The record of a reduced bitmap's 256 palette entries.
TWorkPalette RecordOf(const plat::TBitmap& bitmap) {
  TWorkPalette record;
  record.Count = 256;
  plat::TPaletteEntry entries[256] = {};
  plat::GetPaletteEntries(bitmap.Palette(), 0, 256, entries);
  for (int i = 0; i < 256; ++i) record.Entries[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
  return record;
}

// Deep frames are quantised to 256 colours with Floyd-Steinberg dithering.
void ReduceTo8Bits(TSelectBitmap& image) {
  plat::TBitmap copy;
  copy.Assign(*image.Image);
  const std::unique_ptr<plat::TBitmap> reduced = ReduceBitmapColors(copy, rmQuantize, dmFloydSteinberg, 8, nullptr);
  const TWorkPalette record = RecordOf(*reduced);
  image.SetBitsPerPixel(8);
  ApplyPalette(image, record, dmFloydSteinberg);
}

// A document frame ready to be written: its pixels at 8 bits at most, and
// what each pixel of the screen is to show (kClear where the frame is
// see-through; pixels past a smaller frame show what was there).
struct TPrepared {
  TSelectBitmap Image;
  std::vector<uint32_t> Shows;

  void Prepare(const TWorkFrame& frame, int screenWidth, int screenHeight, const std::vector<uint32_t>& outside) {
    Image.Assign(frame);
    if (Image.Floating) Image.DropSelection();
    if (Image.GetBitsPerPixel() > 8) ReduceTo8Bits(Image);
    Shows = outside;
    const bool transparent = Image.GetTransparent();
    const uint32_t see = plat::ColorToRGB(Image.GetTransparentColor()) & 0xFFFFFF;
    const plat::TBitmap& b = *Image.Image;
    const int w = std::min(b.Width(), screenWidth), h = std::min(b.Height(), screenHeight);
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = b.Row32(y);
      uint32_t* out = &Shows[size_t(y) * size_t(screenWidth)];
      for (int x = 0; x < w; ++x) {
        const uint32_t c = SwapRedBlue(row[x] & 0xFFFFFF);
        out[x] = transparent && c == see ? kClear : c;
      }
    }
  }
};

struct TRect {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive; empty when Right < Left
  void Add(int x, int y) {
    Left = std::min(Left, x), Right = std::max(Right, x);
    Top = std::min(Top, y), Bottom = std::max(Bottom, y);
  }
  bool Empty() const { return Right < Left; }
};

bool HasTwice(TGIFColorMap& table) {
  std::vector<uint32_t> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(table.ColorAt(i));
  std::sort(colors.begin(), colors.end());
  return std::adjacent_find(colors.begin(), colors.end()) != colors.end();
}

// An index of the table that no pixel which must show holds: the one of the
// frame's own transparent colour when it can be, else the first, else a new
// entry while the table has room; -1 when every entry shows.
int SeeThroughIndex(TGIFColorMap& table, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& freedom,
                    int preferred) {
  bool shown[256] = {};
  for (size_t i = 0; i < pixels.size(); ++i)
    if (freedom[i] == pfKeep) shown[pixels[i]] = true;
  const int n = std::min(table.Count(), 256);
  if (preferred >= 0 && preferred < n && !shown[preferred]) return preferred;
  for (int i = 0; i < n; ++i)
    if (!shown[i]) return i;
  return n < 256 ? table.AddColor(plat::clBlack) : -1;
}

// The frame's table and how colours are found in it.
TGIFColorMap& TableFor(TGIFImage& picture, TGIFSubImage& g, const TWorkFrame& frame, const TSelectBitmap& image) {
  auto* uniform = dynamic_cast<const TUniformFrame*>(&frame);
  if (uniform && !uniform->LocalPalette) return picture.HeaderColorMap();
  LoadColorTable(g.LocalColorMap, *image.GetPalette());
  return g.LocalColorMap;
}

void AddExtensions(TGIFImage& picture, TGIFSubImage& g, const TWorkFrame& frame, int index) {
  auto* group = dynamic_cast<const TGifImageGroup*>(frame.Group);
  if (index == 0 && (!group || group->LoopExtension || group->LoopCount != 0)) {
    auto* loop = new TGIFAppExtNSLoop(&g);
    loop->LoopCount = uint16_t(group ? group->LoopCount : 0);
    g.ExtensionList.Append(loop);
  }
  auto* gif = dynamic_cast<const TWorkGifFrame*>(&frame);
  if (gif) {
    AddCommentExtension(g, gif->Comments);
    g.SetInterlacedFlag(gif->Interlaced);
  }
  auto* control = new TGIFGraphicControlExtension(&g);
  control->SetFrameDelay(gif ? gif->Delay / 10 : 30);
  control->SetDisposalMethod(gif ? gif->Disposal : 2);
  g.ExtensionList.Append(control);
  (void)picture;
}

// The screen as the written frames leave it.
class TScreenWriter {
public:
  TScreenWriter(TGIFImage& picture, int w, int h)
      : FPicture(picture), W(w), H(h), FShown(size_t(w) * size_t(h), kClear), FShownIndex(FShown.size(), -1) {}
  const std::vector<uint32_t>& Shown() const { return FShown; }
  std::vector<TCodedSize> Sizes;  // by frame

  // Writes the frame as what it changes of the screen; next is what the
  // frame after it shows (nullptr for the last), which a frame restoring to
  // background must not leave shown. What its pixels code to, where the
  // masking knows it, goes to Sizes.
  void Write(const TWorkFrame& frame, const TPrepared& now, const TPrepared* next) {
    auto* built = new TGIFSubImage(&FPicture);
    const int index = FPicture.AddFrame(built);
    TGIFSubImage& g = *built;
    AddExtensions(FPicture, g, frame, index);
    TGIFGraphicControlExtension& control = *g.GraphicControl;
    const int disposal = control.DisposalMethod();
    TGIFColorMap& table = TableFor(FPicture, g, frame, now.Image);
    TTableIndex colors(table);

    // What changes, and what a frame restoring to background must cover.
    TRect r;
    for (int y = 0; y < H; ++y) {
      const size_t row = size_t(y) * size_t(W);
      const uint32_t *shows = &now.Shows[row], *shown = &FShown[row];
      const uint32_t* after = disposal == 2 && next ? &next->Shows[row] : nullptr;
      auto changes = [&](int x) { return shows[x] != shown[x] || (after && shows[x] != kClear && after[x] == kClear); };
      int left = 0, right = W - 1;
      while (left < W && !changes(left)) ++left;
      if (left == W) continue;
      while (!changes(right)) --right;
      r.Add(left, y), r.Add(right, y);
    }
    if (r.Empty()) r.Add(0, 0);  // nothing changes: one see-through pixel keeps the frame and its time
    const int w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
    g.SetBounds(r.Left, r.Top, w, h);

    // On the global table without a colour twice, a pixel that stays shows
    // the entry it showed.
    const bool byShownIndex = &table == &FPicture.HeaderColorMap() && !HasTwice(table);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h)), freedom(pixels.size(), pfKeep);
    const uint32_t see = now.Image.GetTransparent() ? plat::ColorToRGB(now.Image.GetTransparentColor()) & 0xFFFFFF : kClear;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t p = size_t(r.Top + y) * size_t(W) + size_t(r.Left + x), k = size_t(y) * size_t(w) + size_t(x);
        const uint32_t c = now.Shows[p];
        if (c == FShown[p]) {
          const int found = c == kClear ? -1 : byShownIndex && FShownIndex[p] >= 0 ? FShownIndex[p] : colors.Find(c);
          freedom[k] = found >= 0 ? pfFree : pfClear;
          pixels[k] = uint8_t(std::max(found, 0));
        } else {
          // See-through where the screen shows a colour: only a frame before could have wiped it.
          pixels[k] = colors.IndexOf(c == kClear ? see & 0xFFFFFF : c);
        }
      }
    // Peers show the screen no frame covers see-through only behind a
    // transparent first frame, wherever that frame's own rectangle lies.
    const bool uncovered = index == 0 && std::find(now.Shows.begin(), now.Shows.end(), kClear) != now.Shows.end();
    if (uncovered || std::find(freedom.begin(), freedom.end(), pfClear) != freedom.end()) {
      const int t = SeeThroughIndex(table, pixels, freedom, see == kClear ? -1 : colors.Find(see));
      if (t >= 0) {
        for (size_t k = 0; k < pixels.size(); ++k)
          if (freedom[k] == pfClear) pixels[k] = uint8_t(t);
        control.SetTransparentIndex(t);
        control.SetHasTransparency(true);
      } else {
        // Every entry shows: what should show through is written with its colour.
        for (size_t k = 0; k < pixels.size(); ++k)
          if (freedom[k] == pfClear) {
            const size_t p = size_t(r.Top + k / size_t(w)) * size_t(W) + size_t(r.Left + k % size_t(w));
            pixels[k] = colors.IndexOf(FShown[p] == kClear ? see & 0xFFFFFF : FShown[p]), freedom[k] = pfKeep;
          }
      }
    }
    std::copy(pixels.begin(), pixels.end(), g.PixelBuffer.get());
    Sizes.resize(size_t(index) + 1);
    MaskFreePixels(g, freedom, false, false, &Sizes[size_t(index)]);
    Show(g, r, disposal);
  }

private:
  // The screen while the frame shows, then after its disposal: restoring to
  // the previous screen leaves it as it was.
  void Show(TGIFSubImage& g, const TRect& r, int disposal) {
    const int w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
    if (disposal == 3) return;
    const int t = g.Transparent && g.GraphicControl ? g.GraphicControl->TransparentIndex() : -1;
    TGIFColorMap& table = g.ActiveColorMap();
    uint32_t colors[256];
    int16_t indices[256];
    const bool global = &table == &FPicture.HeaderColorMap();
    for (int i = 0; i < 256; ++i) {
      colors[i] = i < table.Count() ? table.ColorAt(i) : plat::clBlack;
      indices[i] = int16_t(global && i < table.Count() ? i : -1);
    }
    for (int y = 0; y < h; ++y) {
      const size_t row = size_t(r.Top + y) * size_t(W) + size_t(r.Left);
      uint32_t* s = &FShown[row];
      int16_t* at = &FShownIndex[row];
      const uint8_t* px = g.PixelRow(y);
      for (int x = 0; x < w; ++x) {
        if (disposal == 2) s[x] = kClear, at[x] = -1;
        else if (px[x] != t) s[x] = colors[px[x]], at[x] = indices[px[x]];
      }
    }
  }

  TGIFImage& FPicture;
  const int W, H;
  std::vector<uint32_t> FShown;
  std::vector<int16_t> FShownIndex;  // the global table's entry that shows it, -1 for another table's
};

}  // namespace

void AddGifFrame(TGIFImage& picture, const TWorkFrame& frame, TSelectBitmap& scratch) {
  scratch.Assign(frame);
  if (scratch.Floating) scratch.DropSelection();
  if (scratch.GetBitsPerPixel() > 8) ReduceTo8Bits(scratch);
  auto* uniform = dynamic_cast<const TUniformFrame*>(&frame);
  const bool global = uniform && !uniform->LocalPalette;
  std::unique_ptr<TGIFSubImage> built = FrameFromImage(picture, *scratch.Image, global ? nullptr : scratch.GetPalette());
  TGIFSubImage& g = *built;
  const int index = picture.AddFrame(built.release());
  AddExtensions(picture, g, frame, index);
  // The scratch copy's transparent colour: after quantising, the palette colour that took its place.
  const bool transparent = scratch.GetTransparent();
  if (transparent) g.GraphicControl->SetTransparentRGB(scratch.NearestColor(scratch.GetTransparentColor()));
  g.GraphicControl->SetHasTransparency(transparent);
}

std::unique_ptr<TGIFImage> BuildGifImage(const TImageGroup& group) {
  auto* gifGroup = dynamic_cast<const TGifImageGroup*>(&group);
  std::unique_ptr<TGIFImage> picture = NewGifPicture(gifGroup ? gifGroup->Compression : DefaultGIFCompression);
  picture->DitherMode = dmNearest;
  if (group.Palette->Count >= 1 && group.Palette->Count <= 256) LoadColorTable(picture->HeaderColorMap(), *group.Palette);
  const int n = group.Count();
  if (n == 0) return picture;
  // The screen holds the largest frame; frames smaller than it leave the rest as it is.
  int w = 0, h = 0;
  for (int i = 0; i < n; ++i)
    w = std::max(w, group.GetFrame(i)->Image->Width()), h = std::max(h, group.GetFrame(i)->Image->Height());
  if (w == 0 || h == 0) return picture;
  picture->SetWidth(w);
  picture->SetHeight(h);
  TScreenWriter screen(*picture, w, h);
  auto now = std::make_unique<TPrepared>(), next = std::make_unique<TPrepared>();
  now->Prepare(*group.GetFrame(0), w, h, screen.Shown());
  for (int i = 0; i < n; ++i) {
    // A smaller next frame keeps what this one shows; past it, this frame's own view stands in.
    if (i + 1 < n) next->Prepare(*group.GetFrame(i + 1), w, h, now->Shows);
    screen.Write(*group.GetFrame(i), *now, i + 1 < n ? next.get() : nullptr);
    std::swap(now, next);
  }
  FinishFrameCodes(*picture, &screen.Sizes);
  if (gifGroup) AddEndComments(*picture, gifGroup->EndComments);
  return picture;
}

std::unique_ptr<plat::TMemoryStream> GifGroupToStream(const TImageGroup& group) {
  auto stream = std::make_unique<plat::TMemoryStream>();
  BuildGifImage(group)->SaveToStream(*stream);
  return stream;
}
