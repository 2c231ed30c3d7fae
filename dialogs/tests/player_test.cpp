// The animator and the animation player, headless: composition with the
// disposal methods, frame times, the controls and the stored settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <vector>

#include "dialogs/MoviePlayer.h"
#include "dialogs/tests/FakeHost.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "gif/GIFImage.h"
#include "testsupport/ShellTestDir.h"

using namespace plat;

namespace {

// These are added to the header colour map in this order by Picture, so pixel index 0 is red, 1
// green, 2 blue and 3 white, and Art maps them back to letters.
const TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// The pixels are colour-map indexes, row by row, and there must be at least width * height of
// them; disposal is the number handed to SetDisposalMethod; transparent -1 sets no transparent
// index.
struct TFrameSpec {
  int left, top, width, height;
  std::vector<uint8_t> pixels;
  int disposal, delay;  // delay -1: no graphic control extension
  int transparent = -1;
};

// A 4 x 2 screen with the colours red, green, blue and white.
std::unique_ptr<TGIFImage> Picture(const std::vector<TFrameSpec>& frames) {
  auto picture = std::make_unique<TGIFImage>();
  picture->SetWidth(4);
  picture->SetHeight(2);
  for (TColor c : {kRed, kGreen, kBlue, kWhite}) picture->HeaderColorMap().AddColor(c);
  for (const TFrameSpec& s : frames) {
    auto* f = new TGIFSubImage(picture.get());
    picture->Frames.Append(f);
    f->SetBounds(s.left, s.top, s.width, s.height);
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) f->PixelBuffer[size_t(i)] = s.pixels[size_t(i)];
    // A frame with a negative delay gets no graphic control extension, so its disposal and
    // transparent fields are ignored.
    if (s.delay < 0) continue;
    auto* gce = new TGIFGraphicControlExtension(f);
    f->ExtensionList.Append(gce);
    gce->SetDisposalMethod(s.disposal);
    gce->SetFrameDelay(s.delay);
    if (s.transparent >= 0) {
      gce->SetTransparentIndex(s.transparent);
      gce->SetHasTransparency(true);
    }
  }
  return picture;
}

// Red all over; green at the right with one transparent pixel, then restored;
// one blue pixel, then cleared; one white pixel.
std::unique_ptr<TGIFImage> FourFrames() {
  // Frame 0 is all red with disposal 1 and delay 7; frame 1 is the right 2 x 2 in green with its
  // bottom-right index 3 transparent, disposal 3 and delay 1; frame 2 is blue at (0, 1) with
  // disposal 2 and delay 2; frame 3 is white at (3, 1) with no extension.
  return Picture({{0, 0, 4, 2, {0, 0, 0, 0, 0, 0, 0, 0}, 1, 7},
                  {2, 0, 2, 2, {1, 1, 1, 3}, 3, 1, 3},
                  {0, 1, 1, 1, {2}, 2, 2},
                  {3, 1, 1, 1, {3}, 0, -1}});
}

// One letter per pixel: R G B W, '.' where nothing was drawn.
std::string Art(const QImage& screen) {
  std::string s;
  for (int y = 0; y < screen.height(); ++y) {
    if (y) s += '/';
    for (int x = 0; x < screen.width(); ++x) {
      const QRgb p = screen.pixel(x, y);
      // A transparent pixel is drawn as '.', and any colour outside the four becomes '?', which
      // then fails the comparison.
      if (qAlpha(p) == 0) { s += '.'; continue; }
      const TColor c = RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
      s += c == kRed ? 'R' : c == kGreen ? 'G' : c == kBlue ? 'B' : c == kWhite ? 'W' : '?';
    }
  }
  return s;
}

}  // namespace

