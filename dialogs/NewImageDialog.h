#pragma once
// The "New image" dialog: kind, size, colour mode and palette of a new image.
// It makes no document; the main window reads the choices after it closes.
#include <QDialog>

#include <string>

#include "controls/IntegerEdit.h"
#include "dialogs/PaletteChoiceUnit.h"
#include "platform/ui/Actions.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolButton;

// The largest custom width and height.
constexpr int MaxNewImageSide = 16384;

class TNewImageForm : public QDialog {
public:
  // Runs FormCreate.
  explicit TNewImageForm(QWidget* owner = nullptr);
  ~TNewImageForm() override;

  plat::TActionList ActionList1;
  plat::TAction* OKAct;
  QGroupBox* gType;
  // The Tag property of each is its image kind.
  QToolButton* tbBitmap;        // 0
  QToolButton* tbJPEG;          // 1
  QToolButton* tbGIFImage;      // 2
  QToolButton* tbGIFAnimation;  // 3
  QToolButton* tbIcon;          // 5
  QGroupBox* gSize;
  QRadioButton* rSmall;   // Tag 16
  QRadioButton* rMiddle;  // Tag 32
  QRadioButton* rBig;     // Tag 64
  QRadioButton* rCustom;
  QWidget* pCustom;
  TIntegerEdit* eXSize;
  TIntegerEdit* eYSize;
  QGroupBox* gColorMode;
  QComboBox* cbColorMode;
  QGroupBox* GroupBox1;
  TPaletteChoiceFrame* ChoiceFrame;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  int ImageKind = 0;  // 0 bitmap, 1 JPEG, 2 GIF image, 3 animated GIF, 5 icon
  int ImageWidth = 16;
  int ImageHeight = 16;

  void TypeButtonClick(QToolButton* sender);
  void FillColorModes(int kind);
  void RadioSizeClick(QRadioButton* sender);
  // The number before " bit" of the colour mode; -1 without one.
  int GetBitsPerPixel() const;
  void cbColorModeChange();
  // A custom size outside 1 to MaxNewImageSide is refused with a message.
  void OKActExecute();
  void OKActUpdate(plat::TAction& action);

protected:
  void showEvent(QShowEvent* e) override;

private:
  QWidget* BuildTypes();
  QWidget* BuildSize();
  void FitCaptions();
  void FitSizeFields();
};

// The colour-mode names a new document of the kind offers; empty for a kind
// that is unknown or not available.
std::string ColorModesOfKind(int kind);

// Made at start-up, lives as long as the program.
inline TNewImageForm* NewImageForm = nullptr;
