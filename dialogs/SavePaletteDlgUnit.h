#pragma once
// The palette-name dialog of the palette editor: "Open palette" picks a
// stored palette to import, "Save palette" names the file the edited palette
// is saved to. Made for one use.
#include <QDialog>

#include <string>

#include "dialogs/PaletteChoiceUnit.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmOpenPaletteDlg : public QDialog {
public:
  explicit TfrmOpenPaletteDlg(QWidget* owner = nullptr);
  ~TfrmOpenPaletteDlg() override;

  QLineEdit* ePaletteName;
  QLabel* lblExtension;
  TPaletteChoiceFrame* frmStoredPalettes;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  bool OpenMode = true;
  // From the selected file's first "." on; empty without one.
  std::string PaletteExtension;

  void SetOpenMode(bool value);
  void frmStoredPaletteslbPalettesChange();
  void frmStoredPaletteslbPalettesDblClick();
  // OK with a name that is empty or could leave the palettes folder is
  // refused with a message.
  void btnOKClick();
};

// Why a typed palette name cannot be used; empty when it can. A name never
// reaches outside the palettes folder.
std::string PaletteNameError(const std::string& name);
