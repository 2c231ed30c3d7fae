#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "platform/system/Services.h"

using namespace plat;

TEST(Services, HeadlessMessagesAnswerFromTheirScript) {
  TScriptedMessages script;
  Services::Install(&script);
  script.Answers = {mrYes};
  EXPECT_EQ(MessageDlg("Overwrite?", mkWarning, mbYesNoCancel), mrYes);
  EXPECT_EQ(MessageDlg("Broken", mkError, mbOK), mrCancel);  // an empty script cancels
  MessageDlg("", mkInformation, mbOK);
  MessageDlg("", mkConfirmation, mbYesNo);
  ASSERT_EQ(script.Calls.size(), 4u);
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
struct FixedDisplay : TDisplayService {
  TColor SystemColor(int index) const override { return index == COLOR_WINDOW ? 0xAB123456 : 0; }
  int ScreenBitsPerPixel() const override { return 16; }
};
}  // namespace

TEST(Services, ColorToRGBResolvesSystemColoursThroughTheDisplay) {
  EXPECT_EQ(Services::Display().ScreenBitsPerPixel(), 32);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clBtnFace), clSilver);
  EXPECT_EQ(ColorToRGB(clHighlight), clNavy);
  EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(ColorToRGB(clNone), 0xFFFFFFu);  // not a system code: masked
  FixedDisplay fixed;
  Services::Install(&fixed);
  EXPECT_EQ(ColorToRGB(clWindow), 0x123456u);
  Services::Install(static_cast<TDisplayService*>(nullptr));
}
