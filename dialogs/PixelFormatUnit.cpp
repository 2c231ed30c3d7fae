/*
 * Changes the colour depth of one image or of every frame in a group. At 8 bits or less it first
 * runs the "Color reduction method" dialog to get a palette and a dither mode, then remaps the
 * pixels with ApplyPalette. The dialog pairs an Optimal/Custom radio group and a dither radio
 * group with a frame that lists stored palettes of exactly 2^bits entries. UpdateOK keeps OK
 * disabled while Custom has no file chosen. Both radio choices are restored from the settings file
 * in FormCreate and saved in done whenever the dialog closes.
 */
#include "dialogs/PixelFormatUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/DialogHost.h"
#include "dialogs/PaletteChoiceUnit.h"
#include "documents/FrameGroups.h"
#include "documents/PaletteRemap.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFReduce.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Help.h"

using namespace plat;

namespace {

// The pictures' own 2^bits colours, found from their colours alone: the
// reduction then maps them once, with the dither asked for.
void OptimalPalette(const std::vector<const plat::TBitmap*>& pictures, int bits, TWorkPalette& palette) {
  // For example, bits 4 gives 16 entries. The loop relies on palette.Entries and the result of
  // OptimalPaletteEntries each holding at least that many.
  const int entries = 1 << bits;
  const std::vector<TPaletteEntry> found = OptimalPaletteEntries(pictures, entries);
  // Only the three colour channels are copied, and the fourth field is set to 0.
  for (int i = 0; i < entries; ++i) palette.Entries[i] = {found[size_t(i)].peRed, found[size_t(i)].peGreen, found[size_t(i)].peBlue, 0};
  palette.Count = uint16_t(entries);
}

// Asks for the palette and the dither mode of a change to bits (8 or less);
// false when cancelled.
bool AskReduction(uint8_t bits, const std::vector<const TBitmap*>& pictures, TWorkPalette& palette,
                  int& dither) {
  // With no application instance the dialog has no owner window.
  QWidget* owner = TApplication::Instance() ? TApplication::Instance()->MainForm() : nullptr;
  TfrmPixelFormat dialog(owner);
  // 1 << bits selects files by their exact entry count, so bits 8 lists "*.plt256".
  dialog.ListPalettes(1 << bits);
  if (dialog.exec() != QDialog::Accepted) return false;
  // An ItemIndex of -1 (nothing selected) is clamped to 0, the "Nearest color" mode.
  dither = std::max(0, dialog.rgDitherMode->ItemIndex());
  // Optimal overwrites the palette held by the dialog's choice frame. The copy on the next line
  // therefore takes either the computed palette or the loaded file's palette.
  if (dialog.rgColorReduction->ItemIndex() == 0) OptimalPalette(pictures, bits, dialog.Palette());
  palette = dialog.Palette();
  return true;
}

void LoadDefaultPalette(TWorkPalette& palette) { LoadPalette(PalettesFolder() + "Default.plt", palette); }

}  // namespace

bool ChangePixelFormat(TSelectBitmap& image, uint8_t bits) {
  // When the depth is already the one asked for, nothing is asked or changed and the call counts
  // as success.
  if (image.GetBitsPerPixel() == bits) return true;
  // Above 8 bits there is nothing to reduce. The depth is set first, and the image's own palette
  // is then refilled from Default.plt.
  if (bits > 8) {
    image.SetBitsPerPixel(bits);
    LoadDefaultPalette(*image.GetPalette());
    return true;
  }
  TWorkPalette palette;
  int dither = 0;
  // Cancelling returns here, before SetBitsPerPixel, so a cancelled change leaves the image
  // untouched.
  if (!AskReduction(bits, {image.Image.get()}, palette, dither)) return false;
  // The depth is set before ApplyPalette, so the remapping writes into the new pixel format.
  image.SetBitsPerPixel(bits);
  ApplyPalette(image, palette, dither);
  return true;
}

bool ChangeGroupPixelFormat(TImageGroup& group, uint8_t bits) {
  if (group.BitsPerPixel == bits) return true;
  TWorkPalette palette;
  int dither = 0;
  if (bits > 8) {
    // The default palette is loaded into the local copy. It reaches the group's palette only after
    // the frames are remapped.
    LoadDefaultPalette(palette);
  } else {
    std::vector<const TBitmap*> pictures;
    // Every frame's bitmap goes into the list, so an Optimal palette is computed from the colours
    // of all frames together.
    for (int i = 0; i < group.Count(); ++i) pictures.push_back(group.GetFrame(i)->Image.get());
    if (!AskReduction(bits, pictures, palette, dither)) return false;
  }
  group.SetBitsPerPixel(bits);
  // Frames that share the group's palette write it; every frame is remapped.
  for (int i = 0; i < group.Count(); ++i) ApplyPalette(*group.GetFrame(i), palette, dither);
  // Above 8 bits the group's palette is overwritten with the default one, after every frame has
  // been remapped to it.
  if (bits > 8) *group.Palette = palette;
  return true;
}

