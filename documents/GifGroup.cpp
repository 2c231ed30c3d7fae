// GIF frames and the animated GIF document: the frames of a file composited
// onto its logical screen, the way a browser shows them.
#include <algorithm>
#include <memory>

#include "documents/DocumentFiles.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/GifKept.h"
#include "documents/GifParts.h"
#include "platform/graphics/Canvas.h"

// ---------------------------------------------------------------------------
// TWorkGifFrame

TWorkGifFrame::TWorkGifFrame() {
  Comments.OnChange = [this](plat::TStringList&) { CommentChanged(); };
  SetDelay(100);
}

TWorkGifFrame::~TWorkGifFrame() = default;

void TWorkGifFrame::Assign(const plat::TPersistent& source) {
  TWorkFrame::Assign(source);
  auto* gif = dynamic_cast<const TWorkGifFrame*>(&source);
  if (!gif || gif == this) return;
  SetDelay(gif->Delay);
  SetInterlaced(gif->Interlaced);
  SetLocalPalette(gif->LocalPalette);
  Comments.Assign(gif->Comments);
  // An undo step restores a changed disposal too.
  Disposal = gif->Disposal;
  Cleared = gif->Cleared;
}

namespace {

struct TGifFrameState : TSelectBitmap {
  uint32_t Delay = 0;
  bool Interlaced = false;
  bool LocalPalette = false;
  plat::TStringList Comments;
  uint8_t Disposal = 0;
};

}  // namespace

std::unique_ptr<TSelectBitmap> TWorkGifFrame::Snapshot() const {
  auto state = std::make_unique<TGifFrameState>();
  state->TSelectBitmap::Assign(*this);
  state->Delay = Delay;
  state->Interlaced = Interlaced;
  state->LocalPalette = LocalPalette;
  state->Comments.Assign(Comments);
  state->Disposal = Disposal;
  return state;
}

void TWorkGifFrame::Restore(const TSelectBitmap& state) {
  auto* gif = dynamic_cast<const TGifFrameState*>(&state);
  // The palette in force first, so the pixels and palette land in it.
  if (gif) SetLocalPalette(gif->LocalPalette);
  TWorkFrame::Assign(state);
  if (!gif) return;
  Delay = gif->Delay;
  Interlaced = gif->Interlaced;
  Comments.Assign(gif->Comments);
  Disposal = gif->Disposal;
  Modified = state.Modified;  // not the comments' change notice
}

bool TWorkGifFrame::SameState(const TSelectBitmap& state) const {
  const auto* gif = dynamic_cast<const TGifFrameState*>(&state);
  return TWorkImage::SameState(state) &&
         (!gif || (gif->Delay == Delay && gif->Interlaced == Interlaced && gif->LocalPalette == LocalPalette &&
                   gif->Comments.Text() == Comments.Text() && gif->Disposal == Disposal));
}

std::string TWorkGifFrame::GetColorModes() const { return ColorModesText({1, 2, 3, 4, 5, 6, 7, 8}); }

void TWorkGifFrame::SetDelay(uint32_t ms) {
  Delay = ms;
  Modified = true;
}

void TWorkGifFrame::SetInterlaced(bool flag) {
  Interlaced = flag;
  Modified = true;
}

// ---------------------------------------------------------------------------
// TGifImageGroup

TGifImageGroup::TGifImageGroup() { SetCompression(uint8_t(DefaultGIFCompression)); }

std::unique_ptr<TWorkFrame> TGifImageGroup::CreateFrame() {
  auto frame = std::make_unique<TWorkGifFrame>();
  frame->SetGroup(this);
  return frame;
}

std::string TGifImageGroup::GetColorModes() const { return ColorModesText({1, 2, 3, 4, 5, 6, 7, 8}); }

void TGifImageGroup::SetCompression(uint8_t c) {
  if (c == Compression) return;
  Compression = c;
  SetModified(true);
}

bool GifUsesColor(TGIFImage& picture, plat::TColor color) {
  if (picture.HeaderColorMap().FindColor(color) >= 0) return true;
  // A frame's active table is its local one, or the greys of a file without tables.
  for (int i = 0; i < picture.Frames.ItemCount(); ++i)
    if (picture.Frames.FrameAt(i)->ActiveColorMap().FindColor(color) >= 0) return true;
  return false;
}

