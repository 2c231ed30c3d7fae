/*
 * Draws a GIF picture's frames and plays its animation. TGIFImage::Draw draws a single frame or
 * the cached bitmap at once. Otherwise it starts a TGIFPainter that writes into the caller's
 * canvas or into the picture's cache, and for the cache it pumps the UI queue until the first
 * frame has landed. The painter plays passes of frames, waits each frame's delay at the picture's
 * speed, applies disposal through its compose, scratch and backdrop buffers, and routes every
 * paint step and notification through RunSynchronised. The picture's locked painter list registers
 * painters, Detach removes them again, and DrawingPainter names the one painting the cache.
 */
#include "gif/GIFPainter.h"

#include <algorithm>
#include <mutex>

#include "gif/GIFExtensions.h"
#include "platform/graphics/Display.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"

namespace {

// Tiles of the given size from (left, top), stepping by the screen size while
// they start inside r.
template <class Each>
void ForEachTile(const plat::TRect& r, int left, int top, int stepX, int stepY, Each each) {
  // A step of zero or less would never pass the rectangle's edge, so nothing is drawn. Example: r
  // from 0 to 250 wide, left 10 and step 100 give columns at 10, 110 and 210.
  if (stepX <= 0 || stepY <= 0) return;
  for (int x = left; x < r.Right; x += stepX)
    for (int y = top; y < r.Bottom; y += stepY) each(x, y);
}

// On the UI thread: runs handed-over steps, or yields when there are none.
void PumpOnce() {
  // A result of 0 means nothing was queued, so the thread gives up its slice instead of spinning;
  // the waiting loops below call this so that painters blocked in Synchronize can go on.
  if (plat::TSyncQueue::ProcessPending() == 0) plat::Sleep(0);
}

}  // namespace

// --- frame drawing ----------------------------------------------------------

plat::TRect TGIFSubImage::ScaledBounds(const plat::TRect& r) const {
  // Maps the frame's bounds from the logical screen onto r, with bounds 1 and 3 as the left edge
  // and width. Example: a 100 x 50 screen, a frame at left 10 with width 20, and r 200 wide from
  // 0: left becomes 10*200/100 = 20 and right 30*200/100 = 60.
  int w = Image ? Image->Width() : 0, h = Image ? Image->Height() : 0;
  int left = BoundValue(1), top = BoundValue(2);
  return plat::Rect(r.Left + plat::MulDiv(left, r.Width(), w), r.Top + plat::MulDiv(top, r.Height(), h),
                    r.Left + plat::MulDiv(left + BoundValue(3), r.Width(), w),
                    r.Top + plat::MulDiv(top + BoundValue(4), r.Height(), h));
}

void TGIFSubImage::DrawFrame(plat::TCanvas& canvas, const plat::TRect& r, bool masked, bool tiled) {
  // Tiling keeps the frame's pixel size and repeats it over r, so it gets the whole rectangle;
  // untiled drawing stretches the frame into its share of r.
  if (tiled)
    BlitFrame(canvas, r, masked, true);
  else
    BlitFrame(canvas, ScaledBounds(r), masked, false);
}

void TGIFSubImage::BlitFrame(plat::TCanvas& canvas, const plat::TRect& r, bool masked, bool tiled) {
  plat::TBitmap* bitmap = FrameBitmap();
  if (!bitmap) return;
  int width = BoundValue(3), height = BoundValue(4);
  plat::TRect whole = plat::Rect(0, 0, width, height);
  // The mask is used only when masked drawing was asked for, the frame is transparent and
  // MaskReady succeeds; otherwise StretchDraw draws the frame.
  bool throughMask = masked && Transparent && MaskReady();
  // MaskReady may have rendered again.
  bitmap = CachedBitmap.get();
  if (!bitmap) return;
  auto blit = [&](const plat::TRect& dest) {
    if (throughMask)
      plat::MaskedStretchBlt(canvas.Target(), dest, *bitmap, whole, *MaskBitmapHandle, plat::Point(0, 0));
    else
      canvas.StretchDraw(dest, *bitmap);
  };
  if (tiled) {
    // Tiles keep the frame's size and start at its offset within the screen, stepping by the
    // screen size so each repeat of the screen gets one copy; without an owning picture the step
    // is the frame's own size.
    int sw = Image ? Image->Width() : width, sh = Image ? Image->Height() : height;
    ForEachTile(r, r.Left + BoundValue(1), r.Top + BoundValue(2), sw, sh,
                [&](int x, int y) { blit(plat::Rect(x, y, x + width, y + height)); });
  } else {
    blit(r);
  }
  // The masked path writes through canvas.Target() and not through a canvas drawing method, so the
  // canvas is told of the change afterwards.
  if (throughMask) canvas.Changed();
}

