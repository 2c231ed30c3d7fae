/*
 * Manages a GIF picture as a graphic: it loads and saves through streams and the clipboard, copies
 * from other graphics, picks a palette and caches a rendered bitmap. Changes to size, palette and
 * frames go through DropBitmap, which stops the painter drawing into that cache before releasing
 * it. TGIFProgressSpan wraps loading, saving and copying so the owner gets one start report and
 * one end report, and the end report marks failure when an exception is unwinding. The constructor
 * counts unit starts so the palette display flag and the keep-alive thread are set up only on the
 * first.
 */
#include "gif/GIFPicture.h"

#include <algorithm>
#include <memory>
#include <string>

#include "gif/GIFExtensions.h"
#include "gif/GIFReduce.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Display.h"
#include "platform/system/Services.h"

// True when the screen has at most 8 bits per pixel; set on the first unit start.
bool PaletteDisplay = false;
const char* const GIFClipboardFormat = "GIF Image";
const char* const BitmapClipboardFormat = "Bitmap";

namespace {

// Counts InitializeGIFUnit calls not yet matched by FinalizeGIFUnit.
int unitStarts = 0;
std::unique_ptr<TDummyThread> keepAliveThread;

}  // namespace

TGIFProgressSpan::TGIFProgressSpan(TGIFOwner* owner, const char* message, std::function<bool()> redrawAtEnd,
                                   std::function<void(bool)> onEnd)
    : FOwner(owner), FMessage(message), FRedraw(std::move(redrawAtEnd)), FOnEnd(std::move(onEnd)),
      FExceptions(std::uncaught_exceptions()) {
  if (FOwner) FOwner->Progress(plat::psStarting, 0, false, plat::TRect{}, FMessage);
}

TGIFProgressSpan::~TGIFProgressSpan() {
  if (!FOwner) return;
  // Failure reports 0 percent and skips the end callback; success reports 100 with the redraw
  // answer.
  bool failed = std::uncaught_exceptions() > FExceptions;
  try {
    bool redraw = FRedraw && FRedraw();
    FOwner->Progress(plat::psEnding, failed ? 0 : 100, redraw, plat::TRect{}, FMessage);
    if (FOnEnd && !failed) FOnEnd(redraw);
  } catch (...) {  // the end report must not replace the error in flight
  }
}

void InitializeGIFUnit() {
  // Only the first start does the setup; later ones just count.
  if (unitStarts++ > 0) return;
  PaletteDisplay = plat::Services::Display().ScreenBitsPerPixel() < 9;
  keepAliveThread = std::make_unique<TDummyThread>();
}

void FinalizeGIFUnit() {
  // An unmatched finalize at zero is ignored; the thread is released when the last start is
  // undone.
  if (unitStarts == 0 || --unitStarts > 0) return;
  keepAliveThread.reset();
}

TGIFImage::TGIFImage() {
  InitializeGIFUnit();
  Clear();
}

TGIFImage::~TGIFImage() {
  // Painters still listed after stopping are unhooked so they never reach this picture again, and
  // the list is emptied.
  StopAllPainters();
  {
    auto list = PainterList.LockList();
    for (TGIFPainterLink* painter : *list) painter->Unhook();
    list->clear();
  }
  Clear();
}

void TGIFImage::Clear() {
  // Painters stop first, since they read the frames and draw into the cache released next.
  StopAllPainters();
  DropBitmap();
  Frames.Clear();
  ScreenHeader.ColorMap.Reset();
  ScreenHeader.SetScreenWidth(0);
  ScreenHeader.SetScreenHeight(0);
  ScreenHeader.PreparePacked();
  SetPalette(nullptr);
}

void TGIFImage::Warning(plat::TPersistent& sender, int severity, const std::string& message) {
  if (WarningHandler) WarningHandler(sender, severity, message);
}

bool TGIFImage::DitherWhenDrawing() const {
  if (!(PaintOptions & dfDither)) return false;
  // With dither-on-palette set, dithering happens only on a palette display.
  return !(PaintOptions & dfDitherOnPalette) || PaletteDisplay;
}

