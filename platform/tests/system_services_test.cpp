/*
 * Tests the replaceable services behind plat::Services: a scripted message service, the display
 * service that ColorToRGB consults for system colours, and the in-memory clipboard. Install swaps
 * in a test object, and installing nullptr puts a default back. Each test that installs one
 * restores the default before it ends.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Display.h"
#include "platform/system/Services.h"

using namespace plat;

TEST(Services, HeadlessMessagesAnswerFromTheirScript) {
  TScriptedMessages script;
  Services::Install(&script);
  // Answers are given out in order, one per MessageDlg call.
  script.Answers = {mrYes};
  EXPECT_EQ(MessageDlg("Overwrite?", mkWarning, mbYesNoCancel), mrYes);
  EXPECT_EQ(MessageDlg("Broken", mkError, mbOK), mrCancel);  // an empty script cancels
  MessageDlg("", mkInformation, mbOK);
  MessageDlg("", mkConfirmation, mbYesNo);
  // Every call is recorded, including those with empty text.
  ASSERT_EQ(script.Calls.size(), 4u);
  // The caption comes from the dialog kind, as "Warning", "Error", "Information" and "Confirm"
  // below.
  EXPECT_EQ(script.Calls[0].Caption, "Warning");
  EXPECT_EQ(script.Calls[0].Text, "Overwrite?");
  EXPECT_EQ(script.Calls[0].Buttons, mbYesNoCancel);
  EXPECT_EQ(script.Calls[1].Caption, "Error");
  EXPECT_EQ(script.Calls[2].Caption, "Information");
  EXPECT_EQ(script.Calls[3].Caption, "Confirm");
  Services::Install(static_cast<TMessageService*>(nullptr));
  EXPECT_NE(&Services::Messages(), &script);
}

namespace {
// Only COLOR_WINDOW gets a value, and its top byte is set so the test can check that it is
// dropped.
struct FixedDisplay : TDisplayService {
  TColor SystemColor(int index) const override { return index == COLOR_WINDOW ? 0xAB123456 : 0; }
  int ScreenBitsPerPixel() const override { return 16; }
};
}  // namespace

TEST(Services, ColorToRGBResolvesSystemColoursThroughTheDisplay) {
  // The default display reports 32 bits per pixel and fixed system colours.
  EXPECT_EQ(Services::Display().ScreenBitsPerPixel(), 32);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clBtnFace), clSilver);
  EXPECT_EQ(ColorToRGB(clHighlight), clNavy);
  EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(ColorToRGB(clNone), 0xFFFFFFu);  // not a system code: masked
  FixedDisplay fixed;
  Services::Install(&fixed);
  // The top byte of 0xAB123456 is removed, leaving 0x123456.
  EXPECT_EQ(ColorToRGB(clWindow), 0x123456u);
  Services::Install(static_cast<TDisplayService*>(nullptr));
}

TEST(Services, MemoryClipboardKeepsOpaqueColoursOnly) {
  TMemoryClipboard clip;
  EXPECT_FALSE(clip.HasBitmap());
  EXPECT_EQ(clip.GetBitmap(), nullptr);

  TBitmap b(2, 1, pf32bit);
  b.Row32(0)[0] = 0xAB000000u | SwapRB(RGB(247, 7, 247));  // a stray top byte is not colour
  b.SetPixelColor(1, 0, RGB(1, 2, 3));
  b.SetTransparent(true);
  clip.SetData("GIF Image", {1, 2});
  // Setting a bitmap removes the "GIF Image" data stored just before it.
  clip.SetBitmap(b);
  EXPECT_FALSE(clip.GetData("GIF Image"));  // a bitmap replaces what was there
  b.SetPixelColor(1, 0, clWhite);           // the clipboard holds its own copy

  std::unique_ptr<TBitmap> back = clip.GetBitmap();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->PixelFormat(), pf32bit);
  // The stray top byte is cleared, transparency is dropped and no palette is kept.
  EXPECT_EQ(back->Row32(0)[0], SwapRB(RGB(247, 7, 247)));
  EXPECT_EQ(back->PixelColor(1, 0), RGB(1, 2, 3));
  EXPECT_FALSE(back->Transparent());
  EXPECT_EQ(back->Palette(), nullptr);

  TBitmap indexed(2, 1, pf1bit);  // indexed pixels arrive as their colours
  indexed.SetPixelColor(0, 0, clBlack);
  clip.SetBitmap(indexed);
  back = clip.GetBitmap();
  EXPECT_EQ(back->PixelColor(0, 0), clBlack);
  // The pixel left unset in the 1-bit bitmap comes back as white.
  EXPECT_EQ(back->PixelColor(1, 0), clWhite);
  EXPECT_EQ(back->Palette(), nullptr);

  clip.SetData("GIF Image", {7});
  EXPECT_EQ(clip.GetData("GIF Image"), std::vector<uint8_t>{7});
  // Storing data after a bitmap keeps the bitmap.
  EXPECT_TRUE(clip.HasBitmap());
  // Clear removes both the bitmap and the data.
  clip.Clear();
  EXPECT_FALSE(clip.HasBitmap());
  EXPECT_FALSE(clip.GetData("GIF Image"));
}
