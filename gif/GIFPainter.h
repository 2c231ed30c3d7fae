#pragma once
// The animation painter: plays a picture's frames with their delays, disposal
// methods and loop count. A threaded painter times and renders on its own
// thread and hands every paint step to the UI thread, blocking until it ran.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "gif/GIFPicture.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Threading.h"

// Milliseconds per hundredth of a second of delay.
constexpr int GIFDelayExp = 12;
constexpr int GIFDefaultDelay = 10;
constexpr int GIFMinimumDelay = 3;
constexpr int GIFMaximumDelay = 1000;  // painters that are not threaded
constexpr int GIFSleepSlice = 100;

// Milliseconds to wait for a delay in hundredths at a speed in percent (above
// 0), given the time since the last wait began and what that wait asked for.
int64_t GIFFrameWait(int64_t delay, int64_t elapsed, int64_t lag, int speed);

class TGIFPainter : public plat::TThread, public TGIFPainterLink {
public:
  using TPainterEvent = TGIFImage::TPainterEvent;

  TGIFPainter(TGIFPainterLink** ownerSlot, TGIFImage& picture, plat::TCanvas& canvas, const plat::TRect& r,
              uint16_t options);
  ~TGIFPainter() override;

  void Begin();  // starts a threaded painter
  void StopPainting() override;
  bool Threaded() const override { return (Options & dfThreaded) != 0; }
  void Unhook() override { SourcePicture = nullptr; }
  // Runs the playing loop; a threaded painter runs it on its own thread.
  void Play();

  TGIFImage* SourcePicture;
  plat::TCanvas* TargetCanvas;
  plat::TRect TargetRect;
  uint16_t Options;
  int Speed;
  std::atomic<int> CurrentFrame{-1};
  int FrameDisposal = 1;
  int PreviousDisposal = 1;
  std::unique_ptr<plat::TBitmap> ComposeBuffer, ScratchBuffer, BackdropSnapshot;
  std::atomic<bool> HasPainted{false};
  TGIFPainterLink** OwnerSlot;
  std::unique_ptr<plat::TAutoResetEvent> WakeEvent;
  std::exception_ptr PendingError;
  TPainterEvent NotifyStart, NotifyFrame, NotifyAfterFrame, NotifyLoop, NotifyEnd;
  plat::TColor Background;

protected:
  void Execute() override { Play(); }

private:
  friend class TGIFImage;
  void RunSynchronised(void (TGIFPainter::*step)());
  void Notify(const TPainterEvent& handler);
  void CallPendingNotify();
  void PaintPlain();
  void PaintComposed();
  void RestoreFrameArea();
  void Detach();
  void SleepUnthreaded(int ms);

  // Where the playing loop stands between frames.
  struct TPlayState {
    int PassesLeft = 1, PassStart = 0;  // PassesLeft -1: for ever
    bool LoopSeen = false;
    bool Forever = false;  // the options' repeat for ever, as playing began
    int64_t Wait = 0;  // before the next frame; 0: at once
    uint32_t LastTime = 0;
    int64_t Lag = 0;
  };
  void PlayPass(TPlayState& state);
  void WaitForFrame(TGIFSubImage& frame, TPlayState& state);
  void SleepThreaded(TPlayState& state);
  void TakeExtensions(const TGIFSubImage& frame, TPlayState& state);
  int64_t DelayAfter(const TGIFSubImage& frame) const;

  TPainterEvent FPendingNotify;
};
