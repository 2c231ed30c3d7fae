// A frame group as a GIF picture: for saving, for the thumbnail hint and for
// the animation player. Each frame is written as what it changes on the
// screen the frames before it leave, found on full colours before any colour
// is matched to the frame's table, so pixels carried over from earlier frames
// are never rewritten, and never altered.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/GifKept.h"
#include "documents/GifParts.h"
#include "documents/PaletteRemap.h"
#include "gif/GIFMaskChoice.h"

namespace {

constexpr uint32_t kClear = kScreenClear;
constexpr uint32_t kWiped = kScreenWiped;

constexpr uint32_t kUncovered = kScreenUncovered;

bool Cleared(uint32_t c) { return c == kClear || c == kWiped || c == kUncovered || ScreenUnknown(c); }

// What an unknown screen pixel shows in the document.
uint32_t UnknownOf(uint32_t c) { return c & ~kScreenUnknownOf; }

// The picture's depth held while frames are coded, worked out by the holder.
struct THeldDepth {
  THeldDepth(TGIFOwner& picture, int depth) : Picture(picture) { Picture.HeldDepth = depth; }
  ~THeldDepth() { Picture.HeldDepth = -1; }
  TGIFOwner& Picture;
};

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
  uint32_t WipeColor = kClear;  // what kWiped pixels show in the document, kClear when none
  uint32_t UncoveredColor = kClear;  // the same for kUncovered
  const TSelectBitmap* Source = nullptr;  // the document frame

  void Prepare(const TSelectBitmap& frame, const TFrameWay& way, int screenWidth, int screenHeight,
               const std::vector<uint32_t>& outside) {
    Source = &frame;
    Image.Assign(frame);
    if (Image.Floating) Image.DropSelection();
    if (Image.GetBitsPerPixel() > 8) ReduceTo8Bits(Image);
    // After quantising, the palette colour that took the transparent colour's place.
    if (way.SnapTransparent) Image.SetTransparentColor(Image.NearestColor(Image.GetTransparentColor()));
    Shows = outside;
    WipeColor = UncoveredColor = kClear;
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
    // What shows only because a disposal wiped it stays wiped where the pixel still shows it.
    auto* gif = dynamic_cast<const TWorkGifFrame*>(&frame);
    if (!gif || !gif->Cleared) return;
    for (const TWorkGifFrame::TCleared& r : *gif->Cleared) {
      const uint32_t color = plat::ColorToRGB(r.Color) & 0xFFFFFF;
      (r.Uncovered ? UncoveredColor : WipeColor) = color;
      const uint32_t state = r.Uncovered ? kUncovered : kWiped;
      for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, h); ++y) {
        uint32_t* out = &Shows[size_t(y) * size_t(screenWidth)];
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, w); ++x)
          if (out[x] == color) out[x] = state;
      }
    }
  }
};

// The prepared frame is the file's and shows the colours it was read with where where(x, y) holds.
bool ShowsAsRead(const TPrepared& prepared, const std::function<bool(int, int)>& where) {
  auto* gif = dynamic_cast<const TWorkGifFrame*>(prepared.Source);
  return gif && gif->Read && ShowsLookWhere(*gif, gif->Read->Picture, where);
}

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

// The frame's table: the picture's global one, or one of its own from the image's palette.
TGIFColorMap& TableFor(TGIFImage& picture, TGIFSubImage& g, const TFrameWay& way, const TSelectBitmap& image) {
  if (way.GlobalTable) return picture.HeaderColorMap();
  LoadColorTable(g.LocalColorMap, *image.GetPalette());
  return g.LocalColorMap;
}

void AddExtensions(TGIFSubImage& g, const TFrameWay& way, int index) {
  if (index == 0 && way.Loop) {
    auto* loop = new TGIFAppExtNSLoop(&g);
    loop->LoopCount = way.LoopCount;
    g.ExtensionList.Append(loop);
  }
  if (way.Comments) AddCommentExtension(g, *way.Comments);
  g.SetInterlacedFlag(way.Interlaced);
  auto* control = new TGIFGraphicControlExtension(&g);
  control->SetFrameDelay(DelayCentiseconds(way.Delay));
  control->SetDisposalMethod(way.Disposal);
  g.ExtensionList.Append(control);
}