// --- the picture's side -----------------------------------------------------

void TGIFImage::DrawCachedBitmap(plat::TCanvas& canvas, const plat::TRect& r, plat::TBitmap& bitmap) {
  // The cache holds the whole screen, so tiling repeats it at the picture's size from r's corner.
  if (PaintOptions & dfTiled) {
    int w = Width(), h = Height();
    ForEachTile(r, r.Left, r.Top, w, h,
                [&](int x, int y) { canvas.StretchDraw(plat::Rect(x, y, x + w, y + h), bitmap); });
  } else {
    canvas.StretchDraw(r, bitmap);
  }
}

void TGIFImage::Draw(plat::TCanvas& canvas, const plat::TRect& r) {
  // DrawBusy stops a nested Draw, such as one reached from events pumped below, from starting a
  // second painter; the guard clears it on every way out.
  if (DrawBusy || Frames.ItemCount() == 0) return;
  DrawBusy = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{DrawBusy};

  // A single frame or a still picture needs no painter: frame 0 is drawn at once.
  if (Frames.ItemCount() == 1 || !(PaintOptions & dfAnimated)) {
    Frames.FrameAt(0)->DrawFrame(canvas, r, PaintOptions & dfMasked, PaintOptions & dfTiled);
    return;
  }
  // A cached bitmap, whether rendered by WholeBitmap or being filled by a running painter, is just
  // shown unless direct drawing was asked for.
  if (CachedBitmap && !(PaintOptions & dfDirect)) {
    DrawCachedBitmap(canvas, r, *CachedBitmap);
    return;
  }
  // Held for the rest of the call, pumping included; its holder may take it again, which Detach
  // does when a painter's termination runs from the pumped queue.
  auto locked = PainterList.LockList();
  // The picture's links are all painters.
  auto drawing = [this] { return static_cast<TGIFPainter*>(DrawingPainter); };
  // That painter already draws to this canvas and rectangle, so nothing is restarted.
  if (DrawingPainter && drawing()->TargetCanvas == &canvas && drawing()->TargetRect == r) return;
  // Stopping also drops the cache, so BlankBitmap below yields a fresh, unfilled screen-sized
  // bitmap for the new painter.
  StopDrawingPainter();
  plat::TCanvas* target = &canvas;
  plat::TRect area = r;
  if (!(PaintOptions & dfDirect)) {
    plat::TBitmap* blank = BlankBitmap();
    target = &blank->Canvas();
    area = target->ClipRect();
    // The animation starts on what is already shown.
    target->CopyRect(area, canvas, r);
  }
  // The new painter lands in DrawingPainter through the slot; an unthreaded one plays to its end
  // inside this call and leaves the slot null.
  StartPainter(&DrawingPainter, *target, PaintOptions, area);
  if (!DrawingPainter) return;
  drawing()->Begin();
  // Drawing directly, the painter paints onto the caller's canvas itself, so nothing is copied
  // back.
  if (PaintOptions & dfDirect) return;
  // Pumps until the painter's first frame is in the cache, it stops, or it detaches; a quit
  // request gives up the wait without drawing.
  while (DrawingPainter && !drawing()->Terminated() && !drawing()->HasPainted) {
    if (plat::Services::Dispatcher().QuitRequested()) return;
    PumpOnce();
  }
  // WholeBitmap returns the existing cache here, which now holds the painter's first frame.
  if (plat::TBitmap* whole = WholeBitmap()) DrawCachedBitmap(canvas, r, *whole);
}

