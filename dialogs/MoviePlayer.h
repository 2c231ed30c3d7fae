#pragma once
// The animation player: a modal window that plays a GIF picture, steps
// through its frames and keeps its background colour, stretch choice and
// placement in the settings file ("Movie player").
#include <QDialog>

#include "dialogs/GIFAnimator.h"
#include "platform/ui/Actions.h"
#include "platform/ui/FormStorage.h"
#include "platform/ui/Panel.h"

class QCheckBox;
class QColorDialog;
class QLabel;
class QMenu;
class QSlider;
class QToolBar;
class QToolButton;
class TGIFImage;
class TImageGroup;

class TfrmPlayer : public QDialog {
public:
  // Runs FormCreate.
  explicit TfrmPlayer(QWidget* owner = nullptr);
  // Runs FormDestroy.
  ~TfrmPlayer() override;

  TGIFAnimator* GroupPreview;
  plat::TPanel* Panel3;
  plat::TPanel* BackGroundCol;
  QToolButton* SpeedButton1;
  QCheckBox* cbStretch;
  plat::TPanel* Panel1;
  QSlider* FrameBar;
  QToolBar* PlayerToolBar;
  QToolButton* BtnFrameBack;  // repeat while held
  QToolButton* BtnFrameFwd;
  QLabel* FrameLabel;
  QMenu* pmPlayer;
  QColorDialog* ColorDialog1;
  plat::TFormStorage fsPlayer;

  plat::TActionList ActionList2;
  plat::TAction* PlayAct;
  plat::TAction* StopAct;
  plat::TAction* PauseAct;
  plat::TAction* FrameBackAct;
  plat::TAction* FrameFrwdAct;
  plat::TAction* FirstFrameAct;
  plat::TAction* LastFrameAct;
  plat::TAction* BtnFrameBackAct;
  plat::TAction* BtnFrameFwdAct;
  plat::TAction* ExitPlayer;

  void FormCreate();
  void FormDestroy();
  void SpeedButton1Click();
  void cbStretchClick();
  void GroupPreviewFrameChanged();
  void FrameBarChange();
  void SetBackgroundColor(plat::TColor color);

private:
  plat::TAction* MakeAction(const char* name, const char* caption, const char* hint,
                            const QKeySequence& key);
  void BuildActions();
  void BuildToolBar();
  void BuildTopPanel();
  bool FDestroyed = false;
};

// Shows the picture from its first frame in the modal player, captioned with
// the given title.
void ShowPlayerGif(const TGIFImage& picture, const std::string& caption);
// Plays the group, captioned with its file name: its first frame shows at
// once, the others are made as they are first shown.
void ShowMoviePlayer(const TImageGroup& group);
