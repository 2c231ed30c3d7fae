// The Options command: the main window takes the options at once, and the
// next run reads them back from Brixel.ini.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

#include "MainFixture.h"
#include "platform/ui/ColorCombo.h"

// WithPicture builds both the main window and the options window. Restart tears them down so that
// the next WithPicture starts over and reads the saved settings from the ini file.
class OptionsCommandTest : public MainFixture {
protected:
  // A 16 x 16 picture at 800 %: view pixel (8, 3) lies on a grid line, (3, 3) inside a pixel.
  TMainForm& WithPicture() {
    TMainForm& f = MakeForm();
    MakeOptions();
    f.show();
    // Index 3 is the 800 % the comment above relies on: each image pixel covers 8 x 8 view pixels.
    ZoomCombo(f)->setCurrentIndex(3);
    Navigator(f)->NewImage("Noname1.bmp", 16, 16, 24, false, nullptr);
    // A white picture gives the point inside a pixel a known colour, so it can be told apart from
    // the grid's.
    plat::FillRect(*EditBuffer->Image, plat::Rect(0, 0, 16, 16), plat::clWhite);
    ZoomPanel(f)->resize(300, 200);
    // The zoom is applied last, after the image exists and the panel has its size.
    f.ApplyZoom();
    return f;
  }
  // Runs the Options command; `drive` works the modal options window.
  void RunOptions(TMainForm& f, std::function<void(TOptionsForm&)> drive) {
    // The zero-delay timer fires from inside the modal loop that Trigger starts. A driver started
    // after Trigger would not run while the dialog blocks.
    QTimer::singleShot(0, [drive] {
      auto* options = dynamic_cast<TOptionsForm*>(QApplication::activeModalWidget());
      ASSERT_NE(options, nullptr);
      drive(*options);
    });
    Trigger(Child<plat::TAction>(f, "Options1"));
  }
  void Restart() {
    // The document is marked unmodified before the main window is destroyed. The global options
    // pointer is cleared before the object it points at is freed.
    Doc(0)->Modified = false;
    Form.reset();
    OptionsForm = nullptr;
    Options.reset();
  }
};

TEST_F(OptionsCommandTest, TheGridColourChangesAtOnceAndAfterARestart) {
  TMainForm& f = WithPicture();
  ASSERT_EQ(ViewColor(8, 3), plat::clGray);

  // Cancel leaves the grid as it was.
  RunOptions(f, [](TOptionsForm& o) {
    o.cbGridColor->SetValue(plat::clRed);
    QTest::mouseClick(o.CancelBtn, Qt::LeftButton);
  });
  EXPECT_EQ(ViewColor(8, 3), plat::clGray);
  // Cancel writes nothing to the ini file as well as leaving the view alone.
  EXPECT_EQ(Ini().find("cbGridColor"), std::string::npos);

  RunOptions(f, [](TOptionsForm& o) {
    o.cbGridColor->SetValue(plat::clRed);
    QTest::mouseClick(o.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(ViewColor(8, 3), plat::clRed);
  EXPECT_EQ(ViewColor(3, 3), plat::clWhite);
  EXPECT_NE(Ini().find("[Options]"), std::string::npos);
  // OK stores the colour under the combo's name in the [Options] section.
  EXPECT_NE(Ini().find("cbGridColor_Value=255"), std::string::npos);

  Restart();
  WithPicture();
  // After the restart, the new options window holds red and the redrawn grid uses it.
  EXPECT_EQ(OptionsForm->cbGridColor->Value(), plat::clRed);
  EXPECT_EQ(ViewColor(8, 3), plat::clRed);
}

TEST_F(OptionsCommandTest, TransparentPixelsAreHatchedInTheBackgroundColour) {
  TMainForm& f = WithPicture();
  // White is made the transparent colour, so the whole white picture is drawn with the
  // transparency hatch.
  EditBuffer->SetTransparentColor(plat::clWhite);
  EditBuffer->SetTransparent(true);
  f.ApplyZoom();
  // The sampled points run from 1 to 7 on both axes, so they all lie inside the first image pixel,
  // whose view points span 0 to 7 at 800 %.
  auto cellColours = [] {
    std::set<plat::TColor> colours;
    for (int y = 1; y < 8; ++y)
      for (int x = 1; x < 8; ++x) colours.insert(ViewColor(x, y));
    return colours;
  };
  ASSERT_TRUE(cellColours().count(plat::clSilver));
  RunOptions(f, [](TOptionsForm& o) {
    o.BackGroundCol->SetColor(plat::clTeal);
    QTest::mouseClick(o.OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(cellColours().count(plat::clTeal));
  EXPECT_FALSE(cellColours().count(plat::clSilver));
}

TEST_F(OptionsCommandTest, PasteMatchesThePaletteWithTheChosenDitherMethod) {
  TMainForm& f = MakeForm();
  MakeOptions();
  // A 1-bit image gives the paste a two-colour palette to match against.
  Navigator(f)->NewImage("Noname1.bmp", 8, 2, 1, false, nullptr);
  plat::TBitmap grey(8, 2, plat::pf24bit);
  plat::FillRect(grey, plat::Rect(0, 0, 8, 2), 0x808080);
  plat::Services::Clipboard().SetBitmap(grey);
  // Each call pastes the flat grey, counts the distinct colours in the floating layer, then drops
  // the selection so the next paste starts clean.
  auto pastedColours = [&] {
    Trigger(Child<plat::TAction>(f, "PasteAct"));
    std::set<plat::TColor> colours;
    const plat::TBitmap& layer = *f.CurrentImage->Floating;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) colours.insert(layer.PixelColor(x, y));
    Trigger(Child<plat::TAction>(f, "UnselectAct"));
    return colours.size();
  };
  EXPECT_EQ(pastedColours(), 1u);  // nearest colour: one of black and white
  // The option is set on the options window's combo without opening it; the next paste reads it
  // from there.
  OptionsForm->cbPasteDither->setCurrentIndex(1);  // Floyd Steinberg mixes the two
  EXPECT_EQ(pastedColours(), 2u);
}