TGIFPainter* TGIFImage::StartPainter(TGIFPainterLink** ownerSlot, plat::TCanvas& canvas, uint16_t options,
                                     const plat::TRect& r) {
  // An empty picture or a rectangle without area starts nothing, and the slot is cleared so the
  // owner keeps no stale painter.
  if (Empty() || r.Left >= r.Right || r.Top >= r.Bottom) {
    if (ownerSlot) *ownerSlot = nullptr;
    return nullptr;
  }
  // One frame has nothing to animate, so it plays once on this thread.
  if (Frames.ItemCount() == 1) options &= uint16_t(~(dfThreaded | dfAnimated));
  auto* painter = new TGIFPainter(ownerSlot, *this, canvas, r, options);
  {
    PainterList.Add(painter);
  }
  painter->NotifyStart = OnPainterStart;
  painter->NotifyFrame = OnPainterFrame;
  painter->NotifyAfterFrame = OnPainterAfterFrame;
  painter->NotifyLoop = OnPainterLoop;
  painter->NotifyEnd = OnPainterEnd;
  // A threaded painter is returned unstarted; Begin starts it, and its OnTerminate later removes
  // it from the list.
  if (options & dfThreaded) {
    painter->SetPriority(PainterPriority);
    return painter;
  }
  // Plays to its end here and frees itself; its error reaches our caller.
  std::exception_ptr error;
  painter->Play();
  error = painter->PendingError;
  // Deleting an unthreaded painter detaches it from the list and from the slot.
  delete painter;
  if (ownerSlot) *ownerSlot = nullptr;
  if (error) std::rethrow_exception(error);
  return nullptr;
}

void TGIFImage::StopDrawingPainter() {
  // An unthreaded painter sits further up this thread's stack and ends when control returns there,
  // so it is not waited for. A threaded one leaves the slot only when its Detach runs from the UI
  // queue, so the queue is pumped with the lock released until then.
  for (;;) {
    {
      auto locked = PainterList.LockList();
      if (!DrawingPainter) break;
      DrawingPainter->StopPainting();
      if (!DrawingPainter->Threaded()) break;
    }
    PumpOnce();
  }
  // Releases the cache the stopped painter drew into.
  DropBitmap();
}

void TGIFImage::StopAllPainters() {
  for (;;) {
    int threaded = 0;
    {
      auto list = PainterList.LockList();
      // Every painter is stopped, but only threaded ones are counted, since unthreaded ones end on
      // this thread's stack and cannot be waited for here.
      for (auto it = list->rbegin(); it != list->rend(); ++it) {
        (*it)->StopPainting();
        if ((*it)->Threaded()) ++threaded;
      }
    }
    if (threaded == 0) break;
    // Their termination handlers come through the UI queue; painters wake at
    // once and paint nothing more, so this ends promptly.
    PumpOnce();
  }
  DropBitmap();
}

// --- the painter --------------------------------------------------------------

int64_t GIFFrameWait(int64_t delay, int64_t elapsed, int64_t lag, int speed) {
  // Half of the last interval's overrun comes off this wait.
  int64_t w = (delay * GIFDelayExp - (elapsed - lag) / 2) * 100;
  // Divides by the speed in percent, rounding half away from zero. Example: delay 10, elapsed 130,
  // lag 120, speed 100: w = (120 - 5) * 100 = 11500 and wait = (23000 + 100) / 200 = 115 ms; at
  // speed 200 it is 23200 / 400 = 58.
  int64_t wait = w >= 0 ? (w * 2 + speed) / (2 * speed) : -((-w * 2 + speed) / (2 * speed));
  // A wait outside the int range falls back to the maximum delay in milliseconds, 1000 * 12 =
  // 12000.
  if (wait > INT32_MAX || wait < INT32_MIN) wait = int64_t(GIFMaximumDelay) * GIFDelayExp;
  return wait;
}