namespace {

// A colour no table of the picture holds, counting up from the marker.
plat::TColor KeyColor(TGIFImage& picture) {
  plat::TColor key = clMarkTransparent;
  while (GifUsesColor(picture, key)) ++key;
  return key;
}

TGIFAppExtNSLoop* LoopingExtension(TGIFImage& picture) {
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFExtensionList& list = picture.Frames.FrameAt(i)->ExtensionList;
    for (int k = 0; k < list.ItemCount(); ++k)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.ExtensionAt(k))) return loop;
  }
  return nullptr;
}

// The screen as the composite draws on it, filled with what shows where no
// frame has painted yet. The copy that disposal 3 restores is made only for a
// frame that asks for it.
struct TScreen {
  TScreen(int w, int h, plat::TColor key, plat::TColor uncovered, plat::TColor wipe)
      : Canvas(w, h, plat::pf32bit), Key(key), Wipe(wipe), All(plat::Rect(0, 0, w, h)) {
    plat::FillRect(Canvas, All, uncovered);
  }
  // Only the frame's rectangle is ever restored.
  void KeepPrevious(const plat::TRect& r) {
    if (!Previous) Previous = std::make_unique<plat::TBitmap>(All.Right, All.Bottom, plat::pf32bit);
    plat::BitBlt(*Previous, r, Canvas, r, plat::SRCCOPY);
  }
  plat::TBitmap Canvas;
  std::unique_ptr<plat::TBitmap> Previous;
  plat::TColor Key;
  plat::TColor Wipe;  // what disposal 2 leaves
  plat::TRect All;
};

// Which screen pixels show a colour only because an opaque frame's
// disposal 2 wiped them or no frame covered them behind an opaque first
// frame: readers show each their own way.
class TClearedScreen {
public:
  using TRects = TWorkGifFrame::TClearedRects;
  TClearedScreen(int w, int h, bool uncovered, plat::TColor color)
      : W(w), H(h), State(size_t(w) * size_t(h), uncovered ? kUncovered : kNone), Uncovered(color), Any(uncovered) {}

  // The frame draws: opaque pixels cover what was cleared.
  void Draw(TGIFSubImage& g, int transparent) {
    if (!Any) return;
    const int left = g.BoundValue(1), top = g.BoundValue(2), w = g.BoundValue(3), h = g.BoundValue(4);
    for (int y = std::max(top, 0); y < std::min(top + h, H); ++y) {
      const uint8_t* in = g.PixelRow(y - top);
      uint8_t* out = &State[size_t(y) * size_t(W)];
      for (int x = std::max(left, 0); x < std::min(left + w, W); ++x)
        if (in[x - left] != transparent && out[x]) out[x] = kNone, Changed = true;
    }
  }
  // Where the frame drawn shows a cleared colour; the last frame's list when nothing changed.
  TRects Shown(plat::TColor wipe) {
    if (!Any) return {};
    if (!Changed) return Last;
    Changed = false;
    std::vector<TWorkGifFrame::TCleared> rects;
    std::vector<size_t> open;  // rects that end on the row above
    for (int y = 0; y < H; ++y) {
      const uint8_t* row = &State[size_t(y) * size_t(W)];
      std::vector<size_t> now;
      for (int x = 0; x < W;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const uint8_t kind = row[x];
        int end = x;
        while (end < W && row[end] == kind) ++end;
        // A run as wide as one of the row above makes that rectangle taller.
        const bool uncovered = kind == kUncovered;
        size_t k = 0;
        while (k < open.size() && !(rects[open[k]].Left == x && rects[open[k]].Right == end &&
                                    rects[open[k]].Uncovered == uncovered))
          ++k;
        if (k < open.size()) {
          rects[open[k]].Bottom = y + 1, now.push_back(open[k]);
        } else {
          rects.push_back({x, y, end, y + 1, uncovered ? Uncovered : wipe, uncovered});
          now.push_back(rects.size() - 1);
        }
        x = end;
      }
      open.swap(now);
    }
    Any = !rects.empty();
    Last = Any ? TRects(std::move(rects)) : TRects();
    return Last;
  }
  // What the frame's disposal leaves.
  void Dispose(int disposal, const plat::TRect& r, bool transparent) {
    const int left = std::max(r.Left, 0), right = std::min(r.Right, W);
    if (left >= right || (!Any && (disposal == 3 ? !PreviousAny : transparent))) return;
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, H); ++y) {
      uint8_t* row = &State[size_t(y) * size_t(W)];
      if (disposal == 2) {
        std::fill(row + left, row + right, transparent ? kNone : kWiped);
      } else if (disposal == 3 && PreviousAny) {
        std::copy(&Previous[size_t(y) * size_t(W) + size_t(left)], &Previous[size_t(y) * size_t(W) + size_t(right)],
                  row + left);
      } else if (disposal == 3) {
        std::fill(row + left, row + right, kNone);
      }
    }
    Changed = true;
    Any = Any || (disposal == 2 && !transparent) || (disposal == 3 && PreviousAny);
  }
  // The whole mask is copied only while something is cleared.
  void KeepPrevious() {
    PreviousAny = Any;
    if (Any) Previous = State;
  }

