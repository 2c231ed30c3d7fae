// The new-image dialog: kinds, colour modes, sizes and the palette offered.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "dialogs/NewImageDialog.h"
#include "dialogs/tests/PaletteFixture.h"

using namespace plat;

namespace {

using NewImage = PaletteFolderTest;

// Collects the combo's item texts in order, for comparison with ColorModesOfKind.
QStringList Modes(const TNewImageForm& f) {
  QStringList l;
  for (int i = 0; i < f.cbColorMode->count(); ++i) l << f.cbColorMode->itemText(i);
  return l;
}

TEST_F(NewImage, StartsAsA32BitBitmapWithTheDefaultPaletteAndOkEnabled) {
  // The fresh dialog is kind 0 at 32 bits and 16 by 16, with Default.plt and its 264 entries.
  TNewImageForm form;
  form.show();
  EXPECT_EQ(form.ImageKind, 0);
  EXPECT_TRUE(form.tbBitmap->isChecked());
  EXPECT_EQ(form.cbColorMode->currentText(), "32 bit (True color)");
  EXPECT_EQ(form.GetBitsPerPixel(), 32);
  EXPECT_EQ(form.ImageWidth, 16);
  EXPECT_EQ(form.ImageHeight, 16);
  EXPECT_EQ(form.ChoiceFrame->lbPalettes->FileName(), Folder + "Default.plt");
  EXPECT_EQ(form.ChoiceFrame->Palette->Count, 264);
  // The action is updated before OK's enabled state is read.
  form.OKAct->Update();
  EXPECT_TRUE(form.OKBtn->isEnabled());
  // Every kind can be made, and its caption shows whole.
  for (QToolButton* b : {form.tbBitmap, form.tbJPEG, form.tbGIFImage, form.tbGIFAnimation, form.tbIcon}) {
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
  }
  EXPECT_LE(form.GroupBox1->geometry().right(), form.width());
}

TEST_F(NewImage, TypeChangesKeepTheModeWhenOfferedAndPreselectTheDefaultOfTheSize) {
  TNewImageForm form;
  form.show();
  // The cases run in order, so each kind starts from the previous kind's mode. 24 bits carries
  // through icon, JPEG and bitmap. The GIF kinds do not offer it, so they fall to their deepest
  // mode, 8 bits, with Default.plt256.
  struct Case {
    QToolButton* button;
    int kind;
    std::string mode;
    const char* palette;
  } cases[] = {
      {form.tbIcon, 5, "24 bit (True color)", "Default.plt"},
      {form.tbJPEG, 1, "24 bit (True color)", "Default.plt"},
      {form.tbBitmap, 0, "24 bit (True color)", "Default.plt"},
      {form.tbGIFAnimation, 3, ColorModeName(8), "Default.plt256"},  // no 24 bits: the deepest offered
      {form.tbGIFImage, 2, ColorModeName(8), "Default.plt256"},
  };
  for (const Case& c : cases) {
    c.button->click();
    EXPECT_EQ(form.ImageKind, c.kind);
    EXPECT_TRUE(c.button->isChecked());
    EXPECT_EQ(form.cbColorMode->currentText().toStdString(), c.mode);
    EXPECT_EQ(form.ChoiceFrame->lbPalettes->FileName(), Folder + c.palette);
  }
  form.tbBitmap->click();
  // ColorModesOfKind gives one string with the modes separated by '\r'.
  EXPECT_EQ(Modes(form), QString::fromStdString(ColorModesOfKind(0)).split('\r'));
  form.tbIcon->click();
  EXPECT_EQ(Modes(form).size(), 5);
  form.cbColorMode->setCurrentIndex(1);  // 4 bits
  EXPECT_EQ(form.ChoiceFrame->lbPalettes->FileName(), Folder + "Default.plt16");
  EXPECT_EQ(form.ChoiceFrame->Palette->Count, 16);
  // The mask is matched without regard to case and DEFAULT is found too.
  std::filesystem::rename(Folder + "Default.plt16", Folder + "DEFAULT.PLT16");
  Write("A.plt16", {0, 3, 1, 0, 1, 1, 1, 0});
  // Switching to mode 0 and back to mode 1 reruns the palette search, so the renamed and the new
  // files are seen.
  form.cbColorMode->setCurrentIndex(0);
  form.cbColorMode->setCurrentIndex(1);
  EXPECT_EQ(form.ChoiceFrame->lbPalettes->FileName(), Folder + "DEFAULT.PLT16");
  std::filesystem::remove(Folder + "DEFAULT.PLT16");
  form.cbColorMode->setCurrentIndex(0);
  form.cbColorMode->setCurrentIndex(1);
  // Once no default name matches, the first listed file of the mask is chosen.
  EXPECT_EQ(form.ChoiceFrame->lbPalettes->FileName(), Folder + "A.plt16");  // else the first
}

TEST_F(NewImage, EveryColorModeOfEveryKindCanBeCreatedOnAFreshPalettesFolder) {
  TNewImageForm form;
  form.show();
  for (QToolButton* b : {form.tbBitmap, form.tbJPEG, form.tbGIFImage, form.tbGIFAnimation, form.tbIcon}) {
    b->click();
    for (int i = 0; i < form.cbColorMode->count(); ++i) {
      form.cbColorMode->setCurrentIndex(i);
      SCOPED_TRACE(b->objectName().toStdString() + " " + form.cbColorMode->currentText().toStdString());
      const int bits = form.GetBitsPerPixel();
      // Modes above 8 bits use Default.plt with 264 entries. Others use Default.plt followed by 2
      // to the power of the bits, so 4 bits gives Default.plt16 with 16 entries.
      const int colors = bits > 8 ? 264 : 1 << bits;
      const std::string name = bits > 8 ? "Default.plt" : "Default.plt" + std::to_string(colors);
      EXPECT_EQ(form.ChoiceFrame->lbPalettes->FileName(), Folder + name);
      EXPECT_EQ(form.ChoiceFrame->Palette->Count, colors);
      form.OKAct->Update();
      EXPECT_TRUE(form.OKBtn->isEnabled());
    }
  }
}

TEST_F(NewImage, WithoutAMatchingPaletteOkStaysDisabled) {
  // Without Default.plt2, the 1-bit mode lists no palette. The 264-entry default stays shown, and
  // OK is disabled.
  std::filesystem::remove(Folder + "Default.plt2");
  TNewImageForm form;
  form.show();
  form.cbColorMode->setCurrentIndex(0);  // 1 bit
  EXPECT_EQ(form.ChoiceFrame->lbPalettes->Count(), 0);
  EXPECT_EQ(form.ChoiceFrame->Palette->Count, 264);  // the default palette shown
  form.OKAct->Update();
  EXPECT_FALSE(form.OKBtn->isEnabled());
}

TEST_F(NewImage, CustomSizeShowsItsEditsAndIsBounded) {
  TNewImageForm form;
  form.show();
  form.rCustom->click();
  EXPECT_TRUE(form.pCustom->isVisible());
  // Choosing custom starts the width at 24. Typing in the edits sets ImageWidth and ImageHeight at
  // once, and choosing big gives 64 by 64.
  EXPECT_EQ(form.ImageWidth, 24);
  form.eXSize->setText("40");
  form.eYSize->setText("7");
  EXPECT_EQ(form.ImageWidth, 40);
  EXPECT_EQ(form.ImageHeight, 7);
  form.rBig->click();
  EXPECT_FALSE(form.pCustom->isVisible());
  EXPECT_EQ(form.ImageWidth, 64);
  EXPECT_EQ(form.ImageHeight, 64);

  form.rCustom->click();
  // The width must be from 1 to 16384. Zero, 16385, empty text and a number far past that range
  // are each refused with one message, and the dialog is not accepted.
  const std::pair<const char*, bool> widths[] = {{"1", true},    {"16384", true}, {"0", false},
                                                 {"16385", false}, {"", false},     {"99999999999", false}};
  for (auto [text, ok] : widths) {
    SCOPED_TRACE(text);
    form.eXSize->setText(text);
    Messages.Calls.clear();
    bool accepted = false;
    // The connection lives for this one click only, so accepted reflects just this attempt.
    auto c = QObject::connect(&form, &QDialog::accepted, [&] { accepted = true; });
    form.OKBtn->click();
    QObject::disconnect(c);
    EXPECT_EQ(accepted, ok);
    ASSERT_EQ(Messages.Calls.size(), ok ? 0u : 1u);
    if (!ok) EXPECT_EQ(Messages.Calls[0].Text, "The width and height must be between 1 and 16384 pixels.");
    // An accepted QDialog is hidden, so it is shown again for the next try.
    form.show();
  }
}

TEST_F(NewImage, BitsAreTheNumberBeforeBit) {
  TNewImageForm form;
  const std::pair<const char*, int> texts[] = {
      {"8 bit (256colors)", 8}, {"16 bit (High color)", 16}, {"bit", -1}, {"x bit", -1}, {"", -1}};
  // The bit count is the number before "bit". Text with no number there, such as "bit", "x bit" or
  // an empty string, gives -1. Signals are blocked while the items are replaced, so the combo's
  // change handler never sees these texts.
  for (auto [text, bits] : texts) {
    form.cbColorMode->blockSignals(true);
    form.cbColorMode->clear();
    form.cbColorMode->addItem(text);
    form.cbColorMode->blockSignals(false);
    EXPECT_EQ(form.GetBitsPerPixel(), bits) << text;
  }
}

}  // namespace
