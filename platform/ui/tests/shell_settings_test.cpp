/*
 * Tests the recent-files list and the form storage against INI files. TMRUManager keeps a capped
 * list, most recent first and without case-insensitive duplicates, writes it to a section, and
 * mirrors it at the end of a menu. TFormStorage writes a window's placement and its registered
 * properties, reading them through getter callbacks. Restore later hands them back through setter
 * callbacks. Placement keys are written both plain and with the primary screen's size appended,
 * which ScreenKey reproduces. Each test builds its files in a TTestDir and compares the bytes read
 * back with Slurp.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QScreen>

#include <fstream>

#include "platform/ui/FormStorage.h"
#include "platform/system/IniFile.h"
#include "platform/ui/RecentFiles.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/ShellTestDir.h"

using namespace plat;

namespace {

// Builds the screen-specific form of a key, as the storage writes it beside the plain one:
// "NormPos" on a 1920x1080 primary screen becomes "NormPos(1920x1080)".
std::string ScreenKey(const std::string& key) {
  QSize s = QGuiApplication::primaryScreen()->size();
  return key + "(" + std::to_string(s.width()) + "x" + std::to_string(s.height()) + ")";
}

}  // namespace

TEST(ShellRecentFiles, MostRecentFirstCappedAndWithoutCaseDuplicates) {
  TMRUManager mru(3);
  mru.Add("/a/one.bmp");
  mru.Add("/a/two.bmp");
  mru.Add("/a/ONE.BMP");  // moves to the top, in its new spelling
  mru.Add("/a/three.bmp");
  mru.Add("/a/four.bmp");  // the oldest falls out
  // Trace: [two, one] becomes [ONE.BMP, two] on the case-insensitive duplicate, then [three,
  // ONE.BMP, two], then [four, three, ONE.BMP], where two drops out at the cap of 3.
  ASSERT_EQ(mru.Count(), 3);
  EXPECT_EQ(mru.Item(0), "/a/four.bmp");
  EXPECT_EQ(mru.Item(1), "/a/three.bmp");
  EXPECT_EQ(mru.Item(2), "/a/ONE.BMP");
  // Removing index 1 closes the gap, so ONE.BMP moves up to index 1 and index 2 is past the end.
  mru.Remove(1);
  EXPECT_EQ(mru.Item(1), "/a/ONE.BMP");
  EXPECT_THROW(mru.Item(2), EListError);
}

TEST(ShellRecentFiles, SectionIsErasedAndRewrittenAndReadBackInOrder) {
  TTestDir dir;
  TIniFile ini(dir.Path("Brixel.ini"));
  // Stale keys, one of them beyond the new item count, must vanish, while the other section must
  // survive untouched.
  ini.WriteString("MRU files", "Item_0", "/old/stale.bmp");
  ini.WriteString("MRU files", "Item_7", "/old/gone.bmp");
  ini.WriteString("Navigator", "ShowHint", "1");
  TMRUManager mru;
  mru.Add("/x/b.gif");
  mru.Add("/x/a.bmp", 5);
  mru.SaveToIni(ini, "MRU files");
  // The section is rewritten at the end of the file. User_n is written only for a nonzero tag, so
  // b.gif has no User_1. a.bmp is first because it was added last.
  EXPECT_EQ(Slurp(ini.FileName()),
            "[Navigator]\nShowHint=1\n\n[MRU files]\nItem_0=/x/a.bmp\nUser_0=5\nItem_1=/x/b.gif\n");

  TMRUManager back;
  back.Add("/will/be/replaced.bmp");
  // The section name is given in another case, and loading replaces the entry already in the list
  // rather than appending to it; a missing User_n reads back as tag 0.
  back.LoadFromIni(ini, "mru files");
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Item(0), "/x/a.bmp");
  EXPECT_EQ(back.Tag(0), 5);
  EXPECT_EQ(back.Item(1), "/x/b.gif");
  EXPECT_EQ(back.Tag(1), 0);
}

TEST(ShellRecentFiles, MenuTailFollowsTheListAndReportsClicks) {
  TestApp();
  QMenu menu;
  menu.addAction("Cleanup &MRU list");
  menu.addSeparator();
  TMRUManager mru;
  // Attaching the menu keeps its own two actions; recent entries are appended after them.
  mru.SetRecentMenu(&menu);
  EXPECT_EQ(menu.actions().size(), 2);
  // Twelve files with f11 first, then one more: thirteen entries, which the default capacity must
  // hold.
  for (int i = 11; i >= 0; --i) mru.Add("/p/f" + std::to_string(i) + ".bmp");
  mru.Add("/p/R&D.bmp");
  auto items = menu.actions();
  ASSERT_EQ(items.size(), 2 + 13);
  EXPECT_EQ(items[0]->text(), "Cleanup &MRU list");
  // Only the first ten captions get an accelerator (&0 to &9), so index 10 is written plainly; an
  // ampersand in a path is doubled so it shows as text.
  EXPECT_EQ(items[2]->text(), "&0 /p/R&&D.bmp");
  EXPECT_EQ(items[3]->text(), "&1 /p/f0.bmp");
  EXPECT_EQ(items[11]->text(), "&9 /p/f8.bmp");
  EXPECT_EQ(items[12]->text(), "10 /p/f9.bmp");

  std::string clicked, caption;
  mru.OnClick = [&](const std::string& name, const std::string& cap, int) {
    clicked = name;
    caption = cap;
    mru.Add(name);  // the usual reaction: the entry moves to the top
  };
  // items[4] is list entry 2; the handler re-adds it, so the menu is rebuilt with f1 at the top.
  items[4]->trigger();
  EXPECT_EQ(clicked, "/p/f1.bmp");
  EXPECT_EQ(caption, "&2 /p/f1.bmp");
  EXPECT_EQ(menu.actions()[2]->text(), "&0 /p/f1.bmp");
  // Clear removes only the recent tail, not the menu's own actions.
  mru.Clear();
  EXPECT_EQ(menu.actions().size(), 2);
}

TEST(ShellFormStorage, SavesPlacementAndPropertiesInStorageForm) {
  TestApp();
  TTestDir dir;
  QMainWindow form;
  // NormPos stores left, top, right, bottom with right and bottom exclusive: 30 + 632 = 662 and 40
  // + 434 = 474.
  form.setGeometry(30, 40, 632, 434);
  bool fillOnly = false, outFill = true;
  std::string folder = "/home/u/pics/";
  int colour = 8421376;
  TFormStorage fs(&form);
  fs.IniFileName = dir.Path("Brixel.ini");
  fs.IniSection = "Main form settings";
  fs.AddString("OpenDlg", "InitialDir", [&] { return folder; }, [&](const std::string& s) { folder = s; });
  fs.AddBoolean("ctFillOnlyBtn", "Down", [&] { return fillOnly; }, [&](bool b) { fillOnly = b; });
  fs.AddBoolean("ctOutFillBtn", "Down", [&] { return outFill; }, [&](bool b) { outFill = b; });
  fs.AddInteger("BackGroundCol", "Color", [&] { return colour; }, [&](int c) { colour = c; });
  fs.Save();
  QSize scr = QGuiApplication::primaryScreen()->size();
  std::string suffix = "(" + std::to_string(scr.width()) + "x" + std::to_string(scr.height()) + ")";
  // Properties follow the placement keys in the order they were added, each as Component_Property,
  // with booleans written as False/True and integers in decimal.
  EXPECT_EQ(Slurp(fs.IniFileName),
            "[Main form settings]\nFormVersion=0\nFlags=0\nShowCmd=1\nPixelsPerInch=96\n"
            "MinMaxPos=-1,-1,-1,-1\nMinMaxPos" + suffix + "=-1,-1,-1,-1\n"
            "NormPos=30,40,662,474\nNormPos" + suffix + "=30,40,662,474\n"
            "OpenDlg_InitialDir=/home/u/pics/\nctFillOnlyBtn_Down=False\nctOutFillBtn_Down=True\n"
            "BackGroundCol_Color=8421376\n");

  TFormStorage props;  // properties only: no placement keys
  props.IniFileName = dir.Path("other.ini");
  props.IniSection = "Pixel format";
  // With no form and Options 0, only FormVersion comes before the properties.
  props.Options = 0;
  props.AddInteger("rgDitherMode", "ItemIndex", [] { return 2; }, [](int) {});
  props.Save();
  EXPECT_EQ(Slurp(props.IniFileName), "[Pixel format]\nFormVersion=0\nrgDitherMode_ItemIndex=2\n");
}

TEST(ShellFormStorage, RestorePrefersTheScreenKeyAndKeepsWhatDoesNotParse) {
  TestApp();
  TTestDir dir;
  TIniFile ini(dir.Path("Brixel.ini"));
  const std::string sec = "Main form settings";
  ini.WriteString(sec, "NormPos", "1,2,3,4");
  // The screen-specific key must win over the plain one; 10,20,330,260 gives width 320 and height
  // 240.
  ini.WriteString(sec, ScreenKey("NormPos"), "10,20,330,260");
  ini.WriteString(sec, "a_Down", "true");  // Booleans in any case
  ini.WriteString(sec, "b_Down", "yes");   // not a Boolean: left as it is
  // x1 does not parse, so the setter is not called and c keeps 7; -4 parses as a negative value.
  ini.WriteString(sec, "c_ItemIndex", "x1");
  ini.WriteString(sec, "d_ItemIndex", "-4");

  QMainWindow form;
  form.setGeometry(50, 60, 200, 100);
  bool a = false, b = false;
  int c = 7, d = 7;
  TFormStorage fs(&form);
  fs.IniFileName = ini.FileName();
  fs.IniSection = sec;
  fs.AddBoolean("a", "Down", [&] { return a; }, [&](bool v) { a = v; });
  fs.AddBoolean("b", "Down", [&] { return b; }, [&](bool v) { b = v; });
  fs.AddInteger("c", "ItemIndex", [&] { return c; }, [&](int v) { c = v; });
  fs.AddInteger("d", "ItemIndex", [&] { return d; }, [&](int v) { d = v; });
  fs.Restore();
  EXPECT_EQ(form.geometry(), QRect(10, 20, 320, 240));
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(d, -4);
}

TEST(ShellFormStorage, RestoreIgnoresBadPlacementsAndForeignVersions) {
  TestApp();
  TTestDir dir;
  TIniFile ini(dir.Path("Brixel.ini"));
  const std::string sec = "Movie player";
  // Each value must leave the geometry alone: right before left, three fields, five fields,
  // non-numbers, a span too wide for an int, and a rectangle at -5000,-5000.
  const char* bad[] = {"10,20,5,30", "1,2,3", "1,2,3,4,5", "a,b,c,d",
                       "-2147483648,0,2147483647,100", "-5000,-5000,-4000,-4000"};
  QMainWindow form;
  TFormStorage fs(&form);
  fs.IniFileName = ini.FileName();
  fs.IniSection = sec;
  for (const char* v : bad) {
    // The geometry is reset each round so that a value applied in one round cannot pass unnoticed
    // in the next.
    form.setGeometry(50, 60, 200, 100);
    ini.WriteString(sec, ScreenKey("NormPos"), v);
    fs.Restore();
    EXPECT_EQ(form.geometry(), QRect(50, 60, 200, 100)) << v;
  }
  // A FormVersion other than the 0 this storage writes makes Restore skip the properties, so
  // stretch stays false.
  ini.WriteString(sec, "FormVersion", "3");
  ini.WriteString(sec, "cbStretch_Checked", "True");
  bool stretch = false;
  fs.AddBoolean("cbStretch", "Checked", [&] { return stretch; }, [&](bool v) { stretch = v; });
  fs.Restore();
  EXPECT_FALSE(stretch);
}

TEST(ShellFormStorage, ARestoredWindowFitsTheScreenItLandsOn) {
  TestApp();
  TTestDir dir;
  TIniFile ini(dir.Path("Brixel.ini"));
  const QRect s = QGuiApplication::primaryScreen()->availableGeometry();
  const std::string sec = "Main form settings";
  // Case one: a rectangle larger than the available area shrinks to it. Case two: a 300-wide one
  // starting 99 pixels left of the area's right edge moves left until its last column is
  // s.right(), so right() 1919 gives x 1620 with the size kept. Case three fits and is kept as
  // stored.
  const struct {
    std::string NormPos;
    QRect Expected;
  } cases[] = {
      {"0,0,32767,32767", s},
      {std::to_string(s.right() - 99) + ",10," + std::to_string(s.right() + 201) + ",110",
       QRect(s.right() + 1 - 300, 10, 300, 100)},
      {"10,20,330,260", QRect(10, 20, 320, 240)},
  };
  QMainWindow form;
  TFormStorage fs(&form);
  fs.IniFileName = ini.FileName();
  fs.IniSection = sec;
  for (const auto& c : cases) {
    ini.WriteString(sec, ScreenKey("NormPos"), c.NormPos);
    fs.Restore();
    EXPECT_EQ(form.geometry(), c.Expected) << c.NormPos;
  }
}
