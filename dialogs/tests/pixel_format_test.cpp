// The colour-depth change and its dialog, headless: which changes ask, what
// the optimal palette and the dither mode do to the pixels, Cancel, and the
// stored choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "dialogs/PaletteChoiceUnit.h"
#include "dialogs/PixelFormatUnit.h"
#include "dialogs/tests/FakeHost.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFReduce.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "testsupport/ShellTestDir.h"

using namespace plat;

namespace {

// A 24-bit picture of 24 x 16 pixels with smooth ramps in all three channels.
void Ramps(TWorkBitmap& image) {
  InitImage(image, 24, 16, nullptr, 24);
  for (int y = 0; y < image.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.Image->ScanLine(y));
    for (int x = 0; x < image.Width; ++x) row[x] = SwapRedBlue(RGB(uint8_t(x * 10), uint8_t(y * 16), uint8_t(200 - x * 5)));
  }
}

std::set<TColor> Colors(const TBitmap& bitmap) {
  std::set<TColor> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) out.insert(bitmap.PixelColor(x, y));
  return out;
}

// Runs the change and drives the dialog with `drive` once it is up; a change
// that shows no dialog leaves `shown` false.
bool Change(TSelectBitmap& image, uint8_t bits, std::function<void(TfrmPixelFormat&)> drive, bool& shown) {
  shown = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TfrmPixelFormat*>(QApplication::activeModalWidget());
    if (!d) return;
    shown = true;
    drive(*d);
  });
  const bool result = ChangePixelFormat(image, bits);
  QApplication::processEvents();  // runs a timer that found no dialog
  return result;
}

void Ok(TfrmPixelFormat& d) { d.btnOK->click(); }

// The program folder, and with it the palettes folder, in a test folder.
struct TProgramFolder {
  explicit TProgramFolder(const TTestDir& dir) { SetProgramFolderForTest(dir.Path("")); }
  ~TProgramFolder() { SetProgramFolderForTest(""); }
};

}  // namespace

TEST(ChangePixelFormat, SameDepthOrAbove8BitsAsksNothing) {
  TestApp();
  TTestDir dir;
  TFakeHost host;
  TWorkPalette stored;
  stored.Count = 3;
  stored.Entries[0] = ColorEntry(RGB(1, 2, 3));
  stored.Entries[2] = ColorEntry(RGB(7, 8, 9));
  TProgramFolder program(dir);
  SavePalette(PalettesFolder() + "Default.plt", stored);

  TWorkBitmap image;
  Ramps(image);
  bool shown;
  EXPECT_TRUE(Change(image, 24, Ok, shown));
  EXPECT_FALSE(shown);
  EXPECT_TRUE(Change(image, 16, Ok, shown));
  EXPECT_FALSE(shown);
  EXPECT_EQ(image.GetBitsPerPixel(), 16);
  EXPECT_EQ(image.GetPalette()->Count, 3);
  EXPECT_EQ(EntryColor(image.GetPalette()->Entries[2]), RGB(7, 8, 9));
  // Without the file: the built-in default palette.
  std::remove((PalettesFolder() + "Default.plt").c_str());
  EXPECT_TRUE(Change(image, 32, Ok, shown));
  EXPECT_EQ(image.GetPalette()->Count, MaxPaletteEntries);
}