TGIFPainter::TGIFPainter(TGIFPainterLink** ownerSlot, TGIFImage& picture, plat::TCanvas& canvas,
                         const plat::TRect& r, uint16_t options)
    : SourcePicture(&picture), TargetCanvas(&canvas), TargetRect(r), Options(options),
      Speed(picture.SpeedPercent), OwnerSlot(ownerSlot) {
  // The thread frees itself when done, and its OnTerminate handler first unlinks it from the
  // picture and the owner's slot.
  SetFreeOnTerminate(true);
  OnTerminate = [this](plat::TThread&) { Detach(); };
  // A threaded painter at a negative speed gets no wake event, so between frames it only yields in
  // SleepThreaded.
  if ((Options & dfThreaded) && (Options & dfAnimated) && picture.Frames.ItemCount() > 1 && Speed >= 0)
    WakeEvent = std::make_unique<plat::TAutoResetEvent>();

  if (picture.BackdropColor != plat::clNone)
    Background = picture.BackdropColor;
  else if (picture.ScreenHeader.ColorMap.Count() > 0)
    Background = picture.BackgroundRGB();
  else
    Background = plat::Services::Display().SystemColor(5);  // the window colour

  // Disposal 2 erases a frame's area and 3 restores what lay under it; either needs the compose
  // and scratch buffers, but only 2, or clearing first, can need the backdrop snapshot. Example:
  // disposals 1 and 3 give compose and scratch buffers but no snapshot.
  bool restoresBackground = (Options & dfClearFirst) != 0, restoresAny = restoresBackground;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i)
    if (TGIFGraphicControlExtension* gce = picture.Frames.FrameAt(i)->GraphicControl) {
      int d = gce->DisposalMethod();
      if (d == 2) restoresBackground = true;
      if (d == 2 || d == 3) restoresAny = true;
    }
  plat::TRect own = plat::Rect(0, 0, r.Width(), r.Height());
  auto buffer = [&](bool copyTarget) {
    // Each buffer is the target rectangle's size with its brush set to the background colour, so a
    // plain FillRect on it paints the background.
    auto b = std::make_unique<plat::TBitmap>(r.Width(), r.Height(), plat::pf24bit);
    b->Canvas().CopyMode = plat::SRCCOPY;
    b->Canvas().Brush.Color = Background;
    b->Canvas().Brush.Style = plat::bsSolid;
    if (copyTarget) b->Canvas().CopyRect(own, canvas, r);
    return b;
  };
  // Masked frames let the target show through, so erased areas are later copied back from this
  // snapshot of the target instead of being filled.
  if (restoresBackground && (Options & dfMasked)) BackdropSnapshot = buffer(true);
  if (restoresAny) {
    ComposeBuffer = buffer(true);
    ScratchBuffer = buffer(false);
  }
  // Set last, so the owner only ever sees a painter whose buffers already exist.
  if (OwnerSlot) *OwnerSlot = this;
}

TGIFPainter::~TGIFPainter() {
  // A threaded painter detaches in OnTerminate instead, before its thread frees it.
  if (!Threaded()) Detach();
}

void TGIFPainter::Begin() {
  if (Threaded()) Start();
}

void TGIFPainter::StopPainting() {
  // The playing loop checks this flag after each step and stops.
  Terminate();
  if (!Threaded()) return;
  // Wakes a painter out of a frame delay or a speed-0 wait, and starts a suspended one so it can
  // reach the end of Play, terminate and free itself.
  if (WakeEvent) WakeEvent->Set();
  SetPriority(3);
  if (Suspended()) Start();
}

void TGIFPainter::RunSynchronised(void (TGIFPainter::*step)()) {
  // A terminated painter runs no more steps; a threaded one hands the step to the UI queue and
  // blocks until it has run there.
  if (Terminated()) return;
  if (Threaded())
    plat::TSyncQueue::Synchronize([this, step] { (this->*step)(); });
  else
    (this->*step)();
}

void TGIFPainter::Notify(const TPainterEvent& handler) {
  if (!handler) return;
  // The step takes no arguments, so the handler travels in FPendingNotify, which the guard empties
  // afterwards even if the handler throws.
  FPendingNotify = handler;
  struct TClear {
    TPainterEvent& Event;
    ~TClear() { Event = nullptr; }
  } clear{FPendingNotify};
  RunSynchronised(&TGIFPainter::CallPendingNotify);
}

