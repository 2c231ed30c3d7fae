#pragma once
// The graphic base: anything with a size that draws itself on a canvas and
// loads and saves itself from streams.
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Palette.h"
#include "platform/system/Persistent.h"
#include "platform/system/Stream.h"
#include "platform/system/Types.h"

namespace plat {

class TCanvas;

enum TProgressStage { psStarting, psRunning, psEnding };

class TGraphic : public TPersistent {
public:
  using TNotifyEvent = std::function<void(TGraphic& sender)>;
  using TProgressEvent = std::function<void(TGraphic& sender, TProgressStage stage, int percent,
                                            bool redrawNow, const TRect& r, const std::string& msg)>;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int w) = 0;
  virtual void SetHeight(int h) = 0;
  virtual bool Empty() const = 0;
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  virtual HPALETTE Palette() const { return nullptr; }
  virtual void SetPalette(HPALETTE) {}
  bool PaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool v) { FPaletteModified = v; }
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }

  // Draws the graphic stretched into r of the canvas.
  virtual void Draw(TCanvas& canvas, const TRect& r) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromFile(const std::string& path);
  // Written through a temporary file: the old file survives a failed save.
  virtual void SaveToFile(const std::string& path);
  virtual bool Equals(const TGraphic& other) const { return this == &other; }

  // Sets Modified and calls OnChange.
  virtual void Changed();

  TNotifyEvent OnChange;
  // The kinds that report progress (the GIF picture) raise a TProgressEvent
  // of their own: a bitmap, of which an animation holds two a frame, never does.

protected:
  bool FTransparent = false;
  bool FPaletteModified = false;
  bool FModified = false;
};

// Holds one owned graphic; forwards its change notification.
class TPicture : public TPersistent {
public:
  const char* ClassName() const override { return "TPicture"; }
  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> g);
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  void Assign(const TPersistent& source) override;
  std::function<void(TPicture&)> OnChange;

private:
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace plat
