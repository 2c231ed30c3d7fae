// What a user meets on the desktop: glyphs, the wheel,
// the status fields after a zoom, the title, the open dialog's folder and
// captions that fit, the text pad's place.
#include <QApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "MainFixture.h"
#include "dialogs/TextPadUnit.h"
#include "platform/system/Files.h"

namespace {

// This fixture checks what the user sees. Scrolled gives a current image larger than its panel, so
// both scroll bars show.
class DesktopTest : public MainFixture {
protected:
  // A w x h image, current, at 400% in a panel smaller than it.
  TMainForm& Scrolled(int w = 300, int h = 200) {
    TMainForm& f = MakeForm();
    // The zoom index is set before the image exists, and ApplyZoom runs only after the panel is
    // shrunk to 200x150. At 400% a 300x200 image is 1200x800, so both bars get a range.
    ZoomCombo(f)->setCurrentIndex(2);
    Navigator(f)->NewImage("Noname1.bmp", w, h, 24, false, nullptr);
    f.show();
    ZoomPanel(f)->resize(200, 150);
    f.ApplyZoom();
    return f;
  }

  // Builds a wheel event at (5,5) inside the target with only an angle delta. sendEvent delivers
  // it synchronously, so the bars have moved once the call returns.
  static void Wheel(QWidget* target, QPoint delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(5, 5), QPointF(target->mapToGlobal(QPoint(5, 5))), QPoint(), delta, Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  }
};

TEST_F(DesktopTest, ToolsAndCommandsShowGlyphsWithADisabledLook) {
  TMainForm& f = MakeForm();
  // Every tool button must carry a 16-pixel glyph; a caption is allowed only where an action is
  // attached to the button.
  for (const char* name : {"SelectBtn", "WandBtn", "PencilBtn", "FillBtn", "LineBtn", "RectBtn", "EllipseBtn",
                           "CenterRectBtn", "CenterEllipseBtn", "TextBtn", "SetTransparentBtn", "SwapColBtn",
                           "ChangePalBtn"}) {
    TAdvSpeedButton* b = Child<TAdvSpeedButton>(f, name);
    EXPECT_EQ(b->Glyph().Width(), 16) << name;
    // No letters on the tools.
    EXPECT_TRUE(b->Caption().isEmpty() || b->Action()) << name;
  }
  for (const char* name : {"UndoAct", "RedoAct", "CutAct", "CopyAct", "PasteAct", "ToggleGridAct", "ToggleSelectAct",
                           "ToggleSmoothAct", "ZoomInAct", "ZoomOutAct", "GoParentAct", "Rotate90ccwAct",
                           "Rotate90Act", "Rotate180Act", "HMirrorAct", "VMirrorAct", "GetTranspColAct",
                           "GetInvColorAct", "AddFrameAct", "InsertFrameAct", "DelFrameAct", "MovieAct"}) {
    const QIcon icon = Child<plat::TAction>(f, name)->icon();
    // Each action's icon is rendered at 16x16 in normal and in disabled mode; the bottom-left
    // pixel is taken as background.
    const QImage normal = icon.pixmap(16, 16).toImage(), disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(16, 16)) << name;
    // The glyph's background is keyed out, and the disabled one is another picture.
    EXPECT_EQ(qAlpha(normal.pixel(0, 15)), 0) << name;
    EXPECT_NE(normal, disabled) << name;
  }
}

TEST_F(DesktopTest, WheelScrollsTheViewAndShiftWheelSideways) {
  TMainForm& f = Scrolled();
  ASSERT_FALSE(VScr(f)->isHidden());
  ASSERT_FALSE(HScr(f)->isHidden());
  // The expected positions are counted in the system's wheel-scroll lines, so the test holds
  // whatever that setting is.
  const int lines = QApplication::wheelScrollLines();
  struct TCase {
    QPoint Delta;
    Qt::KeyboardModifiers Mods;
    int H, V;
  } cases[] = {{{0, -120}, Qt::NoModifier, 0, lines},
               {{0, -240}, Qt::NoModifier, 0, 3 * lines},
               {{0, 120}, Qt::NoModifier, 0, 2 * lines},
               {{0, -120}, Qt::ShiftModifier, lines, 2 * lines},
               {{-120, 0}, Qt::NoModifier, 2 * lines, 2 * lines}};
  // The cases run in order on one window, and the positions add up. One notch down scrolls one
  // step of lines, and -240 adds two more, giving 3. A notch up takes one back, giving 2. Shift
  // turns a vertical notch sideways, and a horizontal -120 moves sideways one more step.
  for (const TCase& c : cases) {
    // Over the canvas the wheel reaches the panel behind it.
    Wheel(ZoomBox(f), c.Delta, c.Mods);
    EXPECT_EQ(HScr(f)->value(), c.H) << c.Delta.x() << "," << c.Delta.y();
    EXPECT_EQ(VScr(f)->value(), c.V) << c.Delta.x() << "," << c.Delta.y();
  }
}

TEST_F(DesktopTest, ZoomingClearsThePositionAndColourFields) {
  TMainForm& f = Scrolled(16, 16);
  // Sample text goes in both fields so that their emptying can be seen.
  StatPanel(f, 0)->setText("RGB:   5,128,255 <#0580FF>");
  StatPanel(f, 1)->setText("X: 3      Y: 4");
  Trigger(ZoomInAct(f));
  // Zoom in moves the combo one entry, from index 2 to 3.
  EXPECT_EQ(ZoomCombo(f)->currentIndex(), 3);
  EXPECT_EQ(StatPanel(f, 0)->text(), "");
  EXPECT_EQ(StatPanel(f, 1)->text(), "");
}

