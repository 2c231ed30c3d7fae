// The windows at the user's default font: captions whole, nothing covering
// anything else, inside the screen.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QPushButton>
#include <QToolButton>

#include "dialogs/AboutUnit.h"
#include "dialogs/NewImageDialog.h"
#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/PixelFormatUnit.h"
#include "dialogs/tests/PaletteFixture.h"
#include "platform/ui/SecretPanel.h"
#include "testsupport/LayoutChecks.h"

namespace {

using Layout = PaletteFolderTest;

TEST_F(Layout, ColorReductionShowsEveryDitherChoiceWhole) {
  TfrmPixelFormat form;
  // ListPalettes(16) fills the stored palettes for 16 colours before the shown form is checked.
  form.ListPalettes(16);
  form.show();
  ExpectLaidOut(form);
}

// Hiding the stored palettes for "Optimal" leaves OK and Cancel where the
// user last saw them: a click at OK's place never cancels.
TEST_F(Layout, ColorReductionKeepsItsButtonsWhereTheyWere) {
  TfrmPixelFormat form;
  form.ListPalettes(16);
  form.show();
  // Pending layout runs before any geometry is read. Positions are mapped into the form's
  // coordinates, so a move of any parent in between also counts.
  QApplication::processEvents();
  auto where = [&] {
    return std::make_pair(QRect(form.btnOK->mapTo(&form, QPoint()), form.btnOK->size()),
                          QRect(form.btnCancel->mapTo(&form, QPoint()), form.btnCancel->size()));
  };
  // Item 1 shows the stored-palette choice and item 0 hides it. The places of OK and Cancel and
  // the form's size, taken while the choice is shown, must not change once it is hidden.
  form.rgColorReduction->SetItemIndex(1);
  QApplication::processEvents();
  ASSERT_TRUE(form.PalChoice->isVisible());
  const auto custom = where();
  const QSize size = form.size();
  form.rgColorReduction->SetItemIndex(0);
  QApplication::processEvents();
  ASSERT_FALSE(form.PalChoice->isVisible());
  EXPECT_EQ(where(), custom);
  EXPECT_EQ(form.size(), size);
}

TEST_F(Layout, PaletteEditorKeepsTheStoredPalettesBesideTheMixer) {
  TfrmPaletteEditor editor;
  editor.show();
  // A cell of each grid chosen: the widest values shown.
  editor.ColorGrid->SetCol(1);
  editor.ImportPaletteFrame->lbPalettes->SetItemIndex(0);
  // The RGB label gets its widest text before the check.
  editor.lblRGBL->setText("255, 255, 255");
  ExpectLaidOut(editor);
}

TEST_F(Layout, NewImageShowsEveryPaletteNameWhole) {
  TNewImageForm form;
  form.show();
  // Every colour mode of each kind is chosen in turn, so each palette name the form shows is
  // checked.
  for (QToolButton* kind : {form.tbBitmap, form.tbGIFImage, form.tbIcon}) {
    kind->click();
    for (int i = 0; i < form.cbColorMode->count(); ++i) {
      form.cbColorMode->setCurrentIndex(i);
      SCOPED_TRACE(form.cbColorMode->currentText().toStdString());
      ExpectLaidOut(form);
    }
  }
}

TEST_F(Layout, NewImageShowsTheCustomSizeFieldsWhole) {
  TNewImageForm form;
  form.show();
  form.rCustom->click();
  for (QWidget* field : {static_cast<QWidget*>(form.eXSize), static_cast<QWidget*>(form.eYSize)}) {
    SCOPED_TRACE(LayoutName(field));
    // Each size field must be at least as tall as its minimum size hint and lie inside the group
    // box's contents rectangle.
    EXPECT_GE(field->height(), field->minimumSizeHint().height());
    const QRect in(field->mapTo(form.gSize, QPoint(0, 0)), field->size());
    EXPECT_TRUE(form.gSize->contentsRect().contains(in));
  }
  ExpectLaidOut(form);
}

TEST_F(Layout, AboutShowsItsLinesWholeWhenOpened) {
  TAboutBox box;
  box.show();
  plat::TSecretPanel& panel = *box.SecretPanel2;
  panel.SetActive(true);
  // The text's height is the line count times the line spacing of the panel's font. Once
  // activated, the text must start at or below the panel's top and end inside it.
  const int height = int(panel.Lines.size()) * QFontMetrics(panel.font()).lineSpacing();
  const int top = panel.TextTop();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + height, panel.height());
  // They rest a while, then scroll on.
  for (int i = 0; i < panel.HoldTicks; ++i) panel.Step();
  EXPECT_EQ(panel.TextTop(), top);
  panel.Step();
  EXPECT_EQ(panel.TextTop(), top - 1);
  // The credits end on a whole line: none is cut by the memo's bottom edge.
  QTextEdit& credits = *box.SecretPanel1;
  const int room = credits.viewport()->height();
  int whole = 0;
  // Each line's rectangle is moved down by its block's top to get document coordinates. A line is
  // whole if it ends within the viewport height or starts at or below it. At least five whole
  // lines must fit.
  for (QTextBlock b = credits.document()->begin(); b.isValid(); b = b.next()) {
    const qreal blockTop = credits.document()->documentLayout()->blockBoundingRect(b).top();
    for (int i = 0; i < b.layout()->lineCount(); ++i) {
      const QRectF line = b.layout()->lineAt(i).rect().translated(0, blockTop);
      EXPECT_TRUE(line.bottom() <= room || line.top() >= room) << line.top() << " to " << line.bottom() << " of " << room;
      whole += line.bottom() <= room;
    }
  }
  EXPECT_GE(whole, 5);
  ExpectLaidOut(box);
}

}  // namespace
