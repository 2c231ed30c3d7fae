// The palettes folder at start-up, the New command over the new-image dialog
// and the palette editor command.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cstdio>

#include "dialogs/NewImageDialog.h"
#include "testsupport/PeerTools.h"
#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/PaletteSizeUnit.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/PaletteFolder.h"
#include "mainwindow/tests/MainFixture.h"
#include "testsupport/WhenModal.h"

namespace {

// Start makes the new-image dialog and publishes it through the global NewImageForm. TearDown
// clears that pointer before freeing the dialog.
class MainPalettesTest : public MainFixture {
protected:
  void TearDown() override {
    NewImageForm = nullptr;
    NewForm.reset();
    MainFixture::TearDown();
  }
  // The main window, then the new-image dialog, as the program makes them.
  TMainForm& Start() {
    TMainForm& f = MakeForm();
    NewForm = std::make_unique<TNewImageForm>();
    NewImageForm = NewForm.get();
    return f;
  }
  static std::string Shell(const std::string& cmd) { return fixtures::StdoutOf(cmd); }
  std::unique_ptr<TNewImageForm> NewForm;
};

TEST_F(MainPalettesTest, StartSeedsThePalettesFolderAndTheDialogCanConfirm) {
  Start();
  const std::string folder = Dir + "Palettes/";
  // Each seed palette is written into the Palettes folder under the test directory when the window
  // starts.
  for (const TSeedPalette& seed : SeedPalettes) EXPECT_TRUE(std::filesystem::exists(folder + seed.Name)) << seed.Name;
  NewImageForm->show();
  // The dialog comes up with Default.plt chosen, which is enough for OK to be enabled.
  EXPECT_EQ(NewImageForm->ChoiceFrame->lbPalettes->FileName(), folder + "Default.plt");
  NewImageForm->OKAct->Update();
  EXPECT_TRUE(NewImageForm->OKBtn->isEnabled());
  NewImageForm->hide();
}

TEST_F(MainPalettesTest, NewThreeTimesNamesTheDocumentsAndSavesWhatPeersRead) {
  if (!fixtures::HaveTool("identify")) GTEST_FAIL() << "ImageMagick is not installed";
  TMainForm& f = Start();
  struct Case {
    std::function<void(TNewImageForm&)> choose;
    const char* name;
    const char* identified;  // width x height and depth as identify tells them
  } cases[] = {
      {[](TNewImageForm&) {}, "Noname1.bmp", "16x16 8-bit sRGB"},
      {[](TNewImageForm& d) {
         d.tbGIFAnimation->click();
         d.rMiddle->click();
         d.cbColorMode->setCurrentIndex(7);  // 8 bits
       },
       "Noname2.gif", "32x32 8-bit sRGB"},
      {[](TNewImageForm& d) {
         d.tbIcon->click();
         d.rMiddle->click();
         d.cbColorMode->setCurrentIndex(1);  // 4 bits
       },
       "Noname3.ico", "32x32 4-bit"},
      {[](TNewImageForm& d) {
         d.tbJPEG->click();
         d.rCustom->click();
         d.eXSize->setText("7");
         d.eYSize->setText("5");
       },
       "Noname4.jpg", "7x5 8-bit sRGB"},
  };
  // Holds the group for a GIF animation, otherwise the image, so each document can be saved after
  // the loop.
  std::vector<plat::TPersistent*> docs;
  for (const Case& c : cases) {
    // The driver is registered before Trigger opens the modal dialog, and it runs once that dialog
    // is showing.
    WhenModal<TNewImageForm>([&](TNewImageForm& d) {
      c.choose(d);
      d.OKBtn->click();
    });
    Trigger(NewImageAct(f));
    // Names count up per New and take the extension of the chosen type.
    ASSERT_EQ(Navigator(f)->Selected()->text(0).toStdString(), c.name);
    docs.push_back(f.CurrentGroup ? static_cast<plat::TPersistent*>(f.CurrentGroup) : f.CurrentImage);
  }
  // Saved after all three: a saved name with its folder no longer counts.
  for (size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = Dir + cases[i].name;
    // Groups save through TImageGroup; any other document is saved as a TWorkImage.
    if (auto* group = dynamic_cast<TImageGroup*>(docs[i]))
      group->SaveToFile(path);
    else
      static_cast<TWorkImage*>(docs[i])->SaveToFile(path);
    // [0] makes identify read only the first frame. The format prints width x height, depth and
    // colour space, and matching a substring lets the icon case leave out the colour space.
    const std::string out = Shell("identify -format '%wx%h %z-bit %[colorspace]' '" + path + "[0]' 2>&1");
    EXPECT_NE(out.find(cases[i].identified), std::string::npos) << out;
  }
}

TEST_F(MainPalettesTest, NewWithoutColourModeAsksAgainAndCancelMakesNothing) {
  TMainForm& f = Start();
  int shown = 0;
  std::function<void(TNewImageForm&)> drive = [&](TNewImageForm& d) {
    if (++shown == 1) {
      // Signals are blocked so that clearing the selection runs no handlers. Accepting with no
      // colour mode should then bring the dialog up again.
      d.cbColorMode->blockSignals(true);
      d.cbColorMode->setCurrentIndex(-1);
      d.cbColorMode->blockSignals(false);
      d.accept();
      // The driver re-registers itself so the second showing is handled too. The second showing
      // rejects, which cancels.
      WhenModal<TNewImageForm>(drive);
    } else {
      d.reject();
    }
  };
  WhenModal<TNewImageForm>(drive);
  Trigger(NewImageAct(f));
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "You must select color mode for image!");
  // After the warning and the cancel, no document was added.
  EXPECT_EQ(Nodes(), 0);
}