private:
  enum : uint8_t { kNone, kWiped, kUncovered };
  const int W, H;
  std::vector<uint8_t> State, Previous;
  const plat::TColor Uncovered;
  bool Any = false, PreviousAny = false, Changed = true;
  TRects Last;
};

bool HasPixels(const TGIFSubImage& g) { return g.BoundValue(3) > 0 && g.BoundValue(4) > 0; }

// No global table, no background colour: black.
plat::TColor BackgroundOf(TGIFImage& picture) {
  return picture.HeaderColorMap().Count() > 0 ? picture.BackgroundRGB() : plat::clBlack;
}

// Where no frame has painted yet: see-through (the key) behind a transparent
// first frame, else the colour the picture gives it.
plat::TColor UncoveredColor(TGIFImage& picture, plat::TColor key) {
  TGIFSubImage* first = picture.FirstShownFrame();
  return first && !(first->GraphicControl && first->Transparent) ? picture.UncoveredRGB() : key;
}

// Disposal 2 of an opaque frame shows the background colour; wiping from a
// frame with a transparent index is see-through in every reader. Each frame
// for itself: a save that makes one frame transparent must not change what
// the others show.
// Disposal 2 and 3 take the frame's rectangle back before the next frame.
void Dispose(TScreen& screen, int disposal, const plat::TRect& r, bool transparent) {
  if (disposal == 2) {
    plat::FillRect(screen.Canvas, r, transparent ? screen.Key : screen.Wipe);
  } else if (disposal == 3) {
    plat::BitBlt(screen.Canvas, r, *screen.Previous, r, plat::SRCCOPY);
  }
}

// What DrawFrame shows at the screen's own scale, without first rendering a
// bitmap of every frame: the table's colours, black for indices beyond it;
// masked, the transparent index leaves the screen as it was. One pass over
// the screen then copies it into the frame's pixels: where nothing was
// painted (the key colour) the frame is see-through, with a transparent colour
// that no painted pixel shows: the file's own (wanted) where it can be, else
// the key colour.
class TFrameComposite {
public:
  // All that may fail is done here, before the frame it writes exists: Run
  // writes every pixel of the frame, and marks in held the indices drawn on
  // the screen.
  TFrameComposite(TGIFSubImage& g, bool masked, plat::TColor key, plat::TColor wanted)
      : Bounds(g.BoundsRect()), Indices(g.PixelRow(0)), Stride(g.BoundValue(3)), KeyPixel(SwapRedBlue(key)),
        WantedPixel(SwapRedBlue(wanted & 0xFFFFFF)), Key(key), Wanted(wanted) {
    const TGIFColorMap& table = g.ActiveColorMap();
    for (int i = 0; i < std::min(table.Count(), 256); ++i) {
      const TGIFColor& c = table.Entries()[i];
      Pixels[i] = uint32_t(c.Blue) | uint32_t(c.Green) << 8 | uint32_t(c.Red) << 16;
    }
    Transparent = masked && g.GraphicControl ? g.GraphicControl->TransparentIndex() : -1;
  }

  void Run(plat::TBitmap& screen, TWorkGifFrame& frame, bool* held) const {
    const plat::TRect& r = Bounds;
    const int w = screen.Width();
    const int right = std::min(r.Right, w), bottom = std::min(r.Bottom, screen.Height());
    // Unpainted pixels take the file's colour until a painted one shows it too.
    const uint32_t fill = Wanted != Key ? WantedPixel : KeyPixel;
    plat::TBitmap& image = *frame.Image;
    uint32_t unpainted = 0, clash = 0;
    for (int y = 0; y < screen.Height(); ++y) {
      uint32_t* row = screen.Row32(y);
      uint32_t* out = image.Row32(y);
      if (y < r.Top || y >= bottom || r.Left >= right) {
        CopyRow(row, out, w, fill, unpainted, clash);
      } else if (Transparent < 0) {
        // Opaque pixels are painted and show no colour the file marks: the
        // frame's row takes them as they are drawn.
        CopyRow(row, out, r.Left, fill, unpainted, clash);
        DrawOpaque(Row(y - r.Top), row + r.Left, out + r.Left, right - r.Left, held);
        CopyRow(row + right, out + right, w - right, fill, unpainted, clash);
      } else {
        DrawMasked(Row(y - r.Top), row + r.Left, right - r.Left, held);
        CopyRow(row, out, w, fill, unpainted, clash);
      }
    }
    if (unpainted && clash && fill != KeyPixel) KeyWhereUnpainted(screen, image);
    frame.SetTransparent(unpainted || Wanted != Key);
    frame.SetTransparentColor(clash ? Key : Wanted);
    screen.Changed();
    image.Changed();
  }

private:
  const uint8_t* Row(int y) const { return Indices + size_t(y) * size_t(Stride); }

