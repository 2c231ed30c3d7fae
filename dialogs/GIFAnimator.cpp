/*
 * The animator composes GIF frames on an ARGB canvas that stands for the logical screen.
 * ComposeUpTo draws forward from the last composed frame, applying each frame's disposal just
 * before the next one draws, and goes back to a blank canvas when asked for an earlier frame. With
 * a frame maker, MakeUpTo appends frames only when they are needed, and a failure cuts the frame
 * count there. A single-shot timer, restarted after each tick, gives every frame its own delay.
 */
#include "dialogs/GIFAnimator.h"

#include <QPainter>

#include <algorithm>
#include <exception>

#include "gif/GIFImage.h"

namespace {

TGIFGraphicControlExtension* Control(TGIFSubImage& frame) { return frame.GraphicControl; }

// A frame with no graphic control extension counts as disposal 0, which DisposeFrame leaves alone.
int Disposal(TGIFSubImage& frame) {
  TGIFGraphicControlExtension* gce = Control(frame);
  return gce ? gce->DisposalMethod() : 0;
}

// The frame's rectangle clipped to the logical screen.
QRect ScreenRect(TGIFSubImage& frame, const QImage& screen) {
  return QRect(frame.BoundValue(1), frame.BoundValue(2), frame.BoundValue(3), frame.BoundValue(4))
      .intersected(screen.rect());
}

}  // namespace

TGIFAnimator::TGIFAnimator(QWidget* parent) : QWidget(parent), FImage(std::make_unique<TGIFImage>()) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TGIFAnimator::~TGIFAnimator() = default;

// With a maker, this is the number of frames to come, not the number made so far.
int TGIFAnimator::FrameCount() const { return FMake ? FCount : FImage->Frames.ItemCount(); }

void TGIFAnimator::AssignImage(const TGIFImage& source) {
  SetAnimate(false);
  FMake = nullptr;
  FImage->Assign(source);
  FIndex = 0;
  Restart();
  if (FrameCount() > 0) ComposeUpTo(0);
  update();
  if (OnFrameChanged) OnFrameChanged(*this);
}

void TGIFAnimator::AssignFrames(std::unique_ptr<TGIFImage> picture, int count, TFrameMaker make) {
  SetAnimate(false);
  FImage = std::move(picture);
  FMake = std::move(make);
  FCount = std::max(0, count);
  FIndex = 0;
  Restart();
  if (FrameCount() > 0) ComposeUpTo(0);
  update();
  if (OnFrameChanged) OnFrameChanged(*this);
}

void TGIFAnimator::Restart() {
  // Negative sizes clamp to 0; paintEvent skips the resulting empty canvas.
  FCanvas = QImage(std::max(0, FImage->Width()), std::max(0, FImage->Height()), QImage::Format_ARGB32);
  FCanvas.fill(Qt::transparent);
  FBeforeFrame = QImage();
  FComposed = -1;
}

void TGIFAnimator::SetFrameIndex(int index) {
  index = std::clamp(index, 0, std::max(0, FrameCount() - 1));
  // Returns early only when that frame is already composed; an equal FIndex after Restart still
  // composes.
  if (index == FIndex && FComposed == index) return;
  FIndex = index;
  if (FrameCount() > 0) ComposeUpTo(index);
  // Frames that could not be made end the animation where it is.
  FIndex = std::min(FIndex, std::max(0, FrameCount() - 1));
  update();
  if (OnFrameChanged) OnFrameChanged(*this);
}

void TGIFAnimator::SetAnimate(bool value) {
  // With no frames the timer never starts.
  if (value && FrameCount() == 0) value = false;
  FAnimate = value;
  if (value)
    FTimer.start(FrameTime());
  else
    FTimer.stop();
}

void TGIFAnimator::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  update();
}

int TGIFAnimator::FrameTime() const {
  // Example: a delay of 5 gives 50 ms and plays as it is. A delay of 1 gives 10 ms, which is under
  // 20, so it plays at 100 ms. A missing extension also gives 100 ms.
  if (FIndex >= FrameCount()) return ShortDelayTime;
  TGIFGraphicControlExtension* gce = Control(*FImage->Frames.FrameAt(FIndex));
  const int ms = gce ? gce->FrameDelay() * 10 : 0;
  return ms < MinAnimatorDelay ? ShortDelayTime : ms;
}