// The disposal written for a frame whose document disposal is wanted: values
// past 3 mean nothing to most readers and restore the previous screen to
// others, and restoring before the first frame is read two ways: both stay.
int WrittenDisposal(int wanted, int index) {
  if (wanted > 3) return 1;
  if (wanted == 3 && index == 0) return 2;
  return wanted;
}

// The screen as the written frames leave it.
class TScreenWriter {
public:
  // shown: what the screen shows before the first frame written, kClear
  // where it is see-through in every reader, kScreenUnknown where a reader
  // may show anything; first: the index in the file of that frame.
  TScreenWriter(TGIFImage& picture, int w, int h, std::vector<uint32_t> shown, int first)
      : FPicture(picture), W(w), H(h), FShown(std::move(shown)), FShownIndex(FShown.size(), -1), FFirst(first) {
    for (int i = 0; i < picture.Frames.ItemCount(); ++i) FDepth = std::max(FDepth, picture.Frames.FrameAt(i)->ColorDepth());
    // What an opaque frame's disposal 2 shows in the file written, where the document reads it.
    TGIFColorMap& global = picture.HeaderColorMap();
    FWipe = global.Count() > 0 ? plat::ColorToRGB(picture.BackgroundRGB()) & 0xFFFFFF : 0;
    // What the screen no frame covers shows behind an opaque first frame.
    const int background = picture.ScreenHeader.ScreenDescriptor[5];
    FUncovered = global.Count() == 0 ? kClear
                 : background < global.Count() ? FWipe
                                               : plat::ColorToRGB(global.ColorAt(0)) & 0xFFFFFF;
  }
  const std::vector<uint32_t>& Shown() const { return FShown; }
  std::vector<TCodedSize> Sizes;  // by frame
  bool ShowsThrough = false;      // a frame after the first may show see-through
  const std::vector<uint8_t>* File = nullptr;  // the bytes the group was read from, when it was

  // Writes the frame as what it changes of the screen; next is what the
  // frame after it shows (nullptr for the last), which a frame restoring to
  // background must not leave shown. What its pixels code to, where the
  // masking knows it, goes to Sizes.
  void Write(const TFrameWay& way, TPrepared& now, const TPrepared* next) {
    const int at = FFirst + FPicture.Frames.ItemCount();
    // Behind an opaque first frame, what no frame covers is each reader's
    // own: a first frame that stays opaque where it draws leaves it so.
    const bool keepsUncovered = at == 0 && KeepsUncovered(way, now, next);
    int disposal = 0;
    TRect r = Plan(way, now, next, at, disposal);
    auto* built = new TGIFSubImage(&FPicture);
    const int index = FPicture.AddFrame(built);
    TGIFSubImage& g = *built;
    AddExtensions(g, way, FFirst + index);
    TGIFGraphicControlExtension& control = *g.GraphicControl;
    control.SetDisposalMethod(disposal);
    TGIFColorMap* chosen = &TableFor(FPicture, g, way, now.Image);
    if (r.Empty()) r.Add(0, 0);  // nothing changes: one see-through pixel keeps the frame and its time
    const int w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
    g.SetBounds(r.Left, r.Top, w, h);
    // Peers show the screen no frame covers see-through only behind a
    // transparent first frame, wherever that frame's own rectangle lies.
    // Restoring to background is see-through in every reader only from a frame with a transparent index.
    // A reader that sees no transparent index in the first frame may show
    // nothing see-through in any frame after it.
    const bool uncovered = FFirst + index == 0 && !keepsUncovered &&
                           (ShowsThrough || std::find(now.Shows.begin(), now.Shows.end(), kClear) != now.Shows.end());
    // An opaque frame's wipe that the next frame shows as the file's wipes needs no transparent index.
    bool wipesThrough = disposal == 2 && !WipesOnly(r, next);
    int room = 256;
    TGIFColorMap& table = RoomFor(g, *chosen, now, next, r, uncovered || wipesThrough, room);
    TTableIndex colors(table, room);
    // Some readers wipe an opaque frame to its own table's background entry
    // (a first frame that keeps the uncovered screen stays opaque).
    wipesThrough |= disposal == 2 && !keepsUncovered && !ShowsWipe(table);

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
          const int found = Cleared(c) ? -1 : byShownIndex && FShownIndex[p] >= 0 ? FShownIndex[p] : colors.Find(c);
          freedom[k] = found >= 0 ? pfFree : pfClear;
          pixels[k] = uint8_t(std::max(found, 0));
        } else {
          // See-through where the screen shows a colour: only a frame before could have wiped it.
          pixels[k] = colors.IndexOf(Cleared(c) ? see & 0xFFFFFF : c);
        }
      }
    if (uncovered || wipesThrough || std::find(freedom.begin(), freedom.end(), pfClear) != freedom.end()) {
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
            pixels[k] = colors.IndexOf(FShown[p] >= kClear ? see & 0xFFFFFF : FShown[p]), freedom[k] = pfKeep;
          }
        if (disposal == 2) control.SetDisposalMethod(1);
      }
    }
    // A frame that leaves the uncovered screen or an opaque wipe as the
    // file's did takes no transparent index for its free pixels.
    if (!control.HasTransparency() && (keepsUncovered || (control.DisposalMethod() == 2 && !wipesThrough)))
      std::replace(freedom.begin(), freedom.end(), uint8_t(pfFree), uint8_t(pfKeep));
    std::copy(pixels.begin(), pixels.end(), g.PixelBuffer.get());
    Sizes.resize(size_t(index) + 1);
    // The picture's depth from the frames written so far, whose tables are
    // final, rather than a walk over every frame for each one written.
    {
      const THeldDepth held(FPicture, std::max({FDepth, FPicture.HeaderColorMap().BitDepth(), g.ColorDepth()}));
      MaskFreePixels(g, freedom, false, false, &Sizes[size_t(index)]);
    }
    FDepth = std::max(FDepth, g.ColorDepth());
    Show(g, r, control.DisposalMethod());
  }

