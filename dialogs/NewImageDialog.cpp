/*
 * Builds the "New image" dialog's controls by hand and lets the type buttons, size radios and
 * colour-mode list drive one another. A type click fills the colour-mode list from an empty
 * document of that kind, and each colour-mode change narrows the palette list to files of that bit
 * depth and picks its default file. The chosen kind, width and height are kept in ImageKind,
 * ImageWidth and ImageHeight as the user clicks, and OK checks a custom size before accepting. The
 * constructor builds every widget before FitCaptions and FitSizeFields measure them, and both run
 * before the first type and size clicks.
 */
#include "dialogs/NewImageDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/DialogBuild.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/WorkBitmaps.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

using namespace plat;

// Each kind makes a throwaway empty document only to ask for its colour modes; kind 4 has no case
// and gets an empty string.
std::string ColorModesOfKind(int kind) {
  switch (kind) {
    case 0: return TWorkBitmap().GetColorModes();
    case 1: return TWorkJpeg().GetColorModes();
    case 2: return TWorkGifImage().GetColorModes();
    case 3: return TGifImageGroup().GetColorModes();
    case 5: return TIconGroup().GetColorModes();
    default: return {};
  }
}

TNewImageForm::TNewImageForm(QWidget* owner) : QDialog(owner), ActionList1(this) {
  setWindowTitle("New image");
  SetHelpContext(this, 1);
  setFixedSize(459, 222);
  SilverBackground(this);

  gType = Named<QGroupBox>(this, "gType");
  gType->setTitle(" Image type ");
  gType->setGeometry(4, 4, 154, 180);
  auto* types = new QVBoxLayout(gType);
  types->addWidget(BuildTypes());

  gSize = Named<QGroupBox>(this, "gSize");
  gSize->setTitle(" Size ");
  gSize->setGeometry(162, 4, 148, 124);
  auto* sizes = new QVBoxLayout(gSize);
  sizes->setContentsMargins(6, 2, 6, 2);
  sizes->addWidget(BuildSize());

  gColorMode = Named<QGroupBox>(this, "gColorMode");
  gColorMode->setTitle(" Color mode ");
  gColorMode->setGeometry(162, 132, 148, 52);
  cbColorMode = Named<QComboBox>(gColorMode, "cbColorMode");
  cbColorMode->setGeometry(6, 20, 136, 22);
  connect(cbColorMode, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbColorModeChange(); }); });

  GroupBox1 = Named<QGroupBox>(this, "GroupBox1");
  GroupBox1->setTitle(" Palette ");
  GroupBox1->setGeometry(314, 4, 141, 180);
  ChoiceFrame = Named<TPaletteChoiceFrame>(GroupBox1, "ChoiceFrame");
  ChoiceFrame->setGeometry(6, 18, 129, 156);

  OKAct = new TAction(this, &ActionList1);
  OKAct->setObjectName("OKAct");
  OKAct->setText("OK");
  OKAct->OnExecute = [this](TAction&) { OKActExecute(); };
  OKAct->OnUpdate = [this](TAction& a) { OKActUpdate(a); };
  OKBtn = Named<QPushButton>(this, "OKBtn");
  OKBtn->setText("OK");
  OKBtn->setDefault(true);
  OKBtn->setGeometry(300, 192, 75, 25);
  // OKActUpdate enables the action only while a palette file is chosen, and this connection keeps
  // the button's enabled state in step with the action.
  connect(OKAct, &QAction::changed, OKBtn, [this] { OKBtn->setEnabled(OKAct->isEnabled()); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { RunGuarded([this] { OKAct->Execute(); }); });
  CancelBtn = Named<QPushButton>(this, "CancelBtn");
  CancelBtn->setText("Cancel");
  CancelBtn->setAutoDefault(false);
  CancelBtn->setGeometry(380, 192, 75, 25);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Widths are fitted first and heights second; both measure the geometry set above, so they must
  // follow it.
  FitCaptions();
  FitSizeFields();

  // FormCreate
  TypeButtonClick(tbBitmap);
  RadioSizeClick(rSmall);
}

TNewImageForm::~TNewImageForm() = default;

