#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include "MainFixture.h"

using QtFileDialogTest = MainFixture;

// The real dialog: filters, start folder, the confirmation hook and the preview.
TEST_F(QtFileDialogTest, OpenDialogConfirmsAChosenFile) {
  plat::InstallFileDialogService(nullptr);
  const std::string bmp = WriteBmp("pick.bmp", 3, 3);
  plat::TOpenDialog d;
  d.Title = "Open image";
  d.Filter = "All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp";
  d.FilterIndex = 2;
  d.InitialDir = Dir;
  d.Options = plat::ofAllowMultiSelect | plat::ofFileMustExist;
  std::string confirmed;
  d.OnCanClose = [&](plat::TOpenDialog& s, bool&) { confirmed = s.FileName; };
  QStringList filters;
  QString selected;
  bool hasPreview = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    filters = dlg->nameFilters();
    selected = dlg->selectedNameFilter();
    hasPreview = dlg->findChild<QLabel*>("Preview") != nullptr;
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