private:
  // The frame's disposal, and the screen rectangle it changes or must cover
  // to wipe what the next frame shows wiped. A wipe the frames before did
  // not give, or that shows another colour in the file written, shows the
  // document's colour.
  TRect Plan(const TFrameWay& way, TPrepared& now, const TPrepared* next, int at, int& disposal) const {
    // Where the file's own frames left the screen to each reader (a first
    // frame restoring what was before it, disposals past 3, indices past a
    // table) and the file's frame drew nothing since, a pixel that shows
    // what the document read there stays each reader's.
    const TScreenBits* unsure = UnsureOf(now);
    if (now.WipeColor != kClear || now.UncoveredColor != kClear || unsure)
      for (size_t p = 0; p < now.Shows.size(); ++p) {
        uint32_t& c = now.Shows[p];
        if (unsure && (*unsure)[p] && ScreenUnknown(FShown[p]) && UnknownOf(FShown[p]) == c) c = FShown[p];
        if (c == kWiped && (FShown[p] != kWiped || now.WipeColor != FWipe)) c = now.WipeColor;
        if (c == kUncovered && (FShown[p] != kUncovered || now.UncoveredColor != FUncovered)) c = now.UncoveredColor;
      }
    disposal = ChooseDisposal(way.Disposal, at, now, next);
    TRect r;
    for (int y = 0; y < H; ++y) {
      const size_t row = size_t(y) * size_t(W);
      const uint32_t *shows = &now.Shows[row], *shown = &FShown[row];
      const uint32_t* after = disposal == 2 && next ? &next->Shows[row] : nullptr;
      auto changes = [&](int x) {
        return shows[x] != shown[x] ||
               (after && ((shows[x] != kClear && after[x] == kClear) || (shows[x] != kWiped && after[x] == kWiped)));
      };
      int left = 0, right = W - 1;
      while (left < W && !changes(left)) ++left;
      if (left == W) continue;
      while (!changes(right)) --right;
      r.Add(left, y), r.Add(right, y);
    }
    return r;
  }

  // The first frame can leave the screen no frame covers to each reader, as
  // an opaque first frame of the file did: the document's colour there is
  // the one the file written gives it, and the frame needs no transparent
  // index: it draws a colour on every pixel of what it changes, and wipes
  // only what the next frame shows wiped; and no frame after it is to show
  // see-through, which a reader that finds no transparent index in the
  // first frame shows in the colour of each frame's own. Else the screen
  // starts see-through.
  bool KeepsUncovered(const TFrameWay& way, TPrepared& now, const TPrepared* next) {
    if (ShowsThrough) return false;
    // A first frame that covers the screen shows it uncovered only to the
    // frame after it, restoring what was before it.
    const uint32_t color = now.UncoveredColor != kClear ? now.UncoveredColor : next ? next->UncoveredColor : kClear;
    if (color == kClear || color != FUncovered) return false;
    // Some readers keep a first frame that restores what was before it under
    // the frames after it: it restores only where it shows what the file's did.
    if (way.Disposal == 3 && next && !ShowsAsRead(now, [&](int x, int y) {
          return x < W && y < H && next->Shows[size_t(y) * size_t(W) + size_t(x)] == kUncovered;
        }))
      return false;
    std::fill(FShown.begin(), FShown.end(), kUncovered);
    FUncoveredKept = true;
    int disposal = 0;
    const TRect r = Plan(way, now, next, 0, disposal);
    bool opaque = !r.Empty() && (disposal != 2 || WipesOnly(r, next));
    for (int y = r.Top; y <= r.Bottom && opaque; ++y)
      for (int x = r.Left; x <= r.Right && opaque; ++x) opaque = !Cleared(now.Shows[size_t(y) * size_t(W) + size_t(x)]);
    if (!opaque) std::fill(FShown.begin(), FShown.end(), kClear);
    return FUncoveredKept = opaque;
  }

  // The table, or, when it lacks colours the frame writes or the transparent
  // index the frame needs, a table of the frame's own: one that holds its
  // colours, or, where no table of 256 can, the colours that cover the most
  // pixels, here and where the next frame shows them through, when that
  // shows more of them as they are than the table does. A colour is matched
  // to its nearest only where neither holds it. clears:
  // the frame is to have a transparent index whatever it writes; room: the
  // entries colours may fill in the table returned, 255 where that index
  // needs the last.
  TGIFColorMap& RoomFor(TGIFSubImage& g, TGIFColorMap& table, const TPrepared& now, const TPrepared* next,
                        const TRect& r, bool clears, int& room) const {
    TTableIndex index(table);
    std::vector<uint32_t> wanted;
    bool missing = false, used[256] = {};
    size_t needing = 0;  // pixels that show only through the transparent index on this table
    for (int y = r.Top; y <= r.Bottom; ++y)
      for (int x = r.Left; x <= r.Right; ++x) {
        const size_t p = size_t(y) * size_t(W) + size_t(x);
        const uint32_t c = now.Shows[p];
        if (c >= kClear || c == FShown[p]) {
          needing += c >= kClear || index.Find(plat::TColor(c)) < 0;
          continue;
        }
        // A pixel the next frame shows through counts twice: a colour lost shows there too.
        wanted.push_back(c << 1 | uint32_t(next && next->Shows[p] == c));
        const int found = index.Find(plat::TColor(c));
        missing |= found < 0;
        if (found >= 0) used[found] = true;
      }
    const bool spare = table.Count() < 256 || std::find(std::begin(used), std::end(used), false) != std::end(used);
    const bool shows = spare || (!clears && needing == 0);  // the table shows every pixel it holds
    if (!missing && shows) return table;
    std::sort(wanted.begin(), wanted.end());
    // Each colour once, with what losing it costs: the pixels that show it
    // here and through the next frame.
    struct TCount {
      uint32_t Color, Cost;
    };
    std::vector<TCount> counts;
    for (uint32_t k : wanted) {
      if (counts.empty() || counts.back().Color != k >> 1) counts.push_back({k >> 1, 0});
      counts.back().Cost += 1 + (k & 1);
    }
    int lacking = 0;
    size_t held = 0;  // pixels the table shows as they are, here and through the next frame
    for (const TCount& e : counts)
      if (index.Find(plat::TColor(e.Color)) < 0) ++lacking;
      else held += e.Cost;
    // One entry stays free for the transparent index.
    if (table.Count() + lacking < 256) return table;
    // Without the index, a frame that must wipe cannot: nothing it holds counts.
    if (!shows) held = clears ? 0 : held - std::min(held, needing);
    const size_t fits = clears || needing > 0 ? 255 : 256;
    if (counts.size() > fits) {
      std::nth_element(counts.begin(), counts.begin() + ptrdiff_t(fits), counts.end(), [](const TCount& a, const TCount& b) {
        return a.Cost != b.Cost ? a.Cost > b.Cost : a.Color < b.Color;
      });
      counts.resize(fits);
      size_t covered = 0;
      for (const TCount& e : counts) covered += e.Cost;
      if (covered <= held) return table;
      std::sort(counts.begin(), counts.end(), [](const TCount& a, const TCount& b) { return a.Color < b.Color; });
    }
    g.LocalColorMap.Reset();
    for (const TCount& e : counts) g.LocalColorMap.AddColor(plat::TColor(e.Color));
    room = int(fits);
    return g.LocalColorMap;
  }

  // What readers may show otherwise than the document once the prepared
  // frame is drawn, while it is a frame of the file written over.
  const TScreenBits* UnsureOf(const TPrepared& prepared) const {
    auto* gif = dynamic_cast<const TWorkGifFrame*>(prepared.Source);
    const TGifFrameRead* read = gif ? gif->Read.get() : nullptr;
    const bool ours = read && read->Unsure && read->File.get() == File && read->Unsure->size() == FShown.size();
    return ours ? read->Unsure.get() : nullptr;
  }

  // The table's entry at the background index shows what the file's opaque wipes show.
  bool ShowsWipe(TGIFColorMap& table) const {
    const int background = FPicture.ScreenHeader.ScreenDescriptor[5];
    return background < table.Count() && (plat::ColorToRGB(table.ColorAt(background)) & 0xFFFFFF) == FWipe;
  }

  // An opaque frame restoring to background leaves what the file's opaque
  // wipes left: the next frame shows only that where this one stood.
  bool WipesOnly(const TRect& r, const TPrepared* next) const {
    if (!next) return false;
    bool wiped = false;
    for (int y = r.Top; y <= r.Bottom; ++y)
      for (int x = r.Left; x <= r.Right; ++x) {
        const uint32_t c = next->Shows[size_t(y) * size_t(W) + size_t(x)];
        if (c == kClear) return false;
        wiped |= c == kWiped;
      }
    return wiped;
  }

  // The frame's disposal: restoring to background where the next frame shows
  // through, or shows wiped, what this one, or the screen it restores, leaves
  // shown, since only a frame's disposal can wipe the screen for the next
  // one; restoring to the previous screen where the next frame shows
  // uncovered what this one covers.
  int ChooseDisposal(int wanted, int index, const TPrepared& now, const TPrepared* next) const {
    int d = WrittenDisposal(wanted, index);
    if (!next) return d;
    // A first frame that keeps the uncovered screen restores it as the
    // file's did, where the next frame shows it uncovered.
    if (wanted == 3 && index == 0 && FUncoveredKept)
      for (size_t p = 0; p < FShown.size() && d != 3; ++p)
        if (next->Shows[p] == kUncovered && now.Shows[p] != kUncovered) d = 3;
    if (d == 2) return d;
    const std::vector<uint32_t>& left = d == 3 ? FShown : now.Shows;
    bool wipes = false, uncovers = false, restores = index > 0 || FUncoveredKept;
    for (size_t p = 0; p < left.size() && !(wipes && !restores); ++p) {
      const uint32_t shows = next->Shows[p], before = FShown[p];
      if (shows < kClear && before < kClear) continue;  // a colour the next frame draws itself
      // Only restoring brings back what no frame covered, or each reader's own.
      const bool own = ScreenUnknown(before) && UnknownOf(before) == shows;
      if ((shows != kClear && shows != kWiped && shows != kUncovered && !own) || shows == left[p] ||
          (ScreenUnknown(left[p]) && UnknownOf(left[p]) == shows))
        continue;
      wipes |= shows == kClear || shows == kWiped;
      uncovers |= shows == kUncovered || own;
      restores &= shows == before || own;
    }
    return uncovers && restores ? 3 : wipes ? 2 : d;
  }

  // The screen while the frame shows, then after its disposal: restoring to
  // the previous screen leaves it as it was.
  void Show(TGIFSubImage& g, const TRect& r, int disposal) {
    const int w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
    const int t = g.Transparent && g.GraphicControl ? g.GraphicControl->TransparentIndex() : -1;
    if (disposal == 3) return;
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
        if (disposal == 2) s[x] = t >= 0 ? kClear : kWiped, at[x] = -1;
        else if (px[x] != t) s[x] = colors[px[x]], at[x] = indices[px[x]];
      }
    }
  }

  TGIFImage& FPicture;
  const int W, H;
  std::vector<uint32_t> FShown;
  std::vector<int16_t> FShownIndex;  // the global table's entry that shows it, -1 for another table's
  const int FFirst;
  int FDepth = 0;  // the deepest table of the frames written
  uint32_t FWipe = 0, FUncovered = kClear;
  bool FUncoveredKept = false;  // the first frame written leaves the uncovered screen to each reader
};

}  // namespace