TEST(GIFAnimator, ComposesEachFrameOverTheDisposalOfTheOneBefore) {
  TestApp();
  TGIFAnimator anim;
  std::vector<int> changes;
  anim.OnFrameChanged = [&](TGIFAnimator& a) { changes.push_back(a.FrameIndex()); };
  anim.AssignImage(*FourFrames());
  ASSERT_EQ(anim.FrameCount(), 4);
  // Frame 1 shows red through its transparent corner; frame 2 shows red again where frame 1 was
  // restored; frame 3 shows '.' where frame 2's blue pixel was cleared to transparent.
  const char* expected[] = {"RRRR/RRRR", "RRGG/RRGR", "RRRR/BRRR", "RRRR/.RRW"};
  // Visiting frames out of order and more than once checks that each screen depends only on the
  // chosen frame; every SetFrameIndex call, repeats included, is recorded by OnFrameChanged.
  for (int i : {0, 1, 2, 3, 1, 3, 0}) {
    SCOPED_TRACE(i);
    anim.SetFrameIndex(i);
    EXPECT_EQ(Art(anim.Screen()), expected[i]);
  }
  EXPECT_EQ(changes, (std::vector<int>{0, 1, 2, 3, 1, 3, 0}));
  // An index past the end is clamped to the last frame.
  anim.SetFrameIndex(99);
  EXPECT_EQ(anim.FrameIndex(), 3);
}

TEST(GIFAnimator, PlaysOnItsTimerWithEachFramesDelayAndWrapsAround) {
  TestApp();
  TGIFAnimator anim;
  anim.AssignImage(*FourFrames());
  // -1 means that no timer is pending while the animator is not animating.
  EXPECT_EQ(anim.PendingInterval(), -1);
  anim.SetAnimate(true);
  // 7 hundredths; 1 hundredth is too short and plays at 100 ms; 2 stay 20 ms;
  // no graphic control: 100 ms.
  const int times[] = {70, 100, 20, 100, 70};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(anim.FrameIndex(), step % 4);
    EXPECT_EQ(anim.PendingInterval(), times[step]);
    anim.TimerTick();
  }
  // After five ticks the index is back at frame 1, and its screen matches a first visit to frame
  // 1.
  EXPECT_EQ(Art(anim.Screen()), "RRGG/RRGR");  // the second pass starts from a blank screen
  anim.SetAnimate(false);
  EXPECT_EQ(anim.PendingInterval(), -1);
  anim.TimerTick();  // a late tick after the stop changes nothing
  // The index stays at 1, where the fifth tick left it.
  EXPECT_EQ(anim.FrameIndex(), 1);
}

namespace {

// Each flag folds several actions into one: stop requires both Stop and Pause, back requires the
// three back actions and forward the three forward actions, so a pair that disagrees shows up as
// false.
struct TPlayerState {
  std::string label;
  int bar;
  bool play, stop, back, forward;
};

TPlayerState State(TfrmPlayer& p) {
  // The action list is updated first so that the enabled states reflect the current frame and play
  // state.
  p.ActionList2.UpdateAll();
  return {p.FrameLabel->text().toStdString(), p.FrameBar->value(), p.PlayAct->isEnabled(),
          p.StopAct->isEnabled() && p.PauseAct->isEnabled(),
          p.FrameBackAct->isEnabled() && p.FirstFrameAct->isEnabled() && p.BtnFrameBackAct->isEnabled(),
          p.FrameFrwdAct->isEnabled() && p.LastFrameAct->isEnabled() && p.BtnFrameFwdAct->isEnabled()};
}

void ExpectState(TfrmPlayer& p, const TPlayerState& want) {
  TPlayerState s = State(p);
  EXPECT_EQ(s.label, want.label);
  EXPECT_EQ(s.bar, want.bar);
  EXPECT_EQ(s.play, want.play);
  EXPECT_EQ(s.stop, want.stop);
  EXPECT_EQ(s.back, want.back);
  EXPECT_EQ(s.forward, want.forward);
}

}  // namespace

