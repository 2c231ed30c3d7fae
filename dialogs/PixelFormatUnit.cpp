#include "dialogs/PixelFormatUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/DialogHost.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFReduce.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"

using namespace plat;

namespace {

// The first `entries` colours of the octree palette of the image's pixels.
void OptimalPalette(const TSelectBitmap& image, int bits, int ditherMode, TWorkPalette& palette) {
  // The reduction turns its source into 24 bits; the image stays as it is.
  TBitmap source;
  source.Assign(*image.Image);
  std::unique_ptr<TBitmap> reduced =
      ReduceBitmapColors(source, rmQuantize, TDitherMode(ditherMode), bits, nullptr);
  const int entries = 1 << bits;
  TPaletteEntry found[256] = {};
  // Entries the quantiser could not fill stay black.
  if (reduced) GetPaletteEntries(reduced->Palette(), 0, entries, found);
  for (int i = 0; i < entries; ++i) palette.Entries[i] = {found[i].peRed, found[i].peGreen, found[i].peBlue, 0};
  palette.Count = uint16_t(entries);
}

}  // namespace

bool ChangePixelFormat(TSelectBitmap& image, uint8_t bits) {
  if (image.GetBitsPerPixel() == bits) return true;
  if (bits > 8) {
    image.SetBitsPerPixel(bits);
    LoadPalette(DialogHost ? DialogHost->DefaultPaletteFile() : std::string(), *image.GetPalette());
    return true;
  }
  QWidget* owner = TApplication::Instance() ? TApplication::Instance()->MainForm() : nullptr;
  TfrmPixelFormat dialog(owner);
  dialog.ListPalettes(1 << bits);
  if (dialog.exec() != QDialog::Accepted) return false;
  const int dither = std::max(0, dialog.rgDitherMode->ItemIndex());
  if (dialog.rgColorReduction->ItemIndex() == 0) OptimalPalette(image, bits, dither, dialog.Palette());
  image.SetBitsPerPixel(bits);
  ApplyPalette(image, dialog.Palette(), dither);
  return true;
}

TfrmPixelFormat::TfrmPixelFormat(QWidget* owner) : QDialog(owner), fsPixelFormat(this) {
  setObjectName("frmPixelFormat");
  setWindowTitle("Color reduction method");
  setFixedSize(354, 224);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clSilver));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 6, 6, 6);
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
  rgDitherMode->SetItemIndex(0);
  rgColorReduction->OnClick = [this](TRadioGroup& sender) { rgColorReductionClick(sender); };
  FormCreate();
}

TfrmPixelFormat::~TfrmPixelFormat() = default;

void TfrmPixelFormat::FormCreate() {
  fsPixelFormat.IniFileName = DialogHost ? DialogHost->SettingsFileName() : std::string();
  fsPixelFormat.IniSection = "Pixel format";
  fsPixelFormat.Options = 0;
  fsPixelFormat.AddInteger(
      "rgColorReduction", "ItemIndex", [this] { return rgColorReduction->ItemIndex(); },
      [this](int v) { rgColorReduction->SetItemIndex(v); });
  fsPixelFormat.AddInteger(
      "rgDitherMode", "ItemIndex", [this] { return rgDitherMode->ItemIndex(); },
      [this](int v) { rgDitherMode->SetItemIndex(v); });
  if (!fsPixelFormat.IniFileName.empty()) fsPixelFormat.Restore();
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
  if (HasPalettes()) {
    ShowPalChoice(rgColorReduction->ItemIndex() != 0);
  } else if (sender.ItemIndex() == 1) {
    if (DialogHost && DialogHost->WarningsOn())
      MessageDlg("There is no palettes with required pixel format.", mkInformation, mbOK);
    sender.SetItemIndex(0);
  }
  UpdateOK();
}

// ---- the stored palettes (the palette chooser joins here) ----

void TfrmPixelFormat::BuildPalChoice(QBoxLayout*) { FPalette = std::make_unique<TWorkPalette>(); }
void TfrmPixelFormat::ShowPalChoice(bool) {}
TWorkPalette& TfrmPixelFormat::Palette() { return *FPalette; }
void TfrmPixelFormat::ListPalettes(int) { UpdateOK(); }
bool TfrmPixelFormat::HasPalettes() const { return false; }

void TfrmPixelFormat::UpdateOK() {
  btnOK->setEnabled(rgColorReduction->ItemIndex() == 0 || (HasPalettes() && FPalette->Count > 0));
}