void AddGifFrame(TGIFImage& picture, const TWorkFrame& frame, TSelectBitmap& scratch) {
  scratch.Assign(frame);
  if (scratch.Floating) scratch.DropSelection();
  if (scratch.GetBitsPerPixel() > 8) ReduceTo8Bits(scratch);
  const TFrameWay way = WayOf(frame);
  std::unique_ptr<TGIFSubImage> built = FrameFromImage(picture, *scratch.Image, way.GlobalTable ? nullptr : scratch.GetPalette());
  TGIFSubImage& g = *built;
  const int index = picture.AddFrame(built.release());
  AddExtensions(g, way, index);
  // The scratch copy's transparent colour: after quantising, the palette colour that took its place.
  const bool transparent = scratch.GetTransparent();
  if (transparent) g.GraphicControl->SetTransparentRGB(scratch.NearestColor(scratch.GetTransparentColor()));
  g.GraphicControl->SetHasTransparency(transparent);
}

std::unique_ptr<TGIFImage> NewGroupPicture(const TImageGroup& group) {
  auto* gifGroup = dynamic_cast<const TGifImageGroup*>(&group);
  std::unique_ptr<TGIFImage> picture = NewGifPicture(gifGroup ? gifGroup->Compression : DefaultGIFCompression);
  picture->DitherMode = dmNearest;
  return picture;
}

