/*
 * Drives Qt's real file dialog with no scripted service installed. A zero-delay timer finds the
 * active modal dialog once Execute has opened it, inspects or adjusts it, then accepts or rejects
 * it. The test then checks what the dialog object reported back.
 */
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "MainFixture.h"

using QtFileDialogTest = MainFixture;

// The real dialog: filters, start folder, the confirmation hook and the preview.
TEST_F(QtFileDialogTest, OpenDialogConfirmsAChosenFile) {
  // Without a scripted service, Execute shows the platform's own dialog instead of taking an
  // answer from Dialogs.Answers.
  plat::InstallFileDialogService(nullptr);
  const std::string bmp = WriteBmp("pick.bmp", 3, 3);
  plat::TOpenDialog d;
  d.Title = "Open image";
  d.Filter = "All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp";
  // Filter indexes count from 1, so 2 starts the dialog on the Bitmaps filter, as the expected
  // selected filter shows.
  d.FilterIndex = 2;
  d.InitialDir = Dir;
  d.Options = plat::ofAllowMultiSelect | plat::ofFileMustExist;
  std::string confirmed;
  d.OnCanClose = [&](plat::TOpenDialog& s, bool&) { confirmed = s.FileName; };
  QStringList filters;
  QString selected;
  bool hasPreview = false;
  // The lambda runs inside the dialog's own modal loop, after Execute has shown it.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    filters = dlg->nameFilters();
    selected = dlg->selectedNameFilter();
    hasPreview = dlg->findChild<QLabel*>("Preview") != nullptr;
    // Switching to the first filter before accepting is what makes FilterIndex come back as 1.
    dlg->selectNameFilter(dlg->nameFilters()[0]);
    dlg->selectFile(QString::fromStdString(bmp));
    QMetaObject::invokeMethod(dlg, "accept");
  });
  ASSERT_TRUE(d.Execute());
  // The description is shown as it is; Qt reads the patterns from the last brackets.
  EXPECT_EQ(filters, QStringList({"All files (*.*) (*)", "Bitmaps (*.bmp) (*.bmp)"}));
  EXPECT_EQ(selected, "Bitmaps (*.bmp)");
  EXPECT_TRUE(hasPreview);
  EXPECT_EQ(confirmed, bmp);
  EXPECT_EQ(d.FileName, bmp);
  EXPECT_EQ(d.Files, std::vector<std::string>{bmp});
  EXPECT_EQ(d.FilterIndex, 1);  // the user's last choice
}

// Once the folder is read, every column shows its longest entry and the
// filter box its longest filter, without scrolling sideways.
TEST_F(QtFileDialogTest, WideEnoughForItsColumnsAndFilters) {
  plat::InstallFileDialogService(nullptr);
  TMainForm& f = MakeForm();
  WriteBmp("a picture.bmp");
  f.OpenDlg.InitialDir = Dir;
  int rows = 0, shortColumns = 0, needed = 0, shown = 0;
  bool filterWhole = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    auto* list = dlg->findChild<QTreeView*>("treeView");
    auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
    if (list && types) {
      // The folder model fills in asynchronously; rejecting on timeout leaves rows at 0, so the
      // ASSERT below fails instead of the test hanging.
      if (!QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; })) {
        dlg->reject();
        return;  // the folder was never read: no rows
      }
      QCoreApplication::processEvents();
      rows = list->model()->rowCount(list->rootIndex());
      for (int i = 0; i < list->header()->count(); ++i) {
        if (list->header()->isSectionHidden(i)) continue;
        // A column's needed width is the larger of its content hint and its header hint. A
        // narrower section counts as short, and needed sums the visible columns for comparison
        // with the viewport width.
        const int hint = std::max(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(i),
                                  list->header()->sectionSizeHint(i));
        shortColumns += list->header()->sectionSize(i) < hint;
        needed += hint;
      }
      shown = list->viewport()->width();
      int longest = 0;
      for (int i = 0; i < types->count(); ++i)
        longest = std::max(longest, types->fontMetrics().horizontalAdvance(types->itemText(i)));
      // The combo must be at least as wide as its widest item text and at least as wide as its own
      // size hint.
      filterWhole = types->width() >= longest && types->width() >= types->sizeHint().width();
    }
    dlg->reject();
  });
  EXPECT_FALSE(f.OpenDlg.Execute());
  ASSERT_GT(rows, 0);
  EXPECT_EQ(shortColumns, 0);
  EXPECT_GE(shown, needed);
  EXPECT_TRUE(filterWhole);
}