void TGIFPainter::CallPendingNotify() {
  if (FPendingNotify) FPendingNotify(*this);
}

void TGIFPainter::SleepUnthreaded(int ms) {
  // Sleeps in slices of at most GIFSleepSlice ms and measures real time by tick differences, which
  // unsigned subtraction keeps right across the counter's wrap; events are handled between slices,
  // and a false result from ProcessAllEvents ends the painter.
  if (ms < 1) ms = 1;
  uint32_t mark = plat::GetTickCount();
  while (ms > 0 && !Terminated()) {
    plat::Sleep(std::min(ms, GIFSleepSlice));
    uint32_t now = plat::GetTickCount();
    ms -= int(now - mark);
    mark = now;
    // Keeps the program responsive while it plays inside Draw.
    if (!Terminated() && !plat::Services::Dispatcher().ProcessAllEvents()) Terminate();
  }
}

void TGIFPainter::Play() {
  try {
    // Counts from 0 while playing and becomes -1 once playing is over.
    CurrentFrame = 0;
    Notify(NotifyStart);
    HasPainted = false;
    PreviousDisposal = 1;
    TPlayState state;
    // A Wait of one hundredth makes an unthreaded painter wait about 12 ms at 100% speed before
    // the first frame, pumping events meanwhile; a threaded painter shows the first frame at once.
    state.Wait = Threaded() ? 0 : 1;
    state.LastTime = plat::GetTickCount();
    state.Forever = (Options & dfRepeatForever) != 0;
    for (;;) {
      CurrentFrame = state.PassStart;
      if (HasPainted) Notify(NotifyLoop);
      PlayPass(state);
      // -1 stays -1 for ever. Example: a loop count of 2 leaves 1 after the first pass and 0 after
      // the second, which ends playing; with no loop extension the default 1 gives one pass.
      if (state.PassesLeft > 0) --state.PassesLeft;
      // Another pass needs both the animated and repeat options, passes left or repeat for ever,
      // and no stop request.
      if (!((Options & dfAnimated) && (Options & dfRepeat))) break;
      if (!((state.PassesLeft != 0 || state.Forever) && !Terminated())) break;
    }
    CurrentFrame = -1;
    Notify(NotifyEnd);
  } catch (const plat::Exception&) {
    Terminate();
    PendingError = std::current_exception();
  }
}

// The frames from CurrentFrame on, each after its wait; a still picture
// stops after the first.
void TGIFPainter::PlayPass(TPlayState& state) {
  TGIFImage& picture = *SourcePicture;
  while (CurrentFrame < picture.Frames.ItemCount() && !Terminated()) {
    TGIFSubImage* frame = picture.Frames.FrameAt(CurrentFrame);
    // An empty frame ends the pass early.
    if (frame->IsEmpty()) break;
    if (state.Wait > 0) WaitForFrame(*frame, state);
    if (Terminated()) break;
    Notify(NotifyFrame);
    if (Terminated()) break;

    TakeExtensions(*frame, state);
    // The compose buffer exists only when some frame disposes with 2 or 3, or clearing first was
    // asked for; otherwise frames are drawn straight onto the target.
    RunSynchronised(ComposeBuffer ? &TGIFPainter::PaintComposed : &TGIFPainter::PaintPlain);
    // Kept so PaintComposed knows how the frame before the next one was disposed.
    PreviousDisposal = FrameDisposal;
    if (Terminated()) break;

    // A delay in hundredths; WaitForFrame turns it into milliseconds before the next frame.
    state.Wait = DelayAfter(*frame);
    int shown = CurrentFrame;
    Notify(NotifyAfterFrame);
    if (Terminated()) break;
    // The after-frame handler may move CurrentFrame itself; its choice is then kept instead of
    // advancing.
    if (CurrentFrame == shown) ++CurrentFrame;
    if (!(Options & dfAnimated)) break;
  }
}