void GroupScreen(const TImageGroup& group, int& w, int& h) {
  // The screen holds the largest frame; frames smaller than it leave the rest as it is.
  w = h = 0;
  for (int i = 0; i < group.Count(); ++i)
    w = std::max(w, group.GetFrame(i)->Image->Width()), h = std::max(h, group.GetFrame(i)->Image->Height());
}

TFrameWay WayOf(const TWorkFrame& frame) {
  TFrameWay way;
  auto* uniform = dynamic_cast<const TUniformFrame*>(&frame);
  way.GlobalTable = uniform && !uniform->LocalPalette;
  auto* group = dynamic_cast<const TGifImageGroup*>(frame.Group);
  way.Loop = !group || group->LoopExtension || group->LoopCount != 0;
  way.LoopCount = uint16_t(group ? group->LoopCount : 0);
  if (auto* gif = dynamic_cast<const TWorkGifFrame*>(&frame)) {
    way.Comments = &gif->Comments;
    way.Interlaced = gif->Interlaced;
    way.Delay = gif->Delay;
    way.Disposal = gif->Disposal;
  }
  return way;
}

std::vector<uint32_t> FrameShows(const TWorkFrame& frame, int w, int h) {
  TPrepared prepared;
  prepared.Prepare(frame, WayOf(frame), w, h, std::vector<uint32_t>(size_t(w) * size_t(h), kClear));
  return std::move(prepared.Shows);
}

