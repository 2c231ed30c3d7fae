#pragma once
// The "Options" window: the program's user options. Its controls are the
// options; they are kept in the "Options" section of the settings file and
// written back on OK only. Cancel puts every control back as it was when the
// window opened.
#include <QDialog>

#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/FormStorage.h"
#include "platform/ui/Panel.h"

class QCheckBox;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QPushButton;
class QShowEvent;
class QToolButton;

namespace plat {
class TColorComboBox;
}

class TOptionsForm : public QDialog {
public:
  // Runs FormCreate: the stored options are read from the settings file
  // the dialog host names.
  TOptionsForm();
  ~TOptionsForm() override;

  QGroupBox* GroupBox1;  // " View options "
  plat::TColorComboBox* cbGridColor;
  plat::TPanel* BackGroundCol;
  QToolButton* SpeedButton1;
  QGroupBox* GroupBox2;  // "Default GIF options "
  QComboBox* cbCompression;  // 0 LZW, 1 RLE
  QGroupBox* GroupBox3;  // " Behaviour "
  QCheckBox* WarnBoxes;
  QCheckBox* LayerCutCheck;
  QComboBox* cbPasteDither;  // the item index is the dither mode
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QColorDialog* ColorDialog1;
  plat::TFormStorage fsOptions;

  void FormCreate();
  void OKBtnClick();
  void SpeedButton1Click();

  void reject() override;

protected:
  void showEvent(QShowEvent* e) override;

private:
  std::vector<std::string> FOpened;  // the controls when the window opened
};

// The long-lived options window; none until the program makes it.
inline TOptionsForm* OptionsForm = nullptr;

// The options as the other windows read them. Without the options window the
// two switches read off (so windows made alone ask nothing) and the rest
// reads the window's first values.
bool WarningsOn();                    // "Show &warning messages"
bool LayerCutOn();                    // "Cl&ear image under selection"
int PasteDitherMode();                // "&Paste dithering method:", a dither mode 0 to 6
plat::TColor ViewGridColor();         // "&Grid color:", grey at first
plat::TColor ViewBackgroundColor();   // "Background color:", silver at first
