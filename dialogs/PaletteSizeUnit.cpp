/*
 * Builds the fixed-size "New palette" dialog, whose combo box offers nine palette sizes, and
 * converts a chosen item index into its entry count. The dialog only presents the choice. The
 * caller reads cbPaletteSize after the dialog closes and turns the index into a size with
 * PaletteSizeOfItem.
 */
#include "dialogs/PaletteSizeUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "dialogs/DialogBuild.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Help.h"

using namespace plat;

// Index 0 gives 2 << 0 = 2 and index 7 gives 2 << 7 = 256. Index 8 gives 264, and so does any
// out-of-range value, including -1 from a combo with no selection.
int PaletteSizeOfItem(int item) { return item >= 0 && item < 8 ? 2 << item : 264; }

TfrmNewPalette::TfrmNewPalette(QWidget* owner) : QDialog(owner) {
  setWindowTitle("New palette");
  SetHelpContext(this, 117);
  setFixedSize(195, 162);
  SilverBackground(this);

  auto* label = new QLabel("&Palette size:", this);
  label->setGeometry(8, 8, 120, 16);
  cbPaletteSize = new QComboBox(this);
  cbPaletteSize->setObjectName("cbPaletteSize");
  cbPaletteSize->setGeometry(8, 26, 179, 22);
  // The item order must match PaletteSizeOfItem, since the count for index i is 2 << i for every
  // item except the last.
  cbPaletteSize->addItems({"2 colors  (2x1)", "4 colors (2x2)", "8 colors (2x4)", "16 colors (2x8)",
                           "32 colors (4x8)", "64 colors (8x8)", "128 colors (8x16)",
                           "256 colors (8x32)", "264 colors (8x33)"});
  cbPaletteSize->setCurrentIndex(0);
  // The label's "&P" mnemonic moves the focus to the combo through this buddy link.
  label->setBuddy(cbPaletteSize);
  Label2 = new QLabel(
      "If you change this size, you not be able to apply the new palette to the current image.\n"
      "However, you can store the palette to the disk.",
      this);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  Label2->setGeometry(8, 54, 179, 70);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(31, 130, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(112, 130, 75, 25);
  // Turning autoDefault off keeps Enter on OK, the default button, even while Cancel has the
  // focus.
  CancelBtn->setAutoDefault(false);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmNewPalette::~TfrmNewPalette() = default;
