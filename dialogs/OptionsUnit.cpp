/*
 * Builds the Options window at fixed geometry and binds each control to a value in the form
 * storage, so the controls themselves hold the options. Creation restores the stored values and
 * takes the default GIF compression from them. On show a snapshot of the values is taken: OK sets
 * the compression again and writes the settings, while Cancel restores the snapshot. The free
 * functions let other windows read the options, with fixed fallbacks while no options window
 * exists.
 */
#include "dialogs/OptionsUnit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>

#include "dialogs/DialogBuild.h"
#include "dialogs/DialogHost.h"
#include "gif/GIFCoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/ColorCombo.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

using namespace plat;

namespace {

template <class T>
T* Named(QWidget* parent, const char* name, const QRect& geometry) {
  auto* w = new T(parent);
  w->setObjectName(name);
  w->setGeometry(geometry);
  return w;
}

// The label is sized to its text, and the buddy makes its & shortcut move the focus to that
// control.
QLabel* Label(QWidget* parent, const char* text, int x, int y, QWidget* buddy = nullptr) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  label->adjustSize();
  if (buddy) label->setBuddy(buddy);
  return label;
}

QGroupBox* Box(QWidget* parent, const char* name, const char* title, const QRect& geometry) {
  auto* box = Named<QGroupBox>(parent, name, geometry);
  box->setTitle(title);
  return box;
}

// A stored index outside the list leaves the list as it is.
void StoreIndex(TFormStorage& fs, QComboBox* list) {
  // The list's object name is the key handed to the storage, with the value name "ItemIndex".
  fs.AddInteger(list->objectName().toStdString(), "ItemIndex", [list] { return list->currentIndex(); },
                [list](int i) {
                  if (i >= 0 && i < list->count()) list->setCurrentIndex(i);
                });
}

void StoreChecked(TFormStorage& fs, QCheckBox* box) {
  fs.AddBoolean(box->objectName().toStdString(), "Checked", [box] { return box->isChecked(); },
                [box](bool on) { box->setChecked(on); });
}

}  // namespace