TEST(MoviePlayer, ControlsLabelAndSliderFollowTheFrames) {
  TestApp();
  TFakeHost host;
  TfrmPlayer p;
  p.GroupPreview->AssignImage(*FourFrames());
  // Both the label and the slider count from 1, and the slider's maximum is the frame count.
  ExpectState(p, {" 1 of 4 ", 1, true, false, false, true});
  EXPECT_EQ(p.FrameBar->maximum(), 4);

  p.FrameFrwdAct->trigger();
  p.BtnFrameFwdAct->trigger();
  ExpectState(p, {" 3 of 4 ", 3, true, false, true, true});
  p.LastFrameAct->trigger();
  ExpectState(p, {" 4 of 4 ", 4, true, false, true, false});
  p.FrameBackAct->trigger();
  p.FirstFrameAct->trigger();
  ExpectState(p, {" 1 of 4 ", 1, true, false, false, true});

  // The slider picks a frame while paused.
  p.FrameBar->setValue(3);
  // Slider value 3 selects frame index 2.
  EXPECT_EQ(p.GroupPreview->FrameIndex(), 2);

  p.PlayAct->trigger();
  // While playing, Play and every step action are disabled, and only Stop and Pause are enabled.
  ExpectState(p, {" 3 of 4 ", 3, false, true, false, false});
  p.GroupPreview->TimerTick();
  ExpectState(p, {" 4 of 4 ", 4, false, true, false, false});
  // While playing the slider only follows.
  p.FrameBar->setValue(2);
  // The slider moved by hand while playing leaves the frame at index 3.
  EXPECT_EQ(p.GroupPreview->FrameIndex(), 3);
  p.PauseAct->trigger();
  ExpectState(p, {" 4 of 4 ", 4, true, false, true, false});
  p.PlayAct->trigger();
  p.GroupPreview->TimerTick();
  p.GroupPreview->TimerTick();
  // Pause keeps the current frame, but Stop returns to the first frame and ends the animation.
  p.StopAct->trigger();
  ExpectState(p, {" 1 of 4 ", 1, true, false, false, true});
  EXPECT_FALSE(p.GroupPreview->Animate());
}

TEST(MoviePlayer, HeldStepButtonsRepeatUntilTheEndDisablesThem) {
  TestApp();
  TFakeHost host;
  TfrmPlayer p;
  p.GroupPreview->AssignImage(*FourFrames());
  p.ActionList2.UpdateAll();
  EXPECT_TRUE(p.BtnFrameFwd->autoRepeat());
  EXPECT_EQ(p.BtnFrameFwd->autoRepeatDelay(), 300);
  EXPECT_EQ(p.BtnFrameFwd->autoRepeatInterval(), 80);
  // Each repeat is a click of the button.
  for (int i = 0; i < 5; ++i) {
    p.BtnFrameFwd->click();
    p.ActionList2.UpdateAll();
  }
  EXPECT_EQ(p.GroupPreview->FrameIndex(), 3);
  EXPECT_FALSE(p.BtnFrameFwd->isEnabled());
  p.BtnFrameBack->click();
  EXPECT_EQ(p.GroupPreview->FrameIndex(), 2);
}

TEST(MoviePlayer, OneFrameAllowsNoStep) {
  TestApp();
  TFakeHost host;
  TfrmPlayer p;
  p.GroupPreview->AssignImage(*Picture({{0, 0, 4, 2, {0, 1, 2, 3, 0, 1, 2, 3}, 0, 10}}));
  // With one frame neither step direction is enabled, while Play still is.
  ExpectState(p, {" 1 of 1 ", 1, true, false, false, false});
}