// The wait left of the previous frame's delay at the painter's speed (none
// at speed 0: a threaded painter then waits to be woken).
void TGIFPainter::WaitForFrame(TGIFSubImage& frame, TPlayState& state) {
  frame.FrameBitmap();  // rendered ahead, so the paint step only draws
  uint32_t now = plat::GetTickCount();
  if (Speed > 0) {
    // Wait arrives in hundredths and leaves in milliseconds; the wait asked for becomes the lag
    // used to measure the next overrun.
    state.Wait = GIFFrameWait(state.Wait, uint32_t(now - state.LastTime), state.Lag, Speed);
    state.Lag = state.Wait;
  } else {
    // Below speed 0 a threaded painter has no wake event, so the -1 only yields in SleepThreaded;
    // an unthreaded one sleeps 12000 ms, pumping events.
    state.Wait = Threaded() ? -1 : int64_t(GIFMaximumDelay) * GIFDelayExp;
  }
  state.LastTime = now;
  if (Threaded())
    SleepThreaded(state);
  else
    SleepUnthreaded(int(std::min<int64_t>(state.Wait, INT32_MAX)));
}

// A wake ends the wait early and starts the timing afresh.
void TGIFPainter::SleepThreaded(TPlayState& state) {
  // Speed 0 waits even with a Wait of -1; any result but a timeout counts as a wake, after which
  // the overrun correction restarts from now.
  if ((state.Wait > 0 || Speed == 0) && WakeEvent) {
    if (WakeEvent->WaitFor(int(std::min<int64_t>(state.Wait, INT32_MAX))) != plat::wrTimeout) {
      state.Lag = 0;
      state.LastTime = plat::GetTickCount();
    }
  } else if (state.Wait <= 0) {
    // With no time left the thread still yields once.
    plat::Sleep(0);
  }
}

// The frame's disposal, and the first loop extension met: where the passes
// start and how many there are.
void TGIFPainter::TakeExtensions(const TGIFSubImage& frame, TPlayState& state) {
  // Each frame counts as disposal 1 unless its control extension says otherwise.
  FrameDisposal = 1;
  for (int e = 0; e < frame.ExtensionList.ItemCount(); ++e) {
    TGIFExtension* ext = frame.ExtensionList.ExtensionAt(e);
    if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(ext)) {
      // Only the first loop extension of the whole play counts: LoopSeen outlives passes, so
      // meeting it again on a later pass does not reset the count.
      if (state.LoopSeen) continue;
      state.LoopSeen = true;
      state.PassesLeft = loop->LoopCount;
      // A threaded painter turns count 0, or repeat for ever, into -1; an unthreaded one keeps 0,
      // which ends playing after the pass unless repeat for ever is set.
      if ((loop->LoopCount == 0 || state.Forever) && Threaded()) state.PassesLeft = -1;
      // Later passes start at the frame carrying the loop extension.
      state.PassStart = CurrentFrame;
    } else if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(ext)) {
      FrameDisposal = gce->DisposalMethod();
    }
  }
}

int64_t TGIFPainter::DelayAfter(const TGIFSubImage& frame) const {
  // No control extension or a delay of 0 or less gives 10 hundredths; others are raised to at
  // least 3 and, unthreaded, capped at 1000. Example: 1 becomes 3; 5000 stays 5000 threaded and
  // becomes 1000 unthreaded.
  if (!frame.GraphicControl || frame.GraphicControl->FrameDelay() <= 0) return GIFDefaultDelay;
  const int64_t delay = std::max(frame.GraphicControl->FrameDelay(), GIFMinimumDelay);
  return delay > GIFMaximumDelay && !Threaded() ? GIFMaximumDelay : delay;
}

void TGIFPainter::PaintPlain() {
  if (Terminated() || !SourcePicture) return;
  SourcePicture->Frames.FrameAt(CurrentFrame)
      ->DrawFrame(*TargetCanvas, TargetRect, Options & dfMasked, Options & dfTiled);
  HasPainted = true;
}