TOptionsForm::TOptionsForm() : fsOptions(this) {
  setObjectName("OptionsForm");
  setWindowTitle("Options");
  setFixedSize(247, 278);
  SetHelpContext(this, 15);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clSilver));
  setPalette(pal);
  setAutoFillBackground(true);

  GroupBox1 = Box(this, "GroupBox1", " View options ", QRect(8, 4, 231, 80));
  cbGridColor = Named<TColorComboBox>(GroupBox1, "cbGridColor", QRect(120, 20, 100, 24));
  cbGridColor->SetColorWidth(32);
  cbGridColor->SetValue(clGray);
  Label(GroupBox1, "&Grid color:", 12, 24, cbGridColor);
  BackGroundCol = Named<TPanel>(GroupBox1, "BackGroundCol", QRect(130, 50, 60, 22));
  BackGroundCol->SetColor(clSilver);
  BackGroundCol->SetBevelOuter(bvLowered);
  Label(GroupBox1, "Background color:", 12, 54);
  SpeedButton1 = Named<QToolButton>(GroupBox1, "SpeedButton1", QRect(194, 50, 26, 22));
  SpeedButton1->setText("...");
  SpeedButton1->setAutoRaise(true);

  GroupBox2 = Box(this, "GroupBox2", "Default GIF options ", QRect(8, 88, 231, 52));
  cbCompression = Named<QComboBox>(GroupBox2, "cbCompression", QRect(150, 20, 70, 24));
  cbCompression->addItems({"LZW", "RLE"});
  // Index 0 is LZW, which FormCreate copies into the GIF default unless a stored index replaces
  // it.
  cbCompression->setCurrentIndex(0);
  cbCompression->setToolTip("Select dispose method");
  Label(GroupBox2, "&Compression method:", 12, 24, cbCompression);

  GroupBox3 = Box(this, "GroupBox3", " Behaviour ", QRect(8, 144, 231, 100));
  WarnBoxes = Named<QCheckBox>(GroupBox3, "WarnBoxes", QRect(12, 16, 210, 20));
  WarnBoxes->setText("Show &warning messages");
  WarnBoxes->setChecked(true);
  LayerCutCheck = Named<QCheckBox>(GroupBox3, "LayerCutCheck", QRect(12, 36, 210, 20));
  LayerCutCheck->setText("Cl&ear image under selection");
  LayerCutCheck->setChecked(true);
  // The list sits below its label: the longest item needs the whole width.
  cbPasteDither = Named<QComboBox>(GroupBox3, "cbPasteDither", QRect(12, 74, 208, 22));
  cbPasteDither->addItems({"Nearest color", "Floyd Steinberg", "Stucki", "Sierra", "Jarvis, Judice & Ninke",
                           "Stevenson & Arche", "Burkes "});
  cbPasteDither->setCurrentIndex(0);
  Label(GroupBox3, "&Paste dithering method:", 12, 58, cbPasteDither);

  OKBtn = Named<QPushButton>(this, "OKBtn", QRect(84, 248, 75, 26));
  OKBtn->setText("OK");
  OKBtn->setDefault(true);
  CancelBtn = Named<QPushButton>(this, "CancelBtn", QRect(164, 248, 75, 26));
  CancelBtn->setText("Cancel");
  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setObjectName("ColorDialog1");

  connect(OKBtn, &QPushButton::clicked, this, [this] {
    // The options are in force for this run even when they cannot be stored.
    RunGuarded([this] { OKBtnClick(); });
    accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
  // A double-click on the colour panel opens the same colour picker, but without RunGuarded.
  BackGroundCol->OnDblClick = [this](TPanel&) { SpeedButton1Click(); };

  fsOptions.IniSection = "Options";
  fsOptions.Options = 0;
  fsOptions.AddInteger("BackGroundCol", "Color", [this] { return int(BackGroundCol->Color()); },
                       [this](int c) {
                         // A stored colour above clWhite is ignored, so the panel keeps silver.
                         if (TColor(c) <= clWhite) BackGroundCol->SetColor(TColor(c));
                       });
  // The grid colour is taken back without a range check.
  fsOptions.AddInteger("cbGridColor", "Value", [this] { return int(cbGridColor->Value()); },
                       [this](int c) { cbGridColor->SetValue(TColor(c)); });
  StoreIndex(fsOptions, cbCompression);
  StoreIndex(fsOptions, cbPasteDither);
  StoreChecked(fsOptions, LayerCutCheck);
  StoreChecked(fsOptions, WarnBoxes);

  // Runs after all bindings are added, so Restore reaches every control.
  FormCreate();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FormCreate() {
  // Without a dialog host, or with no settings file name, nothing is read and the values set above
  // stay.
  fsOptions.IniFileName = DialogHost ? DialogHost->SettingsFileName() : std::string();
  if (!fsOptions.IniFileName.empty()) fsOptions.Restore();
  DefaultGIFCompression = cbCompression->currentIndex();
}

void TOptionsForm::OKBtnClick() {
  DefaultGIFCompression = cbCompression->currentIndex();
  // With no settings file the options stay in force only in memory.
  if (!fsOptions.IniFileName.empty()) fsOptions.Save();
}

void TOptionsForm::SpeedButton1Click() {
  ColorDialog1->setCurrentColor(ToQColor(BackGroundCol->Color()));
  // A cancelled picker leaves the colour as it was; only red, green and blue are kept from a
  // chosen colour.
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  const QColor c = ColorDialog1->selectedColor();
  BackGroundCol->SetColor(RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
}

void TOptionsForm::reject() {
  // Puts back every bound control from the snapshot taken when the window was shown.
  fsOptions.SetValues(FOpened);
  QDialog::reject();
}

bool WarningsOn() { return OptionsForm && OptionsForm->WarnBoxes->isChecked(); }
bool LayerCutOn() { return OptionsForm && OptionsForm->LayerCutCheck->isChecked(); }
// An empty list gives index -1, which is clamped to dither mode 0.
int PasteDitherMode() { return OptionsForm ? std::max(0, OptionsForm->cbPasteDither->currentIndex()) : 0; }
TColor ViewGridColor() { return OptionsForm ? OptionsForm->cbGridColor->Value() : clGray; }
TColor ViewBackgroundColor() { return OptionsForm ? OptionsForm->BackGroundCol->Color() : clSilver; }

void TOptionsForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Show events from the window system, such as restoring a minimised window, do not retake the
  // snapshot, so Cancel still goes back to the values from when the program opened the window.
  if (e->spontaneous()) return;
  FOpened = fsOptions.Values();
  CentreOnMainForm(this);
  LayerCutCheck->setFocus();
}