TEST_F(DesktopTest, TitleIsTheFullPathFromTheCommandLineAsFromTheDialog) {
  const std::string path = WriteBmp("a.bmp");
  // The working directory is Dir only while the form is built, so the relative argument resolves
  // there; afterwards it is restored.
  const std::string cwd = plat::GetCurrentDir();
  ASSERT_TRUE(plat::SetCurrentDir(Dir));
  // The argument list is set before MakeForm, so the form sees the relative path as it starts.
  TMainForm::Arguments() = {"./a.bmp"};
  TMainForm& f = MakeForm();
  f.show();
  plat::SetCurrentDir(cwd);
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + path);
  // The recent-files list records the resolved full path, not the one given.
  EXPECT_EQ(f.MRUFiles.Item(0), path);

  // After a close, the same file opened through the dialog must give the same title.
  CloseAct(f)->trigger();
  OpenThroughDialog({path});
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + path);
}

TEST_F(DesktopTest, OpenDialogStartsInTheCurrentDocumentsFolder) {
  TMainForm& f = MakeForm();
  std::filesystem::create_directory(Dir + "sub");
  OpenThroughDialog({WriteBmp("sub/a.bmp")});
  ASSERT_NE(f.CurrentImage, nullptr);
  // An empty answer for the second dialog; only the folder it was shown with is checked.
  Dialogs.Answers.push_back({});
  Trigger(OpenAct(f));
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  // The initial folder is the current document's directory, with a trailing slash.
  EXPECT_EQ(Dialogs.Shown[1].InitialDir, Dir + "sub/");
}

}  // namespace

TEST_F(DesktopTest, StyleAndSelectionBarsShowTheirCaptionsWhole) {
  TMainForm& f = MakeForm();
  Navigator(f)->NewImage("Noname1.bmp", 32, 32, 4, false, nullptr);
  f.show();
  // The rectangle tool and the select tool are taken in turn, and the option bar each one brings
  // must be visible.
  for (auto [tool, bar] : {std::pair{RectBtn(f), ClosedStyleBar(f)}, std::pair{SelectBtn(f), SelModeBar(f)}}) {
    tool->SetDown(true);
    ASSERT_TRUE(bar->isVisible());
    // Posted layout events are flushed so the button sizes are final before they are measured.
    QCoreApplication::sendPostedEvents();
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
      if (b->text().isEmpty()) continue;  // the bar's own extension button
      SCOPED_TRACE(b->text().toStdString());
      EXPECT_GE(b->width(), b->sizeHint().width());
      // Each button's rectangle is mapped into Panel1 to check that it lies wholly inside it.
      const QRect inPanel(b->mapTo(Panel1(f), QPoint(0, 0)), b->size());
      EXPECT_TRUE(Panel1(f)->rect().contains(inPanel));
      EXPECT_TRUE(b->isVisible());
    }
  }
}

TEST_F(DesktopTest, TextPadOpensBesideTheWindowOrBesideTheCanvasWithTheFocus) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (const char* where : {"left", "right", "whole screen"}) {
    SCOPED_TRACE(where);
    Form.reset();  // the old window's view goes before the new one's comes
    TMainForm& f = MakeForm();
    TTextPadForm pad;
    // A local pad is installed through TextPadForm; it is cleared at the end of each pass, because
    // the pad ends with the loop body.
    TextPadForm = &pad;
    Navigator(f)->NewImage("Noname1.bmp", 32, 32, 4, false, nullptr);
    const bool whole = std::string(where) == "whole screen";
    if (whole) f.setGeometry(screen);
    f.show();
    // For left, the frame's left edge sits on the screen's left edge; for right, its right edge
    // sits on the screen's right edge, leaving free room on the other side.
    if (!whole) f.move(where[0] == 'l' ? screen.left() : screen.right() + 1 - f.frameGeometry().width(), screen.top());
    // Zoom index 1 and ApplyZoom size the canvas before the text tool is chosen.
    ZoomCombo(f)->setCurrentIndex(1);
    f.ApplyZoom();
    QCoreApplication::sendPostedEvents();
    TextBtn(f)->SetDown(true);
    ASSERT_TRUE(pad.isVisible());
    const QRect placed = pad.frameGeometry();
    // Off the window where the screen has room; never over the canvas or the tools.
    EXPECT_EQ(placed.intersects(f.frameGeometry()), whole);
    for (QWidget* w : {static_cast<QWidget*>(ZoomBox(f)), Panel1(f)})
      EXPECT_FALSE(placed.intersects(onScreen(w))) << w->objectName().toStdString();
    // Without room beside the window, near the canvas, not at the screen's edge.
    if (whole) EXPECT_TRUE(onScreen(Child<QWidget>(f, "ZoomPanel")).contains(placed));
    // Pending events are processed so that the focus change reaches the pad's edit field.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), pad.TextPad);
    // Moved by the user, it opens there again.
    pad.move(pad.pos() + QPoint(7, 5));
    const QPoint moved = pad.pos();
    // Leaving the text tool and choosing it again must reopen the pad at the moved position.
    SelectBtn(f)->SetDown(true);
    TextBtn(f)->SetDown(true);
    EXPECT_EQ(pad.pos(), moved);
    // The select tool is chosen again before the pass ends and the pad goes away.
    SelectBtn(f)->SetDown(true);
    TextPadForm = nullptr;
  }
}
