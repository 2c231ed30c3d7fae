#pragma once
// The "New palette" dialog: the size of a new palette. The palette editor
// sets it up and reads it.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmNewPalette : public QDialog {
public:
  explicit TfrmNewPalette(QWidget* owner = nullptr);
  ~TfrmNewPalette() override;

  QComboBox* cbPaletteSize;
  QLabel* Label2;  // the warning about applying another size
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

// Entries of item index i: 2 << i below 8, 264 for item 8.
int PaletteSizeOfItem(int item);