bool TGIFImage::AnyFrameTransparent() const {
  // The frame's flag: a transparent index outside its table does not count.
  for (int i = 0; i < Frames.ItemCount(); ++i) {
    const TGIFSubImage* frame = Frames.FrameAt(i);
    if (frame->Transparent && frame->GraphicControl) return true;
  }
  return false;
}

void TGIFImage::SetWidth(int value) {
  // Compared before the call, since the owner may refuse the value.
  bool differs = value != Width();
  TGIFOwner::SetWidth(value);  // refuses a width below a frame's extent
  if (differs) DropBitmap();
}

void TGIFImage::SetHeight(int value) {
  bool differs = value != Height();
  TGIFOwner::SetHeight(value);
  if (differs) DropBitmap();
}

plat::HPALETTE TGIFImage::Palette() const {
  // PaletteBusy breaks re-entry from anything called below; the guard clears it on every return.
  if (PaletteBusy) RaiseGIFError("No global or local color table defined");
  PaletteBusy = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{PaletteBusy};
  // Preference order: the cache's palette, a stored handle, a 216-colour cube when dithering, the
  // global colour table, then frame 0's palette; the cube and the global one are stored for later
  // calls.
  if (CachedBitmap && CachedBitmap->Palette()) return CachedBitmap->Palette();
  if (PaletteHandle) return PaletteHandle;
  if (DitherWhenDrawing()) {
    PaletteHandle = CubePalette216();
    return PaletteHandle;
  }
  if (ScreenHeader.ColorMap.Count() > 0) {
    PaletteHandle = ScreenHeader.ColorMap.MakePaletteHandle();
    return PaletteHandle;
  }
  if (Frames.ItemCount() > 0) return Frames.FrameAt(0)->FramePalette();
  return nullptr;
}

void TGIFImage::SetPalette(plat::HPALETTE palette) {
  if (palette == PaletteHandle) return;
  // Taken before the handle changes: only a cache showing another palette is dropped and reported.
  bool visible = CachedBitmap && CachedBitmap->Palette() != palette;
  PaletteHandle = palette;
  if (visible) {
    DropBitmap();
    plat::TGraphic::SetPaletteModified(true);
    Changed();
  }
}

int TGIFImage::AddFrame(plat::TPersistent* item) {
  // Any other graphic is copied into a new frame of this picture, which the unique pointer frees
  // if Assign throws; a frame passed in is pointed at this picture and appended.
  TGIFSubImage* frame = dynamic_cast<TGIFSubImage*>(item);
  if (!frame) {
    auto* graphic = dynamic_cast<plat::TGraphic*>(item);
    if (!graphic) RaiseGIFError("Object type not supported for operation");
    auto fresh = std::make_unique<TGIFSubImage>(this);
    fresh->Assign(*graphic);
    frame = fresh.release();
  } else {
    frame->Image = this;
  }
  int index = Frames.Append(frame);
  DropBitmap();
  Changed();
  return index;
}

namespace {

// A screen 0 pixels wide or high, which some writers leave, is on that side
// the frames' extent, and at least one pixel: a picture always has one.
void FitZeroScreen(TGIFImage& picture) {
  // Example: width 0 and frames whose right edges reach 40 and 64 give width 64; a positive height
  // is left alone.
  if (picture.Width() > 0 && picture.Height() > 0) return;
  int right = 1, bottom = 1;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    const plat::TRect r = picture.Frames.FrameAt(i)->BoundsRect();
    right = std::max(right, r.Right);
    bottom = std::max(bottom, r.Bottom);
  }
  if (picture.Width() == 0) picture.SetWidth(right);
  if (picture.Height() == 0) picture.SetHeight(bottom);
}

}  // namespace

