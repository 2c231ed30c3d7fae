/*
 * Checks the text pad form headless against a fake host whose buffer is a 160 x 90 grey picture.
 * The pad draws the memo's text into the buffer's floating layer and mask, and the tests read the
 * mask (black means selected) and the layer's pixels to check colour, font size, alignment, line
 * spacing, clipping and merging. The fixture points DialogHost at its own host before it creates
 * the pad, and destroys the pad before it clears DialogHost. Lift creates the empty floating layer
 * that drawing needs; without that layer, typing only changes the memo.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "dialogs/TextPadUnit.h"
#include "dialogs/tests/FakeHost.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

using namespace plat;

namespace {

bool Selected(const TSelectBitmap& b, int x, int y) { return b.Mask->PixelColor(x, y) == clBlack; }

struct Box {
  // Left and Top start at 1 << 30, and Right and Bottom at -1, so a search that finds nothing
  // leaves Top at 1 << 30, which EmptyLineAdvancesByABlanksHeight relies on.
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive; Right < 0: empty
};

// The selected pixels' bounds within rows [top, bottom).
Box SelectedBox(const TSelectBitmap& b, int top = 0, int bottom = 1 << 30) {
  Box box;
  // Rows are clamped to the image; the default bottom of 1 << 30 means through the last row.
  for (int y = std::max(top, 0); y < std::min(bottom, b.Height); ++y)
    for (int x = 0; x < b.Width; ++x)
      if (Selected(b, x, y)) {
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y);
        box.Bottom = std::max(box.Bottom, y);
      }
  return box;
}

class TextPadTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    Host.HasBuffer = true;
    Host.Right = clWhite;
    Host.Buffer.SetWidth(160);
    Host.Buffer.SetHeight(90);
    FillRect(*Host.Buffer.Image, Rect(0, 0, 160, 90), clGray);
    // The pad takes its text colour from Left, so the text starts out red here.
    Host.Left = clRed;
    DialogHost = &Host;
    Pad = std::make_unique<TTextPadForm>();
    // A fixed family and size keep the pixel checks stable; a test that needs the pad's defaults
    // builds its own pad.
    Pad->cbFontSelect->setCurrentText("DejaVu Sans");
    Pad->cbFontSize->setCurrentText("12");
  }
  void TearDown() override {
    // The pad is destroyed while DialogHost still points at the fixture's host.
    Pad.reset();
    DialogHost = nullptr;
  }

  // What the text tool does when it goes down: an empty layer the image's size.
  void Lift() {
    Host.Buffer.ClearSelection();
    Host.Buffer.FloatSelection(false, clBlack);
  }
  // Mask of the given text in the pad's current settings.
  std::unique_ptr<TBitmap> MaskOf(const QString& text) {
    // Setting the text redraws at once, and the mask is copied so that later text does not change
    // the returned bitmap.
    Pad->TextPad->setPlainText(text);
    auto m = std::make_unique<TBitmap>();
    m->Assign(*Host.Buffer.Mask);
    return m;
  }
  // Width in pixels of s in the pad's current font.
  int Advance(const QString& s) { return QFontMetrics(Pad->TextFont()).horizontalAdvance(s); }

  TFakeHost Host;
  std::unique_ptr<TTextPadForm> Pad;
};

TEST_F(TextPadTest, StartsWithTheSansSerifFamilySizeEightAndLeftColour) {
  // A separate host and pad show the defaults without SetUp's settings; DialogHost is pointed back
  // at the fixture's host before TearDown.
  TFakeHost host;
  host.Left = clBlue;
  DialogHost = &host;
  TTextPadForm pad;
  EXPECT_EQ(pad.windowTitle(), "Text");
  ASSERT_GT(pad.cbFontSelect->count(), 0);
  QFont sans(QStringLiteral("Sans Serif"));
  sans.setStyleHint(QFont::SansSerif);
  // A family of the list as the system names it, not a foundry-marked first entry.
  EXPECT_EQ(pad.cbFontSelect->currentText(), QFontInfo(sans).family());
  EXPECT_FALSE(pad.cbFontSelect->currentText().contains('['));
  EXPECT_EQ(pad.cbFontSize->currentText(), "8");
  EXPECT_EQ(pad.cbFontSize->count(), 12);
  EXPECT_EQ(pad.TextColor, clBlue);
  EXPECT_TRUE(pad.ToolButton3->isChecked());
  // Alignment 0 is left, which goes with ToolButton3 being checked.
  EXPECT_EQ(pad.TextPad->Alignment(), 0);
  EXPECT_EQ(pad.ToolButton7->toolTip(), "New text");
  DialogHost = &Host;
}

TEST_F(TextPadTest, CloseButtonHidesThePadWhichLivesOn) {
  Pad->show();
  Pad->close();
  EXPECT_FALSE(Pad->isVisible());
  // Closing only hides the pad, so the object stays valid and can be shown again.
  EXPECT_FALSE(Pad->testAttribute(Qt::WA_DeleteOnClose));
  Pad->show();
  EXPECT_TRUE(Pad->isVisible());
  EXPECT_FALSE(Pad->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(TextPadTest, TypingWithoutLayerChangesTheMemoOnly) {
  for (bool hasBuffer : {true, false}) {
    Host.HasBuffer = hasBuffer;
    TBitmap image, mask;
    image.Assign(*Host.Buffer.Image);
    mask.Assign(*Host.Buffer.Mask);
    Pad->TextPad->clear();
    QTest::keyClicks(Pad->TextPad, "Hi");
    EXPECT_EQ(Pad->TextPad->toPlainText(), "Hi");
    EXPECT_FALSE(Host.Buffer.Floating);
    EXPECT_TRUE(BitmapsEqual(image, *Host.Buffer.Image));
    EXPECT_TRUE(BitmapsEqual(mask, *Host.Buffer.Mask));
    // With no floating layer, neither pixels nor refreshes change, whether or not the host has a
    // buffer.
    EXPECT_EQ(Host.Refreshes, 0);
  }
}

// Every floating pixel is the text colour exactly where the mask is selected;
// the image under the layer is not touched.
TEST_F(TextPadTest, LayerPixelsAreTextColourExactlyWhereSelected) {
  Lift();
  for (TColor c : {clRed, clWhite, RGB(1, 2, 3)}) {
    Pad->SetTextColor(c);
    Pad->TextPad->setPlainText("Hello, Wg!");
    int selected = 0;
    for (int y = 0; y < Host.Buffer.Height; ++y)
      for (int x = 0; x < Host.Buffer.Width; ++x) {
        const bool sel = Selected(Host.Buffer, x, y);
        selected += sel;
        // Unselected layer pixels are white, and the picture under the layer stays grey.
        ASSERT_EQ(Host.Buffer.Floating->PixelColor(x, y), sel ? c : clWhite) << x << "," << y;
        ASSERT_EQ(Host.Buffer.Image->PixelColor(x, y), clGray);
      }
    EXPECT_GT(selected, 20) << std::hex << c;
    // The text is drawn from the layer's own origin, one line high.
    const Box box = SelectedBox(Host.Buffer);
    EXPECT_LE(box.Left, 2);
    EXPECT_LT(box.Bottom, QFontMetrics(Pad->TextFont()).height());
  }
  EXPECT_GT(Host.Refreshes, 0);
}

TEST_F(TextPadTest, PointSizesBecomePixelsAtNinetySixDpi) {
  Lift();
  struct Case {
    const char* size;
    int pixels;
  } cases[] = {{"8", 11}, {"12", 16}, {"24", 32}, {"$10", 21}};
  for (const Case& c : cases) {
    Pad->cbFontSize->setCurrentText(c.size);
    EXPECT_EQ(Pad->TextFont().pixelSize(), c.pixels) << c.size;
  }
  // The drawn capital follows the size (cap heights are about 0.7 em).
  Pad->cbFontSize->setCurrentText("24");
  Pad->TextPad->setPlainText("H");
  const Box h = SelectedBox(Host.Buffer);
  const int capHeight = h.Bottom - h.Top + 1;
  // At 32 pixels the capital has to be between 19 and 27 pixels tall.
  EXPECT_GE(capHeight, 32 * 6 / 10);
  EXPECT_LE(capHeight, 32 * 85 / 100);
}

TEST_F(TextPadTest, SizeThatIsNoNumberFallsBackToSansEight) {
  Lift();
  Pad->btnBold->click();
  Pad->cbFontSize->setCurrentText("24");
  Pad->cbFontSize->setFocus();
  // Typing x after 24 makes "24x", which is no number, so the font falls back to 8 points, that is
  // 11 pixels, in the sans-serif family, and bold is kept.
  QTest::keyClicks(Pad->cbFontSize, "x");
  ASSERT_EQ(Pad->cbFontSize->currentText(), "24x");
  const QFont font = Pad->TextFont();
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_TRUE(font.bold());  // styles stay
  QFont sans(QStringLiteral("Sans Serif"));
  sans.setStyleHint(QFont::SansSerif);
  EXPECT_EQ(QFontInfo(font).family(), QFontInfo(sans).family());

  // Empty, zero, negative and oversized sizes all give the 11-pixel fallback.
  for (const char* bad : {"", "0", "-3", "99999"}) {
    Pad->cbFontSize->setCurrentText(bad);
    EXPECT_EQ(Pad->TextFont().pixelSize(), 11) << bad;
  }
  // The same pixels as the default sans-serif chosen at 8 points.
  Pad->cbFontSize->setCurrentText("24x");
  auto fallback = MaskOf("Abc");
  Pad->cbFontSelect->setCurrentText(QFontInfo(sans).family());
  Pad->cbFontSize->setCurrentText("8");
  // The fallback draws exactly the mask of the sans-serif family chosen at 8 points.
  EXPECT_TRUE(BitmapsEqual(*fallback, *MaskOf("Abc")));
}

TEST_F(TextPadTest, AlignmentShiftsNarrowerLines) {
  Lift();
  // An odd width difference shows how the centre offset rounds.
  const QString second = "WWWW";
  QString first;
  // Keeps the last candidate whose width differs from "WWWW" by an odd amount, so the centred case
  // shows the rounding: a difference of 23 expects a shift of 11.
  for (const char* s : {"il", "ill", "i.", "l", "li.", "iii"})
    if ((Advance(second) - Advance(s)) % 2 != 0) first = s;
  ASSERT_FALSE(first.isEmpty());
  const int h = QFontMetrics(Pad->TextFont()).height();
  // Leftmost selected column within line band number `line`, each band h pixels tall.
  auto leftmost = [&](int line) { return SelectedBox(Host.Buffer, line * h, (line + 1) * h).Left; };
  Pad->TextPad->setPlainText(first + "\n" + second);
  const int left0 = leftmost(0), left1 = leftmost(1);
  const int diff = Advance(second) - Advance(first);
  ASSERT_GT(diff, 10);
  struct Case {
    QToolButton* button;
    int alignment, shift;
  } cases[] = {{Pad->ToolButton5, 1, diff}, {Pad->ToolButton4, 2, diff / 2}, {Pad->ToolButton3, 0, 0}};
  for (const Case& c : cases) {
    c.button->click();
    EXPECT_EQ(Pad->TextPad->Alignment(), c.alignment);
    EXPECT_EQ(leftmost(0), left0 + c.shift) << c.alignment;
    EXPECT_EQ(leftmost(1), left1) << c.alignment;
  }
}

TEST_F(TextPadTest, EmptyLineAdvancesByABlanksHeight) {
  Lift();
  // Top of the first selected row at or below lineTop.
  auto lastTop = [&](const QString& text, int lineTop) {
    Pad->TextPad->setPlainText(text);
    return SelectedBox(Host.Buffer, lineTop).Top;
  };
  const int h = QFontMetrics(Pad->TextFont()).height();
  const int top = lastTop("H", 0);
  EXPECT_EQ(lastTop("H\nH", h), top + h);
  // An empty line still takes one full line height.
  EXPECT_EQ(lastTop("H\n\nH", 2 * h), top + 2 * h);
  // A line break at the end adds no line: nothing is drawn below.
  EXPECT_EQ(lastTop("H\n", h), 1 << 30);
}

TEST_F(TextPadTest, NewColourRedrawsSameColourDoesNot) {
  Lift();
  Pad->TextPad->setPlainText("Ab");
  const Box box = SelectedBox(Host.Buffer);
  ASSERT_GE(box.Right, 0);
  auto textPixel = [&] {
    for (int y = box.Top; y <= box.Bottom; ++y)
      for (int x = box.Left; x <= box.Right; ++x)
        if (Selected(Host.Buffer, x, y)) return Host.Buffer.Floating->PixelColor(x, y);
    // clNone when no pixel in the box is selected.
    return clNone;
  };
  EXPECT_EQ(textPixel(), clRed);
  const int refreshes = Host.Refreshes;
  // Setting the same colour requests no refresh; a new colour requests exactly one and recolours
  // the text.
  Pad->SetTextColor(clRed);
  EXPECT_EQ(Host.Refreshes, refreshes);
  Pad->SetTextColor(clBlue);
  EXPECT_EQ(Host.Refreshes, refreshes + 1);
  EXPECT_EQ(textPixel(), clBlue);
}

TEST_F(TextPadTest, NewTextMergesAndStartsEmptyLayerAtViewOrigin) {
  Lift();
  Pad->TextPad->setPlainText("Hi");
  TBitmap mask;
  mask.Assign(*Host.Buffer.Mask);
  // The current layer sits at (3, 2), and the new one should start at the host's origin (5, 7).
  Host.Buffer.FloatX = 3;
  Host.Buffer.FloatY = 2;
  Host.Origin = Point(5, 7);
  const int refreshes = Host.Refreshes;
  Pad->ToolButton7->click();

  for (int y = 0; y < Host.Buffer.Height; ++y)
    for (int x = 0; x < Host.Buffer.Width; ++x) {
      // The merged text sits at the old layer's offset, so picture pixel (x, y) came from mask
      // pixel (x - 3, y - 2).
      const bool wasText = mask.PixelColor(x - 3, y - 2) == clBlack;
      ASSERT_EQ(Host.Buffer.Image->PixelColor(x, y), wasText ? clRed : clGray) << x << "," << y;
      ASSERT_FALSE(Selected(Host.Buffer, x, y));
      ASSERT_EQ(Host.Buffer.Floating->PixelColor(x, y), clWhite);
    }
  EXPECT_EQ(Host.Buffer.FloatX, 5);
  EXPECT_EQ(Host.Buffer.FloatY, 7);
  EXPECT_TRUE(Pad->TextPad->toPlainText().isEmpty());
  EXPECT_GT(Host.Refreshes, refreshes);

  // Without a layer it only empties the memo.
  Host.Buffer.DiscardFloating();
  Pad->TextPad->setPlainText("x");
  Pad->ToolButton7->click();
  EXPECT_FALSE(Host.Buffer.Floating);
  EXPECT_TRUE(Pad->TextPad->toPlainText().isEmpty());
}

TEST_F(TextPadTest, TextPastTheEdgeIsCut) {
  // The buffer is shrunk before Lift so that the layer takes the small size.
  Host.Buffer.SetWidth(12);
  Host.Buffer.SetHeight(8);
  Lift();
  Pad->cbFontSize->setCurrentText("24");
  Pad->TextPad->setPlainText("WWWW\nWWWW");
  // At 24 points the text overflows 12 x 8, yet the layer and mask keep the picture's size, and
  // the part that fits is still drawn.
  EXPECT_EQ(Host.Buffer.Floating->Width(), 12);
  EXPECT_EQ(Host.Buffer.Mask->Height(), 8);
  EXPECT_GT(SelectedBox(Host.Buffer).Right, 0);
}

}  // namespace