void TGIFAnimator::TimerTick() {
  if (!FAnimate) return;
  // After the last frame the next pass starts from a blank screen.
  SetFrameIndex(FIndex + 1 < FrameCount() ? FIndex + 1 : 0);
  // Restarted only after SetFrameIndex, whose callback may have stopped the animation.
  if (FAnimate) FTimer.start(FrameTime());
}

// Calls the maker with the next index until index exists. A throw, or a call that appends nothing,
// sets FCount to the frames made, so every later FrameCount clamp stops there.
bool TGIFAnimator::MakeUpTo(int index) {
  if (!FMake) return true;
  while (FImage->Frames.ItemCount() <= index) {
    const int made = FImage->Frames.ItemCount();
    try {
      FMake(*FImage, made);
    } catch (const std::exception&) {  // a frame that cannot be made ends the animation before it
      FCount = FImage->Frames.ItemCount();
      return false;
    }
    if (FImage->Frames.ItemCount() == made) {  // nothing made: the same end
      FCount = made;
      return false;
    }
  }
  return true;
}

void TGIFAnimator::ComposeUpTo(int index) {
  // After a failure, index drops to the last frame made; with no frames at all it becomes -1 and
  // nothing draws.
  if (!MakeUpTo(index)) index = std::min(index, FrameCount() - 1);
  if (index < 0) return;
  // Disposal cannot be undone, so going back replays from blank: going from frame 5 to frame 2
  // draws frames 0, 1 and 2 again.
  if (index < FComposed) Restart();
  while (FComposed < index) {
    if (FComposed >= 0) DisposeFrame(FComposed);
    ++FComposed;
    DrawFrame(FComposed);
  }
}

void TGIFAnimator::DrawFrame(int index) {
  TGIFSubImage& frame = *FImage->Frames.FrameAt(index);
  // Saved before the empty check, so even an empty frame with disposal 3 restores the screen from
  // before it.
  if (Disposal(frame) == 3) FBeforeFrame = FCanvas.copy();
  if (frame.IsEmpty()) return;
  const QRect r = ScreenRect(frame, FCanvas);
  TGIFColorMap& map = frame.ActiveColorMap();
  const TGIFColor* colors = map.Entries();
  const int count = map.Count();
  TGIFGraphicControlExtension* gce = Control(frame);
  // -1 never equals a byte value, so with no transparency every pixel is drawn.
  const int transparent = gce && gce->HasTransparency() ? gce->TransparentIndex() : -1;
  const int left = frame.BoundValue(1), top = frame.BoundValue(2);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uint8_t* in = frame.PixelRow(y - top);
    auto* out = reinterpret_cast<QRgb*>(FCanvas.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const int i = in[x - left];
      if (i == transparent) continue;
      // Indices beyond the table (damaged files) show black.
      const TGIFColor c = i < count ? colors[i] : TGIFColor{};
      out[x] = qRgb(c.Red, c.Green, c.Blue);
    }
  }
}

void TGIFAnimator::DisposeFrame(int index) {
  TGIFSubImage& frame = *FImage->Frames.FrameAt(index);
  switch (Disposal(frame)) {
    case 2: {
      // Back to the backdrop, as browsers do it.
      QPainter p(&FCanvas);
      // Source mode makes the transparent fill replace the pixels; normal blending would leave
      // them unchanged.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(ScreenRect(frame, FCanvas), Qt::transparent);
      break;
    }
    case 3:
      // Restores the copy DrawFrame took; with no copy the screen stays as it is.
      if (!FBeforeFrame.isNull()) FCanvas = FBeforeFrame;
      break;
    default:
      break;
  }
}

void TGIFAnimator::paintEvent(QPaintEvent*) {
  if (FCanvas.isNull() || FCanvas.width() == 0 || FCanvas.height() == 0) return;
  QPainter p(this);
  if (FStretch) {
    // Fills the whole widget without keeping the aspect ratio.
    p.drawImage(rect(), FCanvas);
    return;
  }
  // Centred at natural size.
  p.drawImage(QPoint((width() - FCanvas.width()) / 2, (height() - FCanvas.height()) / 2), FCanvas);
}
