/*
 * Builds the palette-name dialog: a bold name edit, a label for the stored file's extension, and a
 * list of stored palettes whose selection fills the edit. Each selection change splits the
 * selected name at its first dot, keeping the part before the dot in the edit and the rest in
 * PaletteExtension. A double-click and the OK button both go through btnOKClick, which accepts
 * only when PaletteNameError returns an empty string. SetOpenMode switches the title and decides
 * whether the extension label follows the selection.
 */
#include "dialogs/SavePaletteDlgUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogBuild.h"
#include "platform/system/Services.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

using namespace plat;

// The rules are checked in order, and the first one that fails supplies the message. "" gives the
// empty message, ".x" gives the dot message, and "a/b" gives the character message. Bytes are
// compared as unsigned, so bytes 0–31 and 127 are refused while bytes of 128 and above pass.
std::string PaletteNameError(const std::string& name) {
  if (name.empty()) return "Please enter a name for the palette.";
  if (name[0] == '.') return "A palette name cannot begin with \".\".";
  for (unsigned char c : name)
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == '*' || c == '?')
      return "A palette name cannot contain /, \\, *, ? or control characters.";
  return {};
}

TfrmOpenPaletteDlg::TfrmOpenPaletteDlg(QWidget* owner) : QDialog(owner) {
  setFixedSize(222, 239);
  SetHelpContext(this, 116);
  SilverBackground(this);

  auto* nameLabel = new QLabel("Palette name:", this);
  nameLabel->setGeometry(8, 6, 120, 16);
  ePaletteName = new QLineEdit(this);
  ePaletteName->setObjectName("ePaletteName");
  ePaletteName->setGeometry(8, 22, 140, 22);
  QFont bold = ePaletteName->font();
  bold.setBold(true);
  ePaletteName->setFont(bold);
  QPalette navy = ePaletteName->palette();
  navy.setColor(QPalette::Text, ToQColor(clNavy));
  ePaletteName->setPalette(navy);
  lblExtension = new QLabel(this);
  lblExtension->setObjectName("lblExtension");
  lblExtension->setGeometry(152, 25, 66, 16);

  auto* storedLabel = new QLabel("Stored palettes:", this);
  storedLabel->setGeometry(8, 50, 120, 16);
  frmStoredPalettes = new TPaletteChoiceFrame(this);
  frmStoredPalettes->setObjectName("frmStoredPalettes");
  frmStoredPalettes->setGeometry(8, 66, 206, 132);
  // Linking the list to the edit lets the change handler below read the selected name back out of
  // ePaletteName.
  frmStoredPalettes->lbPalettes->FileEdit = ePaletteName;
  frmStoredPalettes->lbPalettes->OnChange = [this](TFileListBox&) { frmStoredPaletteslbPalettesChange(); };
  frmStoredPalettes->lbPalettes->OnDblClick = [this](TFileListBox&) { frmStoredPaletteslbPalettesDblClick(); };

  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(58, 207, 75, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(139, 207, 75, 25);
  btnCancel->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog starts in open mode. Callers switch it to save mode with SetOpenMode(false).
  SetOpenMode(true);
}

TfrmOpenPaletteDlg::~TfrmOpenPaletteDlg() = default;

void TfrmOpenPaletteDlg::SetOpenMode(bool value) {
  OpenMode = value;
  setWindowTitle(value ? "Open palette" : "Save palette");
}

void TfrmOpenPaletteDlg::frmStoredPaletteslbPalettesChange() {
  frmStoredPalettes->lbPalettesChange();
  const std::string name = ePaletteName->text().toStdString();
  // The split is at the first dot. "warm.plt256" leaves "warm" in the edit and ".plt256" in
  // PaletteExtension, and "a.b.plt" leaves "a" and ".b.plt".
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    ePaletteName->setText(QString::fromStdString(name.substr(0, dot)));
    PaletteExtension = name.substr(dot);
  } else {
    PaletteExtension.clear();
  }
  // In save mode the extension label is left as it was, while PaletteExtension is still updated.
  if (OpenMode) lblExtension->setText(QString::fromStdString(PaletteExtension));
}

// A double-click takes the same path as OK, so the name is validated the same way.
void TfrmOpenPaletteDlg::frmStoredPaletteslbPalettesDblClick() { btnOK->click(); }

void TfrmOpenPaletteDlg::btnOKClick() {
  const std::string error = PaletteNameError(ePaletteName->text().toStdString());
  if (!error.empty()) {
    // After the message the dialog stays open, so the user can correct the name.
    MessageDlg(error, mkError, mbOK);
    return;
  }
  accept();
}
