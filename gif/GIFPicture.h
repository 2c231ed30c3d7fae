#pragma once
// The GIF picture: one GIF document in memory as a platform graphic, with its
// drawing options, the settings for importing deep bitmaps and its painters.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gif/GIFItems.h"
#include "gif/GIFPainterRegistry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"
#include "platform/system/Containers.h"
#include "platform/system/Threading.h"

class TGIFPainter;

enum TGIFDrawOption : uint16_t {
  dfThreaded = 0x0001,
  dfMasked = 0x0002,
  dfAnimated = 0x0004,
  dfRepeat = 0x0008,
  dfRepeatForever = 0x0010,
  dfCheckTarget = 0x0020,
  dfDirect = 0x0040,
  dfClearFirst = 0x0080,
  dfTiled = 0x0100,
  dfDither = 0x0200,
  dfDitherOnPalette = 0x0400,
};
constexpr uint16_t DefaultPaintOptions =
    dfThreaded | dfMasked | dfAnimated | dfRepeat | dfDither | dfDitherOnPalette;

enum TGIFOptimizeOption : uint8_t {
  opTrimBorders = 1,
  opMaskUnchanged = 2,
  opDropRedundant = 4,
  opSortColorMaps = 8,
  opReduce = 16,
};

// True when the screen shows at most 8 bits per pixel; set once when the unit starts.
extern bool PaletteDisplay;
// The clipboard format of GIF data.
extern const char* const GIFClipboardFormat;
// The platform's clipboard name of a bitmap.
extern const char* const BitmapClipboardFormat;

// Never started: stands for the unit's keep-alive thread object.
class TDummyThread : public plat::TThread {
protected:
  void Execute() override {}
};

// Reports the start of a long operation now and its end on every way out:
// 100 %, or 0 % while an exception unwinds. The redraw flag of the end report
// is asked for at the end; onEnd runs after it.
class TGIFProgressSpan {
public:
  TGIFProgressSpan(TGIFOwner* owner, const char* message, std::function<bool()> redrawAtEnd,
                   std::function<void(bool redraw)> onEnd = nullptr);
  ~TGIFProgressSpan();
  TGIFProgressSpan(const TGIFProgressSpan&) = delete;
  TGIFProgressSpan& operator=(const TGIFProgressSpan&) = delete;

private:
  TGIFOwner* FOwner;
  const char* FMessage;
  std::function<bool()> FRedraw;
  std::function<void(bool)> FOnEnd;
  int FExceptions;
};

// Makes the unit's once-only state (palette display test, keep-alive thread,
// registration); repeated calls do nothing.
void InitializeGIFUnit();
void FinalizeGIFUnit();

class TGIFImage : public plat::TGraphic, public TGIFOwner {
public:
  using TPainterEvent = std::function<void(TGIFPainter& painter)>;

  TGIFImage();
  ~TGIFImage() override;
  const char* ClassName() const override { return "TGIFImage"; }

  // The graphic.
  int Width() const override { return ScreenHeader.ScreenWidth(); }
  int Height() const override { return ScreenHeader.ScreenHeight(); }
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  bool Empty() const override { return Frames.ItemCount() == 0; }
  plat::HPALETTE Palette() const override;
  void SetPalette(plat::HPALETTE palette) override;
  void Draw(plat::TCanvas& canvas, const plat::TRect& r) override;
  void LoadFromStream(plat::TStream& stream) override;
  void SaveToStream(plat::TStream& stream) override;
  void Assign(const plat::TPersistent& source) override;
  void Changed() override { plat::TGraphic::Changed(); }

  // What the items ask.
  void Warning(plat::TPersistent& sender, int severity, const std::string& message) override;
  bool DitherWhenDrawing() const override;
  void SetPaletteModified(bool value) override { plat::TGraphic::SetPaletteModified(value); }
  void Progress(plat::TProgressStage stage, int percent, bool redraw, const plat::TRect& r,
                const std::string& message) override {
    if (OnProgress) OnProgress(*this, stage, percent, redraw, r, message);
  }
  TProgressEvent OnProgress;

  void Clear();
  // A platform graphic is imported into a new frame; a TGIFSubImage is taken over.
  int AddFrame(plat::TPersistent* item);
  plat::TColor BackgroundRGB() { return ScreenHeader.BackgroundColor(); }
  // What the screen shows where no frame has painted yet, as ImageMagick
  // shows it: the first frame's transparent colour when it is transparent,
  // else the background colour.
  plat::TColor UncoveredRGB();
  TGIFSubImage* FirstShownFrame();  // the first frame with pixels, nullptr for none
  bool AnyFrameTransparent() const;
  TGIFColorMap& HeaderColorMap() { return ScreenHeader.ColorMap; }

  // The logical screen as one bitmap: the first frame, or the painter's buffer.
  plat::TBitmap* WholeBitmap();
  plat::TBitmap* BlankBitmap();
  void DropBitmap();

  // The platform clipboard: the whole bitmap and the GIF data.
  void SaveToClipboardFormat();
  void LoadFromClipboardFormat(const std::string& format);

  void OptimizeFrames(uint8_t options, uint8_t reduction, uint8_t ditherMode, int bits);

  // Painters.
  TGIFPainter* StartPainter(TGIFPainterLink** ownerSlot, plat::TCanvas& canvas, uint16_t options,
                            const plat::TRect& r);
  void StopDrawingPainter();
  void StopAllPainters();

  bool DrawBusy = false;
  mutable bool PaletteBusy = false;
  mutable plat::HPALETTE PaletteHandle;
  TGIFPainterRegistry PainterList;
  bool HasPainters() { return !PainterList.LockList()->empty(); }
  uint16_t PaintOptions = DefaultPaintOptions;
  uint8_t ColorReduction = 6;
  int QuantizeBits = 8;
  uint8_t DitherMode = 0;
  std::unique_ptr<plat::TBitmap> CachedBitmap;
  TGIFPainterLink* DrawingPainter = nullptr;
  int PainterPriority = 3;
  int SpeedPercent = 100;
  plat::TColor BackdropColor = plat::clNone;
  TPainterEvent OnPainterStart, OnPainterFrame, OnPainterAfterFrame, OnPainterLoop, OnPainterEnd;

protected:
  void AssignTo(plat::TPersistent& dest) const override;

private:
  void DrawCachedBitmap(plat::TCanvas& canvas, const plat::TRect& r, plat::TBitmap& bitmap);
  plat::TBitmap& NewCachedBitmap();
};
