/*
 * Checks TIntegerEdit: how Value reads and rewrites the text, counting OnChange notices, and how
 * typing is filtered through OnKeyPress.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "controls/IntegerEdit.h"
#include "controls/tests/ControlsTestApp.h"

TEST(IntegerEdit, ValueReadsAndRewritesTheText) {
  ControlsApp();
  TIntegerEdit e;
  EXPECT_EQ(e.text(), "0");
  int changes = 0;
  e.OnChange = [&](TIntegerEdit&) { ++changes; };
  struct Case {
    const char* text;
    int value;
    const char* shown;
  } cases[] = {{" 1 2 ", 12, "12"},     {"", 0, "0"},          {"007", 7, "7"},
               {"4294967296", 0, "0"},  {"2147483648", 0, "0"}, {"-2147483648", -2147483648, "-2147483648"},
               {"12a", 0, "0"},         {"1\t2", 0, "0"},      {"$1F", 31, "31"}};
  for (const auto& c : cases) {
    e.setText(c.text);
    EXPECT_EQ(e.Value(), c.value) << c.text;
    EXPECT_EQ(e.text(), c.shown) << c.text;
  }
  changes = 0;
  e.setText("5");
  EXPECT_EQ(e.Value(), 5);
  EXPECT_EQ(changes, 1);  // reading a clean number rewrites nothing
  e.SetValue(-3);
  EXPECT_EQ(e.text(), "-3");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(StripSpaces(" a b  c "), "abc");
}

TEST(IntegerEdit, TypingTakesOnlyDigitsAndControlKeys) {
  ControlsApp();
  TIntegerEdit e;
  e.clear();
  std::u16string seen;
  e.OnKeyPress = [&](TIntegerEdit&, char16_t& key) { seen += key ? key : u'_'; };
  // The minus sign and the space are refused like the letter.
  QTest::keyClicks(&e, "1a-2 3");
  EXPECT_EQ(e.text(), "123");
  EXPECT_EQ(seen, u"1__2_3");  // refused keys arrive as the null character
  QTest::keyClick(&e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), "12");
  QTest::keyClick(&e, Qt::Key_Home);
  QTest::keyClick(&e, Qt::Key_Delete);
  EXPECT_EQ(e.text(), "2");
  e.OnKeyPress = [](TIntegerEdit&, char16_t& key) {
    if (key == '9') key = 0;  // a handler may drop a key too
  };
  // The 9 is dropped, and the 8 goes in at the start, where Home left the cursor.
  QTest::keyClicks(&e, "98");
  EXPECT_EQ(e.text(), "82");
}