TEST(MoviePlayer, BackgroundAndStretchAreStoredAndRestored) {
  TestApp();
  TTestDir dir;
  TFakeHost host;
  host.IniName = dir.Path("Brixel.ini");
  {
    TfrmPlayer p;
    EXPECT_EQ(p.BackGroundCol->Color(), clTeal);
    EXPECT_FALSE(p.GroupPreview->Stretch());
    p.SetBackgroundColor(RGB(10, 20, 30));
    p.cbStretch->click();
    EXPECT_TRUE(p.GroupPreview->Stretch());
    p.move(40, 50);
  }
  const std::string ini = Slurp(host.IniName);
  EXPECT_NE(ini.find("[Movie player]"), std::string::npos);
  // The background colour is stored as the numeric TColor value.
  EXPECT_NE(ini.find("BackGroundCol_Color=" + std::to_string(RGB(10, 20, 30))), std::string::npos);
  EXPECT_NE(ini.find("cbStretch_Checked=True"), std::string::npos);
  EXPECT_NE(ini.find("GroupPreview_Stretch=True"), std::string::npos);
  TfrmPlayer again;
  EXPECT_EQ(again.BackGroundCol->Color(), RGB(10, 20, 30));
  // The restored colour is also applied to the window's palette.
  EXPECT_EQ(again.palette().color(QPalette::Window), QColor(10, 20, 30));
  EXPECT_TRUE(again.cbStretch->isChecked());
  EXPECT_TRUE(again.GroupPreview->Stretch());
}

TEST(MoviePlayer, EscapeAndTheMenuEntryClose) {
  TestApp();
  TFakeHost host;
  auto picture = FourFrames();
  // Each pass opens the modal player once and closes it a different way.
  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu);
    std::string caption;
    // The single-shot timer fires inside the modal loop of ShowPlayerGif, so by then the player is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* p = dynamic_cast<TfrmPlayer*>(QApplication::activeModalWidget());
      ASSERT_NE(p, nullptr);
      caption = p->windowTitle().toStdString();
      EXPECT_EQ(p->FrameLabel->text().toStdString(), " 1 of 4 ");
      if (menu)
        p->ExitPlayer->trigger();
      else
        QTest::keyClick(p, Qt::Key_Escape);
    });
    ShowPlayerGif(*picture, "anim.gif");
    // The caption is the name passed to ShowPlayerGif.
    EXPECT_EQ(caption, "anim.gif");
  }
}

// A document's frames are made as the player first shows them: the first
// at once, alone; each shows what the group saved as a file shows.
TEST(MoviePlayer, MakesTheGroupsFramesAsTheyShow) {
  TestApp();
  TFakeHost host;
  TTestDir dir;
  const std::string path = dir.Path("anim.gif");
  FourFrames()->SaveToFile(path);
  TGifImageGroup group;
  group.LoadFromFile(path);
  ASSERT_EQ(group.Count(), 4);
  // The oracle is the group written out as a GIF stream, read back, and animated by a plain
  // animator; the player has to match it frame for frame.
  std::unique_ptr<plat::TMemoryStream> saved = GifGroupToStream(group);
  saved->SetPosition(0);
  TGIFImage file;
  file.LoadFromStream(*saved);
  TGIFAnimator oracle;
  oracle.AssignImage(file);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    auto* p = dynamic_cast<TfrmPlayer*>(QApplication::activeModalWidget());
    ASSERT_NE(p, nullptr);
    TGIFAnimator& anim = *p->GroupPreview;
    EXPECT_EQ(anim.FrameCount(), 4);
    // When the player opens, only the first frame has been made; once every frame has been visited
    // there are four.
    EXPECT_EQ(anim.Image().Frames.ItemCount(), 1);
    EXPECT_EQ(p->FrameLabel->text().toStdString(), " 1 of 4 ");
    for (int i : {0, 1, 2, 3, 0, 2}) {
      SCOPED_TRACE(i);
      anim.SetFrameIndex(i);
      oracle.SetFrameIndex(i);
      EXPECT_EQ(Art(anim.Screen()), Art(oracle.Screen()));
    }
    EXPECT_EQ(anim.Image().Frames.ItemCount(), 4);
    checked = true;
    // Closing the player lets ShowMoviePlayer return, and checked proves the timer's checks
    // actually ran.
    p->ExitPlayer->trigger();
  });
  ShowMoviePlayer(group);
  EXPECT_TRUE(checked);
}