void TGIFImage::LoadFromStream(plat::TStream& stream) {
  TGIFProgressSpan progress(this, "Loading...", [] { return true; });
  Clear();
  // On any failure the stream is rewound to where reading began before the error goes on, and the
  // progress span reports failure.
  int64_t start = stream.Position();
  try {
    ScreenHeader.LoadFromStream(stream);
    Frames.LoadFromStream(stream, this);
    FitZeroScreen(*this);
    TGIFTrailer trailer(this);
    trailer.LoadFromStream(stream);
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
}

void TGIFImage::SaveToStream(plat::TStream& stream) {
  // Readers refuse a file without a picture or with a screen of no pixels:
  // none is written.
  if (Width() <= 0 || Height() <= 0)
    RaiseGIFError("Logical screen of " + std::to_string(Width()) + " x " + std::to_string(Height()) + " pixels is empty");
  // At least one frame must be non-empty.
  bool picture = false;
  for (int i = 0; i < Frames.ItemCount() && !picture; ++i) picture = !Frames.FrameAt(i)->IsEmpty();
  if (!picture) RaiseGIFError("Image is empty");
  // Progress starts only after both checks, so a refused save reports nothing.
  TGIFProgressSpan progress(this, "Saving...", [] { return true; });
  ScreenHeader.SaveToStream(stream);
  Frames.SaveToStream(stream);
  TGIFTrailer trailer(this);
  trailer.SaveToStream(stream);
}

void TGIFImage::Assign(const plat::TPersistent& source) {
  // Assigning to itself would clear the source first, so it does nothing.
  if (&source == this) return;
  if (auto* other = dynamic_cast<const TGIFImage*>(&source)) {
    Clear();
    // The source's handlers receive this copy's progress and warnings. The guard is built before
    // the progress span and destroyed after it, so the end report still reaches them before they
    // are removed, on success or failure.
    OnProgress = other->OnProgress;
    WarningHandler = other->WarningHandler;
    struct TUninstall {
      TGIFImage& Picture;
      ~TUninstall() {
        Picture.OnProgress = nullptr;
        Picture.WarningHandler = nullptr;
      }
    } uninstall{*this};
    TGIFProgressSpan progress(this, "Copying...", nullptr);
    ScreenHeader.Assign(other->ScreenHeader);
    PainterPriority = other->PainterPriority;
    BackdropColor = other->BackdropColor;
    PaintOptions = other->PaintOptions;
    ColorReduction = other->ColorReduction;
    DitherMode = other->DitherMode;
    int n = other->Frames.ItemCount();
    for (int i = 0; i < n; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->Assign(*other->Frames.FrameAt(i));
      AddFrame(frame.release());
      // Example: 4 frames report 25, 50, 75 and 100.
      Progress(plat::psRunning, plat::MulDiv(i + 1, 100, n), false, plat::TRect{}, "Copying...");
    }
    return;
  }
  // Any other graphic becomes the single frame; a conversion failure is reported as one from the
  // source's class to this one.
  Clear();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(source);
  } catch (const plat::EConvertError&) {
    frame.reset();
    plat::ThrowConvertError(source.ClassName(), ClassName());
  }
  AddFrame(frame.release());
}

void TGIFImage::AssignTo(plat::TPersistent& dest) const {
  if (auto* bitmap = dynamic_cast<plat::TBitmap*>(&dest)) {
    // The rendered picture, or an empty bitmap when there are no frames.
    plat::TBitmap* whole = const_cast<TGIFImage*>(this)->WholeBitmap();
    if (whole)
      bitmap->Assign(*whole);
    else
      bitmap->SetSize(0, 0);
    return;
  }
  plat::TGraphic::AssignTo(dest);
}

plat::TBitmap& TGIFImage::NewCachedBitmap() {
  CachedBitmap = std::make_unique<plat::TBitmap>();
  // Changes to the cached bitmap are passed on as changes of the picture.
  CachedBitmap->OnChange = [this](plat::TGraphic&) { Changed(); };
  return *CachedBitmap;
}

TGIFSubImage* TGIFImage::FirstShownFrame() {
  // A frame without width or height draws nothing and is passed over.
  for (int i = 0; i < Frames.ItemCount(); ++i)
    if (Frames.FrameAt(i)->BoundValue(3) > 0 && Frames.FrameAt(i)->BoundValue(4) > 0) return Frames.FrameAt(i);
  return nullptr;
}