TfrmPixelFormat::TfrmPixelFormat(QWidget* owner) : QDialog(owner), fsPixelFormat(this) {
  setObjectName("frmPixelFormat");
  setWindowTitle("Color reduction method");
  plat::SetHelpContext(this, 114);
  // Silver window background with autofill, so the colour is actually painted.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clSilver));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 6, 6, 6);
  // The palette frame is added to the row first, so it sits to the left of the radio groups and
  // the buttons.
  BuildPalChoice(row);
  auto* right = new QVBoxLayout;
  rgColorReduction = new TRadioGroup("Color palette", {"Optimal", "Custom"}, this);
  rgColorReduction->setObjectName("rgColorReduction");
  right->addWidget(rgColorReduction);
  // "&&" shows one ampersand on a radio button.
  rgDitherMode = new TRadioGroup("Dither mode",
                                 {"Nearest color", "Floyd Steinberg", "Stucki", "Sierra",
                                  "Jarvis, Judice && Ninke", "Stevenson && Arche", "Burkes"},
                                 this);
  rgDitherMode->setObjectName("rgDitherMode");
  right->addWidget(rgDitherMode, 1);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  right->addLayout(buttons);
  row->addLayout(right);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The form's own choices, before the stored ones are restored.
  rgColorReduction->SetItemIndex(1);
  // These values are set before FormCreate, so any stored settings restored there replace them.
  // Without a settings file the dialog opens on Custom with "Nearest color".
  rgDitherMode->SetItemIndex(0);
  // The handler is attached only after the initial SetItemIndex calls, so those defaults never
  // pass through rgColorReductionClick.
  rgColorReduction->OnClick = [this](TRadioGroup& sender) { rgColorReductionClick(sender); };
  // At least the designed size, and room for every choice at the user's font
  // with the stored palettes shown.
  const bool hidden = PalChoice->isHidden();
  // The frame is shown just while the minimum size is measured, then put back in its previous
  // visible state.
  PalChoice->setHidden(false);
  setFixedSize(layout()->totalMinimumSize().expandedTo(QSize(354, 224)));
  PalChoice->setHidden(hidden);
  FormCreate();
}

TfrmPixelFormat::~TfrmPixelFormat() = default;

void TfrmPixelFormat::FormCreate() {
  // Without a DialogHost the file name stays empty. Neither Restore here nor Save in FormClose
  // then touches any file.
  fsPixelFormat.IniFileName = DialogHost ? DialogHost->SettingsFileName() : std::string();
  fsPixelFormat.IniSection = "Pixel format";
  fsPixelFormat.Options = 0;
  // Each AddInteger entry pairs a getter and a setter for one radio group's ItemIndex, stored
  // under that control's name in the "Pixel format" section.
  fsPixelFormat.AddInteger(
      "rgColorReduction", "ItemIndex", [this] { return rgColorReduction->ItemIndex(); },
      [this](int v) { rgColorReduction->SetItemIndex(v); });
  fsPixelFormat.AddInteger(
      "rgDitherMode", "ItemIndex", [this] { return rgDitherMode->ItemIndex(); },
      [this](int v) { rgDitherMode->SetItemIndex(v); });
  if (!fsPixelFormat.IniFileName.empty()) fsPixelFormat.Restore();
  // UpdateOK runs after the restore, so the OK state matches the restored choice.
  UpdateOK();
}

void TfrmPixelFormat::FormClose() {
  if (!fsPixelFormat.IniFileName.empty()) fsPixelFormat.Save();
}

void TfrmPixelFormat::done(int result) {
  // Closing by any way stores the choices, Cancel too.
  FormClose();
  QDialog::done(result);
}

void TfrmPixelFormat::rgColorReductionClick(TRadioGroup& sender) {
  // When stored palettes exist, the frame is shown only for Custom. When none exist, a Custom
  // click shows an optional notice and is switched back to Optimal, so Custom can never be left
  // selected without a file to choose.
  if (HasPalettes()) {
    ShowPalChoice(rgColorReduction->ItemIndex() != 0);
  } else if (sender.ItemIndex() == 1) {
    if (DialogHost && DialogHost->WarningsOn())
      MessageDlg("There is no palettes with required pixel format.", mkInformation, mbOK);
    sender.SetItemIndex(0);
  }
  UpdateOK();
}

// ---- the stored palettes ----

void TfrmPixelFormat::BuildPalChoice(QBoxLayout* row) {
  PalChoice = new TPaletteChoiceFrame(this);
  PalChoice->setObjectName("PalChoice");
  // Each selection change first lets the frame load the selected palette, then re-evaluates OK.
  PalChoice->lbPalettes->OnChange = [this](TFileListBox&) {
    PalChoice->lbPalettesChange();
    UpdateOK();
  };
  // Hidden for "Optimal", it keeps its room: OK and Cancel stay where they were.
  QSizePolicy keep = PalChoice->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  PalChoice->setSizePolicy(keep);
  row->addWidget(PalChoice, 1);
}

void TfrmPixelFormat::ShowPalChoice(bool visible) {
  PalChoice->setVisible(visible);
  // The frame is laid out again after its visibility changes.
  PalChoice->LayoutGrid();
}

// Returns the choice frame's own palette object by reference, so writes into it by OptimalPalette
// land in the dialog's palette.
TWorkPalette& TfrmPixelFormat::Palette() { return *PalChoice->Palette; }

void TfrmPixelFormat::ListPalettes(int entries) {
  // The mask ends in the entry count, so entries 16 gives "*.plt16".
  PalChoice->lbPalettes->SetMask("*.plt" + std::to_string(entries));
  // When no file matches, nothing is selected and Custom keeps OK disabled.
  if (PalChoice->lbPalettes->Count() > 0) PalChoice->lbPalettes->SetItemIndex(0);
  UpdateOK();
}

bool TfrmPixelFormat::HasPalettes() const { return PalChoice->lbPalettes->Count() > 0; }

void TfrmPixelFormat::UpdateOK() {
  // Custom needs a chosen file.
  btnOK->setEnabled(rgColorReduction->ItemIndex() == 0 || !PalChoice->lbPalettes->FileName().empty());
}