int WriteGroupFrames(TGIFImage& picture, const TImageGroup& group, int first, std::vector<uint32_t> shown,
                     bool ownTables, const TResume& resume, std::vector<uint32_t>* left) {
  const int n = group.Count(), w = picture.Width(), h = picture.Height();
  if (first >= n) return n;
  const auto way = [&](int i) {
    TFrameWay v = WayOf(*group.GetFrame(i));
    if (ownTables) v.GlobalTable = false;
    return v;
  };
  TScreenWriter screen(picture, w, h, std::move(shown), first);
  if (auto* gif = dynamic_cast<const TGifImageGroup*>(&group); gif && gif->Read) screen.File = gif->Read->File.get();
  for (int i = std::max(first, 1); i < n && !screen.ShowsThrough; ++i) screen.ShowsThrough = group.GetFrame(i)->GetTransparent();
  auto now = std::make_unique<TPrepared>(), next = std::make_unique<TPrepared>();
  now->Prepare(*group.GetFrame(first), way(first), w, h, screen.Shown());
  int i = first;
  while (i < n) {
    // A smaller next frame keeps what this one shows; past it, this frame's own view stands in.
    if (i + 1 < n) next->Prepare(*group.GetFrame(i + 1), way(i + 1), w, h, now->Shows);
    TFrameWay v = way(i);
    // A frame the next one cannot follow, where it could follow the screen
    // before it, restores that screen: the next keeps its bytes. Not before
    // a frame of disposal 0, which Pillow reads as the disposal before it.
    if (i + 1 < n && resume && i > 0 && v.Disposal != 3 && way(i + 1).Disposal != 0 &&
        resume(i + 1, screen.Shown(), next->Shows) && !resume(i + 1, now->Shows, next->Shows))
      v.Disposal = 3;
    screen.Write(v, *now, i + 1 < n ? next.get() : nullptr);
    std::swap(now, next);
    ++i;
    if (i < n && resume && resume(i, screen.Shown(), now->Shows)) break;
  }
  {
    // Finishing the codes changes no table: the depth is worked out once.
    picture.HeldDepth = -1;
    const THeldDepth held(picture, picture.MaxColorDepth());
    FinishFrameCodes(picture, &screen.Sizes);
  }
  if (left) *left = screen.Shown();
  return i;
}