QWidget* TNewImageForm::BuildTypes() {
  auto* bar = Named<QWidget>(gType, "TypeBar");
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  auto* group = new QButtonGroup(bar);
  QStyle* st = style();
  // The button pointer member is taken by reference so the lambda fills it. The buttons share one
  // button group, so checking one unchecks the rest. The Tag is the kind that TypeButtonClick
  // hands to FillColorModes; no button has tag 4.
  auto button = [&](QToolButton*& b, const char* name, const char* caption, int tag, QStyle::StandardPixmap icon) {
    b = Named<QToolButton>(bar, name);
    b->setText(caption);
    b->setIcon(st->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setCheckable(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setProperty("Tag", tag);
    group->addButton(b);
    column->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, b] { RunGuarded([this, b] { TypeButtonClick(b); }); });
  };
  button(tbBitmap, "tbBitmap", " &Bitmap (*.bmp)", 0, QStyle::SP_FileIcon);
  button(tbJPEG, "tbJPEG", " &JPEG (*.jpg)", 1, QStyle::SP_FileIcon);
  button(tbGIFImage, "tbGIFImage", " &GIF image (*.gif)", 2, QStyle::SP_FileIcon);
  button(tbGIFAnimation, "tbGIFAnimation", " &Animated GIF (*.gif)", 3, QStyle::SP_FileIcon);
  button(tbIcon, "tbIcon", " &Icon (*.ico)", 5, QStyle::SP_FileIcon);
  column->addStretch(1);
  return bar;
}

// The type and palette boxes grow, and the boxes right of them move, until
// the longest type caption and the palette names show whole at the user's
// font.
void TNewImageForm::FitCaptions() {
  int widest = 0;
  // Example: a widest hint of 150, margins of 9 and 9 and a frame of 2 give 150 + 9 + 9 + 2 + 4 -
  // 154 = 20, so the type box widens by 20 and every box to its right moves 20 along. A caption
  // that already fits gives 0.
  for (QToolButton* b : {tbBitmap, tbJPEG, tbGIFImage, tbGIFAnimation, tbIcon}) widest = std::max(widest, b->sizeHint().width());
  const QMargins m = gType->layout()->contentsMargins();
  const int frame = gType->width() - gType->contentsRect().width();
  const int types = std::max(0, widest + m.left() + m.right() + frame + 4 - gType->width());
  gType->resize(gType->width() + types, gType->height());
  for (QWidget* w : std::initializer_list<QWidget*>{gSize, gColorMode, GroupBox1, OKBtn, CancelBtn})
    w->move(w->x() + types, w->y());
  // The palette growth adds to the type growth: only the palette box, its frame and the buttons
  // under it move or widen for it, and the window widens by both amounts.
  const int palettes = std::max(0, ChoiceFrame->minimumSizeHint().width() - ChoiceFrame->width());
  ChoiceFrame->resize(ChoiceFrame->width() + palettes, ChoiceFrame->height());
  GroupBox1->resize(GroupBox1->width() + palettes, GroupBox1->height());
  for (QWidget* w : {OKBtn, CancelBtn}) w->move(w->x() + palettes, w->y());
  setFixedSize(width() + types + palettes, height());
}

// The size box grows, and the boxes beside and below it with it, until the
// custom size fields show whole at the user's font.
void TNewImageForm::FitSizeFields() {
  // The custom fields are shown only while the size box's hint is measured, so the box has room
  // for them whether or not Custom is picked; their hidden state is put back afterwards.
  const bool hidden = pCustom->isHidden();
  pCustom->setHidden(false);
  const int grow = std::max(0, gSize->sizeHint().height() - gSize->height());
  pCustom->setHidden(hidden);
  if (grow == 0) return;
  // The three tall boxes and the palette frame grow by the same amount, and what sits below them
  // moves down by it.
  for (QWidget* w : std::initializer_list<QWidget*>{gType, gSize, GroupBox1, ChoiceFrame})
    w->resize(w->width(), w->height() + grow);
  for (QWidget* w : std::initializer_list<QWidget*>{gColorMode, OKBtn, CancelBtn}) w->move(w->x(), w->y() + grow);
  setFixedSize(width(), height() + grow);
}

QWidget* TNewImageForm::BuildSize() {
  auto* box = new QWidget(gSize);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto radio = [&](QRadioButton*& r, const char* name, const char* caption, int tag) {
    r = Named<QRadioButton>(box, name);
    r->setText(caption);
    r->setProperty("Tag", tag);
    column->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this, r] { RunGuarded([this, r] { RadioSizeClick(r); }); });
  };
  radio(rSmall, "rSmall", "16x16 &Small", 16);
  radio(rMiddle, "rMiddle", "32x32 Mi&ddle", 32);
  radio(rBig, "rBig", "64x64 La&rge", 64);
  // Custom's tag 24 is never used as a size, because RadioSizeClick reads the two edits for it.
  radio(rCustom, "rCustom", "&Custom", 24);
  rSmall->setChecked(true);

  pCustom = Named<QWidget>(box, "pCustom");
  auto* grid = new QGridLayout(pCustom);
  grid->setContentsMargins(16, 0, 0, 0);
  grid->setVerticalSpacing(1);
  // The change handler keeps a reference to the ImageWidth or ImageHeight member, and it writes
  // every new value straight into that member even while a preset size is picked.
  auto edit = [&](TIntegerEdit*& e, const char* name, const char* caption, int row, int& field) {
    e = Named<TIntegerEdit>(pCustom, name);
    // Both edits start at 24, which matches the Custom caption's tag.
    e->SetValue(24);
    e->setFixedWidth(48);
    auto* l = new QLabel(caption, pCustom);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    e->OnChange = [&field](TIntegerEdit& s) { field = s.Value(); };
  };
  edit(eXSize, "eXSize", "&X size", 0, ImageWidth);
  edit(eYSize, "eYSize", "&Y size", 1, ImageHeight);
  column->addWidget(pCustom);
  // Without the custom fields the sizes stay together at the top.
  column->addStretch(1);
  pCustom->setVisible(false);
  return box;
}

void TNewImageForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Made before it has a parent: centred on the main window by hand.
  CentreOnMainForm(this);
  // Re-applies the palette mask and the default pick each time the dialog is shown.
  RunGuarded([this] { cbColorModeChange(); });  // FormShow
}

void TNewImageForm::TypeButtonClick(QToolButton* sender) {
  // The list is filled first so that the palette step below sees the new kind's mode; because
  // FillColorModes blocks signals, cbColorModeChange runs just once per click.
  FillColorModes(sender->property("Tag").toInt());
  sender->setChecked(true);
  cbColorModeChange();
}

void TNewImageForm::FillColorModes(int kind) {
  ImageKind = kind;
  // The previous mode is kept when the new kind offers one of the same name; otherwise the last
  // mode is picked. With no modes the index is 0 - 1 = -1, which leaves the list empty.
  const QString before = cbColorMode->currentText();
  QStringList lines;
  const std::string modes = ColorModesOfKind(kind);
  // Modes are separated by carriage returns. The empty check matters because splitting an empty
  // string would give one blank item.
  if (!modes.empty()) lines = QString::fromStdString(modes).split('\r');
  // Signals are blocked so that clearing and refilling the list do not run cbColorModeChange half
  // way through.
  cbColorMode->blockSignals(true);
  cbColorMode->clear();
  cbColorMode->addItems(lines);
  const int kept = lines.indexOf(before);
  cbColorMode->setCurrentIndex(kept >= 0 ? kept : int(lines.size()) - 1);
  cbColorMode->blockSignals(false);
}

void TNewImageForm::RadioSizeClick(QRadioButton* sender) {
  const bool custom = sender == rCustom;
  pCustom->setVisible(custom);
  if (custom) {
    ImageWidth = eXSize->Value();
    ImageHeight = eYSize->Value();
  } else {
    ImageWidth = ImageHeight = sender->property("Tag").toInt();
  }
}

// Example: for "8 bit" the text before " bit" is "8", giving 8. Text without " bit", or a part
// that is not a number, gives -1.
int TNewImageForm::GetBitsPerPixel() const {
  const QString text = cbColorMode->currentText();
  const int at = text.indexOf(" bit");
  if (at < 0) return -1;
  bool ok = false;
  const int bits = text.left(at).toInt(&ok);
  return ok ? bits : -1;
}

void TNewImageForm::cbColorModeChange() {
  const int bits = GetBitsPerPixel();
  // 8 bits give "*.plt256" and 4 give "*.plt16"; above 8, or with no known depth, the mask is
  // "*.plt".
  const std::string mask = bits > 8 || bits < 0 ? "*.plt" : "*.plt" + std::to_string(1 << bits);
  TFileListBox& list = *ChoiceFrame->lbPalettes;
  list.blockSignals(true);
  list.SetMask(mask);
  // Dropping the mask's "*" names the default file, for example "Default.plt256".
  const QString wanted = QString::fromStdString("Default" + mask.substr(1));
  // The first file is picked unless a file matches the default name, ignoring case; with an empty
  // list nothing is picked.
  int pick = list.Count() > 0 ? 0 : -1;
  for (int i = 0; i < list.Count(); ++i)
    if (QString::fromStdString(list.Item(i)).compare(wanted, Qt::CaseInsensitive) == 0) pick = i;
  list.SetItemIndex(pick);
  list.blockSignals(false);
  // Signals were blocked while the list changed, so the palette is loaded here exactly once.
  ChoiceFrame->lbPalettesChange();
}

void TNewImageForm::OKActExecute() {
  // Custom values are reread from the edits, and a size out of range keeps the dialog open. Preset
  // sizes need no check.
  if (rCustom->isChecked()) {
    ImageWidth = eXSize->Value();
    ImageHeight = eYSize->Value();
    if (ImageWidth < 1 || ImageWidth > MaxNewImageSide || ImageHeight < 1 || ImageHeight > MaxNewImageSide) {
      MessageDlg("The width and height must be between 1 and " + std::to_string(MaxNewImageSide) + " pixels.",
                 mkError, mbOK);
      return;
    }
  }
  accept();
}

void TNewImageForm::OKActUpdate(TAction& action) { action.setEnabled(!ChoiceFrame->lbPalettes->FileName().empty()); }