  void DrawOpaque(const uint8_t* in, uint32_t* screen, uint32_t* out, int n, bool* held) const {
    // Most pixels repeat an index seen before: a load, not a store, for each.
    for (int x = 0; x < n; ++x) {
      if (!held[in[x]]) held[in[x]] = true;
      screen[x] = out[x] = Pixels[in[x]];
    }
  }

  void DrawMasked(const uint8_t* in, uint32_t* screen, int n, bool* held) const {
    const int t = Transparent;
    for (int x = 0; x < n; ++x) {
      if (!held[in[x]]) held[in[x]] = true;
      screen[x] = in[x] == t ? screen[x] : Pixels[in[x]];
    }
  }

  void CopyRow(const uint32_t* in, uint32_t* out, int n, uint32_t fill, uint32_t& unpainted, uint32_t& clash) const {
    const uint32_t key = KeyPixel, wanted = WantedPixel;
    uint32_t u = 0, k = 0;
    for (int x = 0; x < n; ++x) {
      const uint32_t c = in[x] & 0xFFFFFF;
      const uint32_t none = c == key;
      u |= none;
      k |= (c == wanted) & (none ^ 1);
      out[x] = none ? fill : c;
    }
    unpainted |= u;
    clash |= k;
  }

  // The clash was found after unpainted pixels took the file's colour.
  void KeyWhereUnpainted(const plat::TBitmap& screen, plat::TBitmap& image) const {
    for (int y = 0; y < screen.Height(); ++y) {
      const uint32_t* in = screen.Row32(y);
      uint32_t* out = image.Row32(y);
      for (int x = 0; x < screen.Width(); ++x)
        if ((in[x] & 0xFFFFFF) == KeyPixel) out[x] = KeyPixel;
    }
  }

  const plat::TRect Bounds;
  const uint8_t* const Indices;
  const int Stride;
  uint32_t Pixels[256] = {};
  int Transparent = -1;
  const uint32_t KeyPixel, WantedPixel;
  const plat::TColor Key, Wanted;
};

constexpr int kFreeFramesAtLeast = 256;

// Each frame with pixels becomes a picture of the whole screen. Beside them
// the load draws on a screen of its own, keeps a second one while a frame
// restores what it covered (disposal 3), and maps a bit a pixel of what
// readers may show otherwise: its own, and at most one for each picture.
void CheckAnimationSize(TGIFImage& picture, const TGifReading& reading) {
  int64_t frames = 0;
  bool restores = false;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    const TGIFSubImage& g = *picture.Frames.FrameAt(i);
    frames += HasPixels(g);
    restores |= g.GraphicControl && g.GraphicControl->DisposalMethod() == 3;
  }
  const int w = picture.Width(), h = picture.Height();
  const int64_t screen = int64_t(plat::BytesPerRow(w, 32)) * h;
  const int64_t map = (int64_t(w) * h + 7) / 8;
  const int64_t file = reading.Bytes ? int64_t(reading.Bytes->size()) : 0;
  CheckScreenForFrames(picture, frames, screen * (restores ? 2 : 1) + map * (frames + 2) + file);
}

}  // namespace

void TGifImageGroup::LoadFromFile(const std::string& path) {
  // One batch for the indices and the pictures: they share pages.
  const plat::TPixelBatch batch;
  TGifReading reading;
  LoadFromPicture(*ReadGifPicture(path, &reading), path, &reading);
}