TEST_F(MainPalettesTest, NewThatCannotGetItsMemoryAddsNothing) {
  TMainForm& f = Start();
  WhenModal<TNewImageForm>([](TNewImageForm& d) {
    d.ImageWidth = d.ImageHeight = 60000;  // past what the dialog lets through
    d.accept();
  });
  // The command handler is called directly so the exception reaches EXPECT_THROW.
  EXPECT_THROW(f.NewImageActExecute(), plat::EOutOfMemory);
  EXPECT_EQ(Nodes(), 0);
  EXPECT_EQ(f.CurrentImage, nullptr);
}

TEST_F(MainPalettesTest, PaletteEditorAppliesToTheImageWithOneUndoStep) {
  TMainForm& f = Start();
  WhenModal<TNewImageForm>([](TNewImageForm& d) {
    d.cbColorMode->setCurrentIndex(2);  // 8 bits, Default.plt256
    d.OKBtn->click();
  });
  Trigger(NewImageAct(f));
  TWorkImage* image = f.CurrentImage;
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetBitsPerPixel(), 8);
  const plat::TColor before = image->Image->PixelColor(0, 0);
  // Cleared here, so the later check shows the editor's apply is what set Modified.
  image->Modified = false;
  WhenModal<TfrmPaletteEditor>([](TfrmPaletteEditor& e) {
    EXPECT_EQ(e.ImageBits, 8);
    EXPECT_EQ(e.Palette->Count, 256);
    // The new palette is a ramp of reds (i, 0, 0). Its entry nearest to the white pixel is (255,
    // 0, 0).
    for (int i = 0; i < 256; ++i) e.Palette->Entries[i] = ColorEntry(plat::RGB(uint8_t(i), 0, 0));
    e.OKAct->Update();
    ASSERT_TRUE(e.OKAct->isEnabled());
    e.OKAct->trigger();
  });
  Trigger(PaletteEditorAct(f));
  EXPECT_EQ(EntryColor(image->GetPalette()->Entries[7]), plat::RGB(7, 0, 0));
  EXPECT_EQ(image->Image->PixelColor(0, 0), plat::RGB(255, 0, 0));  // white's nearest
  EXPECT_TRUE(image->Modified);
  EXPECT_EQ(EditBuffer->Image->PixelColor(0, 0), plat::RGB(255, 0, 0));
  // The one undo step restores the pixel and leaves nothing more to undo.
  image->Undo();
  EXPECT_EQ(image->Image->PixelColor(0, 0), before);
  EXPECT_FALSE(image->CanUndo());

  // Cancel applies nothing.
  WhenModal<TfrmPaletteEditor>([](TfrmPaletteEditor& e) { e.CancelAct->trigger(); });
  Trigger(PaletteEditorAct(f));
  EXPECT_FALSE(image->CanUndo());
}