plat::TColor TGIFImage::UncoveredRGB() {
  TGIFSubImage* first = FirstShownFrame();
  // The first shown frame's transparent colour wins; with a global table, BackgroundRGB is used
  // when ScreenDescriptor[5] is below the table's size, and colour 0 otherwise.
  if (first && first->GraphicControl && first->Transparent) return first->GraphicControl->TransparentRGB();
  TGIFColorMap& global = HeaderColorMap();
  if (global.Count() > 0)
    return ScreenHeader.ScreenDescriptor[5] < global.Count() ? BackgroundRGB() : global.ColorAt(0);
  // No background colour: the frame's own first colour, as Pillow shows it.
  if (first && first->ActiveColorMap().Count() > 0) return first->ActiveColorMap().ColorAt(0);
  return plat::clBlack;
}

plat::TBitmap* TGIFImage::WholeBitmap() {
  if (Frames.ItemCount() == 0) return nullptr;
  if (CachedBitmap) return CachedBitmap.get();
  TGIFSubImage* first = Frames.FrameAt(0);
  plat::TBitmap& whole = NewCachedBitmap();
  try {
    // A frame 0 whose size equals the screen's is copied as rendered; a smaller one is drawn
    // unmasked at its scaled place over a 24-bit screen filled with the uncovered colour.
    if (first->BoundValue(3) == Width() && first->BoundValue(4) == Height()) {
      if (plat::TBitmap* rendered = first->FrameBitmap()) whole.Assign(*rendered);
    } else {
      whole.SetPalette(plat::CopyPalette(Palette()));
      whole.SetPixelFormat(plat::pf24bit);
      whole.SetSize(Width(), Height());
      plat::FillRect(whole, plat::Rect(0, 0, Width(), Height()), UncoveredRGB());
      first->DrawFrame(whole.Canvas(), whole.Canvas().ClipRect(), false, false);
    }
  } catch (...) {
    // A half-built cache is dropped, so the next call starts again.
    CachedBitmap.reset();
    throw;
  }
  return CachedBitmap.get();
}

plat::TBitmap* TGIFImage::BlankBitmap() {
  // Left unfilled: Draw copies the shown pixels in and a painter draws over them.
  if (CachedBitmap) return CachedBitmap.get();
  plat::TBitmap& blank = NewCachedBitmap();
  blank.SetPalette(plat::CopyPalette(Palette()));
  blank.SetPixelFormat(plat::pf24bit);
  blank.SetSize(Width(), Height());
  return &blank;
}

void TGIFImage::DropBitmap() {
  {
    auto locked = PainterList.LockList();
    // The drawing painter paints into this cache, so it is stopped first; it is not waited for.
    if (DrawingPainter) DrawingPainter->StopPainting();
  }
  CachedBitmap.reset();
}

void TGIFImage::SaveToClipboardFormat() {
  if (Empty()) return;
  plat::TClipboardService& clipboard = plat::Services::Clipboard();
  // The clipboard gets the rendered bitmap as well as the GIF bytes.
  if (plat::TBitmap* whole = WholeBitmap()) clipboard.SetBitmap(*whole);
  plat::TMemoryStream stream;
  SaveToStream(stream);
  const uint8_t* bytes = stream.Memory();
  std::vector<uint8_t> data(bytes, bytes + stream.Size());
  try {
    clipboard.SetData(GIFClipboardFormat, data);
  } catch (const plat::EClipboardError&) {
    // Clipboard failures are reported as a GIF error.
    RaiseGIFError("Failed to store GIF on clipboard");
  }
}

void TGIFImage::LoadFromClipboardFormat(const std::string& format) {
  plat::TClipboardService& clipboard = plat::Services::Clipboard();
  if (format == GIFClipboardFormat) {
    if (auto data = clipboard.GetData(format)) {
      plat::TBufferStream stream(data->data(), int64_t(data->size()));
      LoadFromStream(stream);
      return;
    }
  } else if (format == BitmapClipboardFormat) {
    if (auto bitmap = clipboard.GetBitmap()) {
      Assign(*bitmap);
      return;
    }
  }
  // Reached for other formats, and when the clipboard holds no data of the format asked for.
  RaiseGIFError("Unsupported clipboard format");
}
