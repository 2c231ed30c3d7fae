#pragma once
// Plays the frames of a GIF picture with their delays and disposal methods on
// a timer of the user-interface thread. Frames are composed one after the
// other on a transparent logical screen; the widget's background shows
// through wherever no frame has drawn.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class TGIFImage;

// Browsers play delays under 20 ms at 100 ms; so do we.
constexpr int MinAnimatorDelay = 20;
constexpr int ShortDelayTime = 100;

class TGIFAnimator : public QWidget {
public:
  explicit TGIFAnimator(QWidget* parent = nullptr);
  ~TGIFAnimator() override;

  // The picture played. Change it through AssignImage only.
  TGIFImage& Image() { return *FImage; }
  // Copies the picture, stops and shows its first frame.
  void AssignImage(const TGIFImage& source);
  // Plays count frames that make appends to the picture (its screen and
  // table set, no frame yet) one at a time, when first shown: the first
  // shows at once, however many follow. Stops and shows the first frame.
  using TFrameMaker = std::function<void(TGIFImage& picture, int index)>;
  void AssignFrames(std::unique_ptr<TGIFImage> picture, int count, TFrameMaker make);
  int FrameCount() const;

  int FrameIndex() const { return FIndex; }
  // Clamped to the frames there are.
  void SetFrameIndex(int index);
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);

  // How long the current frame shows, in milliseconds.
  int FrameTime() const;
  // What the timer runs: the next frame, the first after the last.
  void TimerTick();
  // The interval of the running timer; -1 when it does not run.
  int PendingInterval() const { return FTimer.isActive() ? FTimer.interval() : -1; }
  // The logical screen as it shows now.
  const QImage& Screen() const { return FCanvas; }

  // Every change of the frame index, by the timer or by a call.
  std::function<void(TGIFAnimator& sender)> OnFrameChanged;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  void ComposeUpTo(int index);
  void DrawFrame(int index);
  void DisposeFrame(int index);
  void Restart();
  // Makes the frames up to index that are not made yet; false when one fails.
  bool MakeUpTo(int index);

  std::unique_ptr<TGIFImage> FImage;
  TFrameMaker FMake;  // empty: every frame is there
  int FCount = 0;     // with FMake: the frames to come
  QImage FCanvas;
  QImage FBeforeFrame;  // the screen before the composed frame was drawn
  int FComposed = -1;   // the frame FCanvas shows, -1 for none
  int FIndex = 0;
  bool FAnimate = false;
  bool FStretch = false;
  QTimer FTimer;
};
