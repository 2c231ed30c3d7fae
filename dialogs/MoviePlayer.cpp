/*
 * The modal movie player is built around a TGIFAnimator: a background-colour strip with a stretch
 * box at the top, the animation, a frame slider, and a toolbar and context menu that share one set
 * of actions. Each action's OnUpdate enables it by play state and frame index. The animator's
 * frame-change callback refreshes the label, the slider and those action states; the slider moves
 * the animator only while it is paused. ShowMoviePlayer turns a document image group into GIF
 * frames made as playback reaches them, and ShowPlayerGif plays a copy of a finished GIF picture.
 */
#include "dialogs/MoviePlayer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "dialogs/DialogHost.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/GifParts.h"
#include "gif/GIFImage.h"
#include "platform/system/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

using namespace plat;

namespace {

// Held step buttons repeat after this, then at the second pace.
constexpr int StepRepeatDelay = 300;
constexpr int StepRepeatInterval = 80;

// Without autofill, the palette's Window colour would not paint the background.
void SetWindowColor(QWidget* w, TColor color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

}  // namespace

// The build order matters. BuildActions reads GroupPreview, BuildToolBar sets icons on the
// actions, and FormCreate restores settings into the finished widgets, so it runs last.
TfrmPlayer::TfrmPlayer(QWidget* owner) : QDialog(owner), fsPlayer(this), ActionList2(this) {
  setObjectName("frmPlayer");
  SetHelpContext(this, 115);
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(355, 291);
  // Teal until FormCreate applies the restored swatch colour.
  SetWindowColor(this, clTeal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTopPanel();
  layout->addWidget(Panel3);

  GroupPreview = new TGIFAnimator(this);
  GroupPreview->setObjectName("GroupPreview");
  // The custom policy makes the widget emit customContextMenuRequested, which BuildActions
  // connects to pmPlayer.
  GroupPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  GroupPreview->OnFrameChanged = [this](TGIFAnimator&) { GroupPreviewFrameChanged(); };
  layout->addWidget(GroupPreview, 1);

  Panel1 = new TPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->SetColor(clBtnFace);
  auto* barRow = new QHBoxLayout(Panel1);
  barRow->setContentsMargins(4, 2, 4, 2);
  FrameBar = new QSlider(Qt::Horizontal, Panel1);
  FrameBar->setObjectName("FrameBar");
  // Slider values are 1-based frame numbers. The range stays 1..1 until the first frame change
  // sets the maximum.
  FrameBar->setRange(1, 1);
  FrameBar->setSingleStep(1);
  FrameBar->setValue(1);
  connect(FrameBar, &QSlider::valueChanged, this, [this] { RunGuarded([this] { FrameBarChange(); }); });
  barRow->addWidget(FrameBar);
  layout->addWidget(Panel1);

  BuildActions();
  BuildToolBar();
  layout->addWidget(PlayerToolBar);

  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setObjectName("ColorDialog1");
  FormCreate();
}

TfrmPlayer::~TfrmPlayer() { FormDestroy(); }

void TfrmPlayer::BuildTopPanel() {
  Panel3 = new TPanel(this);
  Panel3->setObjectName("Panel3");
  Panel3->SetColor(clBtnFace);
  auto* row = new QHBoxLayout(Panel3);
  row->setContentsMargins(6, 3, 6, 3);
  row->addWidget(new QLabel("Background color:", Panel3));
  BackGroundCol = new TPanel(Panel3);
  BackGroundCol->setObjectName("BackGroundCol");
  BackGroundCol->SetColor(clTeal);
  BackGroundCol->SetBevelOuter(bvLowered);
  BackGroundCol->setFixedSize(40, 18);
  // Double-clicking the swatch opens the same colour dialog as the "..." button.
  BackGroundCol->OnDblClick = [this](TPanel&) { SpeedButton1Click(); };
  row->addWidget(BackGroundCol);
  SpeedButton1 = new QToolButton(Panel3);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("...");
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setFixedSize(20, 18);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
  row->addWidget(SpeedButton1);
  row->addSpacing(12);
  cbStretch = new QCheckBox("&Stretch", Panel3);
  cbStretch->setObjectName("cbStretch");
  connect(cbStretch, &QCheckBox::clicked, this, [this] { RunGuarded([this] { cbStretchClick(); }); });
  row->addWidget(cbStretch);
  row->addStretch(1);
}

TAction* TfrmPlayer::MakeAction(const char* name, const char* caption, const char* hint,
                                const QKeySequence& key) {
  // Each action is added to the form itself with a window shortcut context, so its key works
  // anywhere in the player window, not only in the toolbar or menu.
  auto* a = new TAction(this, &ActionList2);
  a->setObjectName(name);
  a->setText(caption);
  // An empty hint leaves the hint unset.
  if (*hint) a->SetHint(hint);
  a->Category = "Player";
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  addAction(a);
  return a;
}

void TfrmPlayer::BuildActions() {
  TGIFAnimator* anim = GroupPreview;
  // Return plays, Space pauses, F7 and F8 step one frame, and Esc exits.
  PlayAct = MakeAction("PlayAct", "&Play", "Play", Qt::Key_Return);
  StopAct = MakeAction("StopAct", "&Stop", "Stop", {});
  PauseAct = MakeAction("PauseAct", "Pa&use", "Pause", Qt::Key_Space);
  FrameBackAct = MakeAction("FrameBackAct", "&Back one", "One frame back", Qt::Key_F7);
  FrameFrwdAct = MakeAction("FrameFrwdAct", "&Forward one", "One frame forward", Qt::Key_F8);
  FirstFrameAct = MakeAction("FirstFrameAct", "First frame", "Go to first frame", {});
  LastFrameAct = MakeAction("LastFrameAct", "Last frame", "Go to last frame", {});
  // These caption-less twins of the step actions drive the auto-repeating toolbar buttons, with
  // the same handlers and update rules.
  BtnFrameBackAct = MakeAction("BtnFrameBackAct", "", "One frame back", {});
  BtnFrameFwdAct = MakeAction("BtnFrameFwdAct", "", "One frame forward", {});
  ExitPlayer = MakeAction("ExitPlayer", "&Exit player", "", Qt::Key_Escape);

  PlayAct->OnExecute = [anim](TAction&) { anim->SetAnimate(true); };
  StopAct->OnExecute = [anim](TAction&) {
    anim->SetAnimate(false);
    // Stop goes back to the first frame; Pause stays where it is.
    anim->SetFrameIndex(0);
  };
  PauseAct->OnExecute = [anim](TAction&) { anim->SetAnimate(false); };
  auto back = [anim](TAction&) {
    // Stepping back from the first frame does nothing; it does not wrap round to the last.
    if (anim->FrameIndex() > 0) anim->SetFrameIndex(anim->FrameIndex() - 1);
  };
  auto forward = [anim](TAction&) {
    // FrameCount can shrink when a frame fails to be made, so the limit is read again at each
    // step.
    if (anim->FrameIndex() < anim->FrameCount() - 1) anim->SetFrameIndex(anim->FrameIndex() + 1);
  };
  FrameBackAct->OnExecute = BtnFrameBackAct->OnExecute = back;
  FrameFrwdAct->OnExecute = BtnFrameFwdAct->OnExecute = forward;
  FirstFrameAct->OnExecute = [anim](TAction&) { anim->SetFrameIndex(0); };
  LastFrameAct->OnExecute = [anim](TAction&) { anim->SetFrameIndex(anim->FrameCount() - 1); };
  // Esc closes the player through this action, with Accepted as the result.
  ExitPlayer->OnExecute = [this](TAction&) { done(QDialog::Accepted); };

  // GroupPreviewFrameChanged reruns these rules through ActionList2.UpdateAll on every frame
  // change. While playing, Play is disabled and Stop and Pause are enabled.
  PlayAct->OnUpdate = [anim](TAction& a) { a.setEnabled(!anim->Animate()); };
  StopAct->OnUpdate = PauseAct->OnUpdate = [anim](TAction& a) { a.setEnabled(anim->Animate()); };
  // Shared with FirstFrameAct, so "First frame" is disabled while playing and on frame 0.
  auto backUpdate = [anim](TAction& a) { a.setEnabled(!anim->Animate() && anim->FrameIndex() > 0); };
  auto forwardUpdate = [anim](TAction& a) {
    a.setEnabled(!anim->Animate() && anim->FrameIndex() < anim->FrameCount() - 1);
  };
  FrameBackAct->OnUpdate = FirstFrameAct->OnUpdate = BtnFrameBackAct->OnUpdate = backUpdate;
  FrameFrwdAct->OnUpdate = LastFrameAct->OnUpdate = BtnFrameFwdAct->OnUpdate = forwardUpdate;

  pmPlayer = new QMenu(this);
  pmPlayer->setObjectName("pmPlayer");
  pmPlayer->addActions({PlayAct, StopAct, PauseAct});
  pmPlayer->addSeparator();
  pmPlayer->addActions({FrameBackAct, FrameFrwdAct});
  pmPlayer->addSeparator();
  pmPlayer->addActions({FirstFrameAct, LastFrameAct});
  pmPlayer->addSeparator();
  pmPlayer->addAction(ExitPlayer);
  // The point arrives in the animator's coordinates, so it is mapped to global before the popup.
  connect(GroupPreview, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmPlayer->popup(GroupPreview->mapToGlobal(p)); });
}

void TfrmPlayer::BuildToolBar() {
  PlayerToolBar = new QToolBar(this);
  PlayerToolBar->setObjectName("PlayerToolBar");
  PlayerToolBar->setIconSize(QSize(16, 16));
  QStyle* s = style();
  PlayAct->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
  StopAct->setIcon(s->standardIcon(QStyle::SP_MediaStop));
  PauseAct->setIcon(s->standardIcon(QStyle::SP_MediaPause));
  FirstFrameAct->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
  BtnFrameBackAct->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
  BtnFrameFwdAct->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
  LastFrameAct->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
  PlayerToolBar->addActions({PlayAct, StopAct, PauseAct});
  PlayerToolBar->addSeparator();
  PlayerToolBar->addAction(FirstFrameAct);
  // The step buttons are separate QToolButtons so they can auto-repeat. A held button steps once
  // on press, again after 300 ms, then every 80 ms, and each step runs its action through
  // setDefaultAction.
  auto repeating = [this](const char* name, TAction* action) {
    auto* b = new QToolButton(PlayerToolBar);
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(StepRepeatDelay);
    b->setAutoRepeatInterval(StepRepeatInterval);
    PlayerToolBar->addWidget(b);
    return b;
  };
  BtnFrameBack = repeating("BtnFrameBack", BtnFrameBackAct);
  BtnFrameFwd = repeating("BtnFrameFwd", BtnFrameFwdAct);
  PlayerToolBar->addAction(LastFrameAct);
  PlayerToolBar->addSeparator();
  auto* framePanel = new QWidget(PlayerToolBar);
  auto* row = new QHBoxLayout(framePanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new QLabel(" Frame:", framePanel));
  FrameLabel = new QLabel(framePanel);
  FrameLabel->setObjectName("FrameLabel");
  row->addWidget(FrameLabel);
  PlayerToolBar->addWidget(framePanel);
}

void TfrmPlayer::FormCreate() {
  // With no host there is no settings file, so both Restore and Save are skipped.
  fsPlayer.IniFileName = DialogHost ? DialogHost->SettingsFileName() : std::string();
  fsPlayer.IniSection = "Movie player";
  fsPlayer.Options = fpPosition;
  fsPlayer.AddInteger(
      "BackGroundCol", "Color", [this] { return int(BackGroundCol->Color()); },
      [this](int v) { BackGroundCol->SetColor(TColor(v)); });
  fsPlayer.AddBoolean(
      "cbStretch", "Checked", [this] { return cbStretch->isChecked(); },
      [this](bool v) { cbStretch->setChecked(v); });
  fsPlayer.AddBoolean(
      "GroupPreview", "Stretch", [this] { return GroupPreview->Stretch(); },
      [this](bool v) { GroupPreview->SetStretch(v); });
  if (!fsPlayer.IniFileName.empty()) fsPlayer.Restore();
  // The restored colour is only set on the swatch, so the window background follows it here.
  SetWindowColor(this, BackGroundCol->Color());
  // The checkbox's state overrides the separately stored GroupPreview Stretch.
  GroupPreview->SetStretch(cbStretch->isChecked());
}

void TfrmPlayer::FormDestroy() {
  // FDestroyed makes the body run only once, however many times it is called.
  if (FDestroyed) return;
  FDestroyed = true;
  // The animation is stopped before the settings are written.
  GroupPreview->SetAnimate(false);
  if (!fsPlayer.IniFileName.empty()) fsPlayer.Save();
}

void TfrmPlayer::SetBackgroundColor(TColor color) {
  BackGroundCol->SetColor(color);
  SetWindowColor(this, color);
}

// Cancel keeps the old colour. Only the chosen colour's red, green and blue are kept; its alpha is
// dropped.
void TfrmPlayer::SpeedButton1Click() {
  ColorDialog1->setCurrentColor(ToQColor(BackGroundCol->Color()));
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  const QColor c = ColorDialog1->selectedColor();
  SetBackgroundColor(RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
}

void TfrmPlayer::cbStretchClick() { GroupPreview->SetStretch(cbStretch->isChecked()); }

void TfrmPlayer::GroupPreviewFrameChanged() {
  const int index = GroupPreview->FrameIndex(), count = GroupPreview->FrameCount();
  // The label shows 1-based numbers: index 0 of 3 frames reads " 1 of 3 ". With no frames it reads
  // " 1 of 0 ".
  FrameLabel->setText(QString(" %1 of %2 ").arg(index + 1).arg(count));
  // At least 1, to match the slider's minimum of 1.
  FrameBar->setMaximum(std::max(1, count));
  // This emits valueChanged and so reaches FrameBarChange. The value already matches the
  // animator's frame there, so SetFrameIndex returns early and there is no loop.
  FrameBar->setValue(index + 1);
  ActionList2.UpdateAll();
}

void TfrmPlayer::FrameBarChange() {
  // While playing the slider only follows the animation.
  if (GroupPreview->Animate())
    FrameBar->setValue(GroupPreview->FrameIndex() + 1);
  else
    GroupPreview->SetFrameIndex(FrameBar->value() - 1);
}

namespace {

// The group's frames as the player makes them, one at a time: each the
// whole frame as the document holds it (quantised as a save quantises deep
// frames), so a frame needs no other to be written first. A frame the next
// covers whole goes back to the backdrop, so the next shows see-through
// where the document's frame is; before a smaller frame it stays.
std::unique_ptr<TGIFImage> PlayerScreen(const TImageGroup& group) {
  std::unique_ptr<TGIFImage> picture = NewGroupPicture(group);
  // A palette of 1 to 256 entries becomes the picture's header colour table; any other count
  // leaves the table as NewGroupPicture left it.
  if (group.Palette->Count >= 1 && group.Palette->Count <= 256) LoadColorTable(picture->HeaderColorMap(), *group.Palette);
  int w = 0, h = 0;
  GroupScreen(group, w, h);
  picture->SetWidth(w);
  picture->SetHeight(h);
  return picture;
}

// The frame's pixels that show nothing see-through, on an index no other
// pixel holds (a new one while the table has room): those of its
// transparent colour, and those it shows in a colour only because they were
// cleared (an opaque frame's wipe, or never covered), as its file did.
void SeeThrough(TGIFSubImage& g, const TSelectBitmap& image, const TWorkGifFrame* frame) {
  TGIFGraphicControlExtension& control = *g.GraphicControl;
  // Transparency is turned off first, so a frame with nothing see-through ends up opaque whatever
  // AddGifFrame set.
  control.SetHasTransparency(false);
  const bool transparent = image.GetTransparent();
  const bool cleared = frame && frame->Cleared;
  if (!transparent && !cleared) return;
  // Converts a TColor to the same 24-bit value as the bitmap's row words, so the comparisons below
  // are direct.
  const auto pixelOf = [](plat::TColor c) { return SwapRedBlue(ColorToRGB(c) & 0xFFFFFF); };
  const uint32_t see = pixelOf(image.GetTransparentColor());
  const auto clear = [&](int x, int y, uint32_t pixel) {
    // A pixel is see-through when it has the image's transparent colour, or when it lies in a
    // cleared rectangle (right and bottom exclusive) and has that rectangle's colour.
    if (transparent && pixel == see) return true;
    if (cleared)
      for (const TWorkGifFrame::TCleared& r : *frame->Cleared)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom && pixel == pixelOf(r.Color)) return true;
    return false;
  };
  const plat::TBitmap& b = *image.Image;
  // Only the overlap of the bitmap with the frame's BoundValue(3) by BoundValue(4) area is
  // examined.
  const int w = std::min(b.Width(), g.BoundValue(3)), h = std::min(b.Height(), g.BoundValue(4));
  std::vector<bool> none(size_t(w) * size_t(h));
  // none marks the see-through pixels; shown marks every table index a visible pixel uses.
  bool shown[256] = {}, any = false;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = b.Row32(y);
    const uint8_t* px = g.PixelRow(y);
    for (int x = 0; x < w; ++x)
      if (clear(x, y, row[x] & 0xFFFFFF)) any = none[size_t(y) * size_t(w) + size_t(x)] = true;
      else shown[px[x]] = true;
  }
  if (!any) return;
  TGIFColorMap& table = g.ActiveColorMap();
  const int n = std::min(table.Count(), 256);
  // The first index no visible pixel uses becomes transparent: with 16 entries and shown indices 0
  // to 4 and 6, t is 5. When all n are used and the table has room, AddColor's result is taken. A
  // full table that is all in use gives -1, and the frame stays opaque.
  int t = int(std::find(shown, shown + n, false) - shown);
  if (t == n) t = n < 256 ? table.AddColor(clBlack) : -1;
  if (t < 0) return;  // every entry shows: the colour shows too
  for (int y = 0; y < h; ++y) {
    uint8_t* px = g.PixelRow(y);
    for (int x = 0; x < w; ++x)
      if (none[size_t(y) * size_t(w) + size_t(x)]) px[x] = uint8_t(t);
  }
  control.SetTransparentIndex(t);
  control.SetHasTransparency(true);
}

// AddGifFrame appends the group's frame through scratch, and SeeThrough then reads scratch as that
// frame's image. The disposal depends on the frame that plays next, which is the first frame after
// the last.
void AddPlayerFrame(const TImageGroup& group, TGIFImage& picture, int index, TSelectBitmap& scratch) {
  AddGifFrame(picture, *group.GetFrame(index), scratch);
  TGIFSubImage& g = *picture.Frames.FrameAt(picture.Frames.ItemCount() - 1);
  SeeThrough(g, scratch, dynamic_cast<const TWorkGifFrame*>(group.GetFrame(index)));
  // With 5 frames, frame 4 looks at frame 0.
  const int next = index + 1 < group.Count() ? index + 1 : 0;
  const plat::TBitmap& following = *group.GetFrame(next)->Image;
  // On a 100 by 80 screen, a 100 by 80 next frame gives disposal 2 and a 40 by 40 one gives 1.
  const bool covered = following.Width() == picture.Width() && following.Height() == picture.Height();
  g.GraphicControl->SetDisposalMethod(covered ? 2 : 1);
}

}  // namespace

// The maker holds group by reference. The player is local and exec is modal, so the maker is gone
// before group can be. All copies of the maker share the one scratch bitmap.
void ShowMoviePlayer(const TImageGroup& group) {
  QWidget* owner = TApplication::Instance() ? TApplication::Instance()->MainForm() : nullptr;
  TfrmPlayer player(owner);
  auto scratch = std::make_shared<TSelectBitmap>();
  player.GroupPreview->AssignFrames(PlayerScreen(group), group.Count(),
                                    [&group, scratch](TGIFImage& picture, int index) {
                                      AddPlayerFrame(group, picture, index, *scratch);
                                    });
  player.setWindowTitle(QString::fromStdString(ExtractFileName(group.FileName)));
  player.exec();
}

void ShowPlayerGif(const TGIFImage& picture, const std::string& caption) {
  QWidget* owner = TApplication::Instance() ? TApplication::Instance()->MainForm() : nullptr;
  TfrmPlayer player(owner);
  // AssignImage copies the picture, so the caller's picture is only read.
  player.GroupPreview->AssignImage(picture);
  player.setWindowTitle(QString::fromStdString(caption));
  player.exec();
}
