#pragma once
// The colour-depth change of one image and its "Color reduction method"
// dialog: at 8 bits or less the new palette is computed from the image
// ("Optimal") or taken from a stored palette file ("Custom"), and a dither
// mode maps the pixels to it. The two choices are kept in the settings file
// ("Pixel format").
#include <QDialog>

#include <cstdint>
#include <memory>

#include "platform/ui/FormStorage.h"
#include "platform/ui/RadioGroup.h"

class QBoxLayout;
class QPushButton;
class TPaletteChoiceFrame;
class TImageGroup;
class TSelectBitmap;
struct TWorkPalette;

// True when the image now has the depth, also when it had it already; false
// when the user cancelled, and the image is then unchanged. Above 8 bits the
// depth is set and the default palette file of the palettes folder loaded.
bool ChangePixelFormat(TSelectBitmap& image, uint8_t bits);
// The same for every frame of a group at once: one choice, one palette (the
// optimal one is computed from all frames), every frame remapped to it.
bool ChangeGroupPixelFormat(TImageGroup& group, uint8_t bits);

class TfrmPixelFormat : public QDialog {
public:
  // Runs FormCreate.
  explicit TfrmPixelFormat(QWidget* owner = nullptr);
  ~TfrmPixelFormat() override;

  plat::TRadioGroup* rgColorReduction;  // 0 "Optimal", 1 "Custom"
  plat::TRadioGroup* rgDitherMode;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  TPaletteChoiceFrame* PalChoice;  // the stored palettes of 2^bits entries
  plat::TFormStorage fsPixelFormat;

  // The palette that is applied: the chosen file's, or the optimal one.
  TWorkPalette& Palette();
  // Lists the stored palettes of 2^bits entries and selects the first.
  void ListPalettes(int entries);
  bool HasPalettes() const;

  void FormCreate();
  void FormClose();
  void rgColorReductionClick(plat::TRadioGroup& sender);
  // OK needs a palette: Optimal computes one, Custom needs a chosen file.
  void UpdateOK();

protected:
  void done(int result) override;

private:
  void BuildPalChoice(QBoxLayout* row);
  void ShowPalChoice(bool visible);
};