void TGIFPainter::PaintComposed() {
  if (Terminated() || !SourcePicture) return;
  if ((Options & dfCheckTarget) && !TargetCanvas->Valid()) {
    Terminate();
    return;
  }
  TGIFSubImage* frame = SourcePicture->Frames.FrameAt(CurrentFrame);
  bool clearFirst = (Options & dfClearFirst) && CurrentFrame == 0;
  plat::TCanvas* c = nullptr;
  plat::TRect area;
  bool scratch = false;
  // Disposals 0 to 2 are drawn into the compose buffer, which keeps the picture so far. Disposal 3
  // must leave that buffer as it is: after a frame left in place (previous 0 or 1) it goes
  // straight to the target; after disposal 2 or 3 the compose buffer is copied to the scratch
  // buffer and the frame is drawn there. Other values draw nothing.
  switch (FrameDisposal) {
    case 0:
    case 1:
    case 2:
      c = &ComposeBuffer->Canvas();
      break;
    case 3:
      if (PreviousDisposal <= 1) {
        c = TargetCanvas;
        area = TargetRect;
      } else if (PreviousDisposal <= 3) {
        c = &ScratchBuffer->Canvas();
        scratch = true;
      }
      break;
    default:
      break;
  }
  if (c) {
    // The target is drawn at TargetRect; a buffer is drawn over its whole extent and then copied
    // onto TargetRect.
    if (c != TargetCanvas) area = c->ClipRect();
    // Applies whenever frame 0 is drawn, erasing its area in the compose buffer before drawing.
    if (clearFirst) RestoreFrameArea();
    if (scratch) ScratchBuffer->Canvas().CopyRect(area, ComposeBuffer->Canvas(), ComposeBuffer->Canvas().ClipRect());
    frame->DrawFrame(*c, area, Options & dfMasked, Options & dfTiled);
    if (c != TargetCanvas) {
      TargetCanvas->CopyMode = plat::SRCCOPY;
      TargetCanvas->CopyRect(TargetRect, *c, area);
    }
  }
  // Erases the frame's area after it was shown, so the next frame starts from the background
  // there.
  if (FrameDisposal == 2) RestoreFrameArea();
  HasPainted = true;
}

void TGIFPainter::RestoreFrameArea() {
  TGIFSubImage* frame = SourcePicture->Frames.FrameAt(CurrentFrame);
  plat::TCanvas& compose = ComposeBuffer->Canvas();
  plat::TRect all = compose.ClipRect();
  int sw = SourcePicture->Width(), sh = SourcePicture->Height();
  int fw = frame->BoundValue(3), fh = frame->BoundValue(4);
  bool tiled = (Options & dfTiled) != 0;
  auto tiles = [&](auto each) {
    ForEachTile(all, frame->BoundValue(1), frame->BoundValue(2), sw, sh,
                [&](int x, int y) { each(plat::Rect(x, y, x + fw, y + fh)); });
  };
  // A backdrop snapshot copies the original target back over the frame's area, or over each of its
  // tiles.
  if (BackdropSnapshot) {
    plat::TCanvas& backdrop = BackdropSnapshot->Canvas();
    if (tiled)
      tiles([&](const plat::TRect& t) { compose.CopyRect(t, backdrop, t); });
    else {
      plat::TRect a = frame->ScaledBounds(all);
      compose.CopyRect(a, backdrop, a);
    }
  } else if (tiled && fw != sw && fh != sh) {
    tiles([&](const plat::TRect& t) { plat::FillRect(*ComposeBuffer, t, Background); });
  } else {
    compose.FillRect(frame->ScaledBounds(all));
  }
}

void TGIFPainter::Detach() {
  // Under the picture's lock the owner's slot is cleared only if it still names this painter, and
  // the painter leaves the list; after Unhook SourcePicture is null and both are skipped.
  if (TGIFImage* picture = SourcePicture) {
    auto list = picture->PainterList.LockList();
    if (OwnerSlot && *OwnerSlot == this) *OwnerSlot = nullptr;
    list->erase(std::remove(list->begin(), list->end(), this), list->end());
  }
  SourcePicture = nullptr;
  ComposeBuffer.reset();
  ScratchBuffer.reset();
  BackdropSnapshot.reset();
  WakeEvent.reset();
}