TEST(ChangePixelFormat, OptimalFloydSteinbergTo4BitsIsThePicturesOwnPalette) {
  TestApp();
  TFakeHost host;
  TWorkBitmap image;
  Ramps(image);
  const std::set<TColor> before = Colors(*image.Image);
  ASSERT_GT(before.size(), 16u);
  bool shown;
  EXPECT_TRUE(Change(image, 4, [](TfrmPixelFormat& d) {
    d.rgColorReduction->SetItemIndex(0);
    d.rgDitherMode->SetItemIndex(1);
    d.btnOK->click();
  }, shown));
  EXPECT_TRUE(shown);
  EXPECT_EQ(image.GetBitsPerPixel(), 4);
  ASSERT_EQ(image.GetPalette()->Count, 16);
  const std::set<TColor> after = Colors(*image.Image);
  EXPECT_LE(after.size(), 16u);
  std::set<TColor> palette;
  for (int i = 0; i < 16; ++i) palette.insert(EntryColor(image.GetPalette()->Entries[i]));
  EXPECT_EQ(palette.size(), 16u);  // no entry twice
  for (TColor c : after) EXPECT_TRUE(palette.count(c)) << std::hex << c;

  // The palette of the picture's own colours, found once, and the picture
  // dithered to it once: the same palette and pixels as those two steps.
  TWorkBitmap fresh;
  Ramps(fresh);
  const std::vector<TPaletteEntry> entries = OptimalPaletteEntries({fresh.Image.get()}, 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(EntryColor(image.GetPalette()->Entries[i]), RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  std::unique_ptr<TBitmap> reduced =
      ReduceBitmapColors(*fresh.Image, rmPalette, dmFloydSteinberg, 0, CreatePalette(entries.data(), 16));
  ASSERT_TRUE(reduced);
  int differ = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) differ += image.Image->PixelColor(x, y) != reduced->PixelColor(x, y);
  EXPECT_EQ(differ, 0);
}

TEST(ChangePixelFormat, CancelChangesNothingAndTheChoicesAreStoredAnyway) {
  TestApp();
  TTestDir dir;
  TProgramFolder program(dir);  // an empty palettes folder
  TFakeHost host;
  host.IniName = dir.Path("Brixel.ini");
  TWorkBitmap image;
  Ramps(image);
  TWorkBitmap copy;
  copy.Assign(image);
  bool shown;
  EXPECT_FALSE(Change(image, 8, [](TfrmPixelFormat& d) {
    // Nothing is stored yet: Custom and Nearest color, but no palette file
    // of 256 entries is listed, so OK waits.
    EXPECT_EQ(d.rgColorReduction->ItemIndex(), 1);
    EXPECT_EQ(d.rgDitherMode->ItemIndex(), 0);
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.rgColorReduction->SetItemIndex(0);
    EXPECT_TRUE(d.btnOK->isEnabled());
    d.rgDitherMode->SetItemIndex(3);
    d.btnCancel->click();
  }, shown));
  EXPECT_TRUE(shown);
  EXPECT_EQ(image.GetBitsPerPixel(), 24);
  EXPECT_EQ(Colors(*image.Image), Colors(*copy.Image));
  EXPECT_EQ(Slurp(host.IniName), "[Pixel format]\nFormVersion=0\nrgColorReduction_ItemIndex=0\nrgDitherMode_ItemIndex=3\n");

  // The next use starts from them.
  EXPECT_TRUE(Change(image, 8, [](TfrmPixelFormat& d) {
    EXPECT_EQ(d.rgColorReduction->ItemIndex(), 0);
    EXPECT_EQ(d.rgDitherMode->ItemIndex(), 3);
    d.btnOK->click();
  }, shown));
  EXPECT_EQ(image.GetBitsPerPixel(), 8);
}

TEST(ChangePixelFormat, CustomWithoutStoredPalettesIsRefused) {
  TestApp();
  TTestDir dir;
  TProgramFolder program(dir);
  TFakeHost host;
  TScriptedMessages messages;
  Services::Install(&messages);
  for (bool warnings : {false, true}) {
    SCOPED_TRACE(warnings);
    host.Warnings = warnings;
    messages.Calls.clear();
    TfrmPixelFormat d;
    d.ListPalettes(16);
    d.rgColorReduction->SetItemIndex(0);
    d.rgColorReduction->Button(1)->click();
    EXPECT_EQ(d.rgColorReduction->ItemIndex(), 0);
    EXPECT_TRUE(d.btnOK->isEnabled());
    ASSERT_EQ(messages.Calls.size(), warnings ? 1u : 0u);
    if (warnings) EXPECT_EQ(messages.Calls[0].Text, "There is no palettes with required pixel format.");
  }
  Services::Install(static_cast<TMessageService*>(nullptr));
}

TEST(ChangeGroupPixelFormat, OneChoiceRemapsEveryFrameToTheGroupsNewPalette) {
  TestApp();
  TFakeHost host;
  TImageListGroup group;
  group.SetBitsPerPixel(24);
  group.SetWidth(24);
  group.SetHeight(16);
  for (int f = 0; f < 2; ++f) {
    auto* frame = static_cast<TUniformFrame*>(group.AddFrame());
    for (int y = 0; y < 16; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(frame->Image->ScanLine(y));
      for (int x = 0; x < 24; ++x) row[x] = SwapRedBlue(RGB(uint8_t(x * 10 + f * 7), uint8_t(y * 16), uint8_t(f * 120)));
    }
  }
  int dialogs = 0;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TfrmPixelFormat*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ++dialogs;
    d->rgColorReduction->SetItemIndex(0);
    d->btnOK->click();
  });
  EXPECT_TRUE(ChangeGroupPixelFormat(group, 4));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(group.BitsPerPixel, 4);
  ASSERT_EQ(group.Palette->Count, 16);
  std::set<TColor> palette;
  for (int i = 0; i < 16; ++i) palette.insert(EntryColor(group.Palette->Entries[i]));
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(group.GetFrame(f)->GetBitsPerPixel(), 4);
    for (TColor c : Colors(*group.GetFrame(f)->Image)) EXPECT_TRUE(palette.count(c)) << std::hex << c;
  }
}