TEST_F(MainPalettesTest, PaletteEditorOnASharedPaletteRemapsEveryFrameThatSharesIt) {
  TMainForm& f = MakeForm();
  // The group is created with one frame, and the loop adds two more. Frames 0 and 1 then share the
  // group palette, and frame 2 gets a palette of its own.
  auto* group = dynamic_cast<TGifImageGroup*>(Navigator(f)->NewImage("Noname1.gif", 2, 2, 8, true, nullptr));
  ASSERT_NE(group, nullptr);
  for (int i = 0; i < 2; ++i) {
    TWorkFrame* frame = group->AddFrame();
    InitImage(*frame, 2, 2, nullptr, 8);
    // White frames give the remap a known result.
    plat::FillRect(*frame->Image, plat::Rect(0, 0, 2, 2), plat::clWhite);
  }
  auto* local = static_cast<TUniformFrame*>(group->GetFrame(2));
  local->SetLocalPalette(true);
  const plat::TColor localBefore = local->Image->PixelColor(1, 1);
  // Opening the editor from frame 0 makes it edit the shared palette.
  f.SetCurrentImage(group->GetFrame(0));
  WhenModal<TfrmPaletteEditor>([](TfrmPaletteEditor& e) {
    for (int i = 0; i < 256; ++i) e.Palette->Entries[i] = ColorEntry(plat::RGB(uint8_t(i), 0, 0));
    e.OKAct->Update();
    ASSERT_TRUE(e.OKAct->isEnabled());
    e.OKAct->trigger();
  });
  Trigger(PaletteEditorAct(f));
  EXPECT_EQ(EntryColor(group->Palette->Entries[7]), plat::RGB(7, 0, 0));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TWorkFrame* frame = group->GetFrame(i);
    EXPECT_EQ(frame->Image->PixelColor(1, 1), plat::RGB(255, 0, 0));  // white's nearest
    EXPECT_TRUE(frame->Modified);
    EXPECT_TRUE(frame->CanUndo());
  }
  // A frame with a palette of its own keeps it and its pixels.
  EXPECT_EQ(local->Image->PixelColor(1, 1), localBefore);
  EXPECT_NE(EntryColor(local->GetPalette()->Entries[7]), plat::RGB(7, 0, 0));
  EXPECT_FALSE(local->CanUndo());
}

TEST_F(MainPalettesTest, PaletteEditorWithoutImageStartsANewPaletteAndCannotApply) {
  TMainForm& f = Start();
  bool asked = false;
  WhenModal<TfrmNewPalette>([&](TfrmNewPalette& d) {
    asked = true;
    // The size dialog opens with index 8 chosen.
    EXPECT_EQ(d.cbPaletteSize->currentIndex(), 8);
    d.OKBtn->click();
    // Registered inside the first driver, so it catches the editor that opens after the size
    // dialog closes.
    WhenModal<TfrmPaletteEditor>([](TfrmPaletteEditor& e) {
      EXPECT_EQ(e.Palette->Count, 264);
      e.OKAct->Update();
      // With no image there is nothing to apply to, so OK stays disabled.
      EXPECT_FALSE(e.OKAct->isEnabled());
      e.reject();
    });
  });
  Trigger(PaletteEditorAct(f));
  EXPECT_TRUE(asked);
}

}  // namespace