void DropEmptyControl(TGIFSubImage& g) {
  TGIFGraphicControlExtension* control = g.GraphicControl;
  if (control && !control->HasTransparency() && control->DisposalMethod() == 0 && control->FrameDelay() == 0 &&
      !control->UserInput())
    delete control;
}

void WriteGifPicture(TGIFImage& picture, const TSelectBitmap& image, const TFrameWay& way) {
  const int w = picture.Width(), h = picture.Height();
  TScreenWriter screen(picture, w, h, std::vector<uint32_t>(size_t(w) * size_t(h), kClear), 0);
  TPrepared now;
  now.Prepare(image, way, w, h, screen.Shown());
  screen.Write(way, now, nullptr);
  DropEmptyControl(*picture.Frames.FrameAt(0));
  FinishFrameCodes(picture, &screen.Sizes);
}

std::unique_ptr<TGIFImage> BuildGifImage(const TImageGroup& group) {
  std::unique_ptr<TGIFImage> picture = NewGroupPicture(group);
  if (group.Palette->Count >= 1 && group.Palette->Count <= 256) LoadColorTable(picture->HeaderColorMap(), *group.Palette);
  int w = 0, h = 0;
  GroupScreen(group, w, h);
  if (w == 0 || h == 0) return picture;
  picture->SetWidth(w);
  picture->SetHeight(h);
  WriteGroupFrames(*picture, group, 0, std::vector<uint32_t>(size_t(w) * size_t(h), kClear), false, nullptr);
  if (auto* gifGroup = dynamic_cast<const TGifImageGroup*>(&group)) AddEndComments(*picture, gifGroup->EndComments);
  return picture;
}

std::unique_ptr<plat::TMemoryStream> GifGroupToStream(const TImageGroup& group) {
  auto stream = std::make_unique<plat::TMemoryStream>();
  BuildGifImage(group)->SaveToStream(*stream);
  return stream;
}