void TGifImageGroup::LoadFromPicture(TGIFImage& file, const std::string& path, const TGifReading* read) {
  // The frames' pictures, made together, on huge pages.
  const plat::TPixelBatch batch;
  TGIFImage* const picture = &file;
  const TGifReading reading = read ? *read : TGifReading{};
  CheckAnimationSize(*picture, reading);
  TGIFAppExtNSLoop* loop = LoopingExtension(*picture);
  LoopExtension = loop != nullptr;
  LoopCount = loop ? loop->LoopCount : 0;

  const plat::TColor key = KeyColor(*picture);
  const int depth = std::max(1, picture->MaxColorDepth());
  SetBitsPerPixel(uint8_t(depth));
  PaletteFromTable(*Palette, 1 << depth, picture->HeaderColorMap());
  const int w = picture->Width(), h = picture->Height();
  const plat::TColor uncovered = UncoveredColor(*picture, key);
  TScreen screen(w, h, key, uncovered, BackgroundOf(*picture));
  TClearedScreen cleared(w, h, uncovered != key, uncovered);
  SetWidth(w);
  SetHeight(h);

  // Comments of blocks that make no frame go with the next frame, or after the last.
  plat::TStringList pending;
  EndComments.Clear();
  const int whole = WholeFrames(*picture, reading);
  // Frames take what the file held as they are made; the file's part comes
  // only with a load that ends.
  Read = nullptr;
  TGifKeeper keeper(*picture, reading.Bytes);
  // Frames of the picture that became the document's are freed as the load
  // goes, a growing share at a time: a long animation is never whole twice.
  int freed = 0;
  for (int i = 0; i < whole; ++i) {
    if (i - freed >= std::max(kFreeFramesAtLeast, (whole - freed) / 8)) {
      picture->Frames.DeleteFirst(i - freed);
      freed = i;
    }
    TGIFSubImage& g = *picture->Frames.FrameAt(i - freed);
    keeper.Reach(g);
    if (!HasPixels(g)) {
      plat::TStringList comments;
      ReadFrameComments(g, comments);
      for (const std::string& c : comments) pending.Add(c);
      continue;
    }
    const plat::TRect r = plat::Rect(g.BoundValue(1), g.BoundValue(2), g.BoundValue(1) + g.BoundValue(3),
                                     g.BoundValue(2) + g.BoundValue(4));
    TGIFGraphicControlExtension* control = g.GraphicControl;
    const int disposal = control ? control->DisposalMethod() : 0;
    if (disposal == 3) screen.KeepPrevious(r), cleared.KeepPrevious();
    const uint32_t delay = control ? uint32_t(control->FrameDelay()) * 10 : 100;

    // The frame's flag, not the extension's: an index outside the table marks nothing.
    const bool masked = control && g.Transparent;
    const TFrameComposite composite(g, masked, key, masked ? control->TransparentRGB() : key);
    auto& frame = static_cast<TWorkGifFrame&>(*AddFrameToWrite());
    bool held[256] = {};
    composite.Run(screen.Canvas, frame, held);
    cleared.Draw(g, masked ? control->TransparentIndex() : -1);
    frame.Cleared = cleared.Shown(screen.Wipe);
    TGIFColorMap& own = g.ActiveColorMap();
    if (&own != &picture->HeaderColorMap() && own.Count() > 0) {
      frame.UseLocalPalette();
      PaletteFromTable(*frame.GetPalette(), 1 << g.ColorDepth(), own);
    } else {
      frame.SetLocalPalette(false);
    }
    if (control) frame.Disposal = uint8_t(disposal);
    frame.SetDelay(delay);
    frame.SetInterlaced(g.IsInterlaced());
    ReadFrameComments(g, frame.Comments);
    if (!pending.Empty()) {
      for (int k = 0; k < frame.Comments.Count(); ++k) pending.Add(frame.Comments[k]);
      frame.Comments.Assign(pending);
      pending.Clear();
    }
    Dispose(screen, disposal, r, control && control->HasTransparency());
    if (disposal == 2 || disposal == 3) cleared.Dispose(disposal, r, control && control->HasTransparency());
    keeper.KeepFrame(g, frame, Count() - 1, held);
    // Its indices are drawn: their memory goes before the next picture is made.
    g.FreePixels();
  }
  EndComments.Assign(pending);
  keeper.Finish(*this);
  TImageGroup::LoadFromFile(path);
  if (reading.Bytes) FileStamp.Fingerprint = plat::FingerprintOf(reading.Bytes->data(), reading.Bytes->size());
  if (reading.CutShort) WarnCutShort(path);
  if (reading.Unread) WarnUnread(path, Count());
}

void TGifImageGroup::SaveToFile(const std::string& path) {
  WriteDocumentFile(FileStamp, FileName, path, [&](plat::TStream& out) {
    plat::TMemoryStream kept;
    if (WriteKeptGroup(*this, kept))
      kept.SaveToStream(out);
    else
      BuildGifImage(*this)->SaveToStream(out);
  });
  TImageGroup::SaveToFile(path);
}
