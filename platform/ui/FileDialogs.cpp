/*
 * Shows open and save dialogs for TOpenDialog, either through a service set with
 * InstallFileDialogService or through Qt's widget file dialog. The Qt path turns the '|'-separated
 * Filter into name filters and adds a bitmap preview beside the file list. It widens the dialog to
 * fit its columns and filters, and runs the dialog's own checks and OnCanClose before accepting.
 * Afterwards it writes Files, FileName and the one-based FilterIndex back. TScriptedFileDialogs
 * instead records each dialog and answers from a queue.
 */
#include "platform/ui/FileDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Help.h"
#include "platform/ui/Modal.h"

namespace plat {

namespace {

TFileDialogService*& Installed() {
  // Null means no service, and Execute falls back to the Qt dialog.
  static TFileDialogService* service = nullptr;
  return service;
}

QString QtFilter(const std::string& desc, const std::string& patterns) {
  QString pats = QString::fromStdString(patterns);
  pats.replace(';', ' ');
  QStringList list = pats.split(' ', Qt::SkipEmptyParts);
  for (QString& p : list)
    if (p == "*.*") p = "*";
  // Example: "Bitmaps" with "*.bmp;*.dib" gives "Bitmaps (*.bmp *.dib)"; "*.*" becomes "*" so that
  // names without a dot match too.
  return QString::fromStdString(desc) + " (" + list.join(' ') + ")";
}

// Widens the dialog until every column of the file list and the longest
// filter show whole, as far as the screen allows. The list fills after the
// dialog shows, so this runs again whenever a folder has been read.
void FitColumnsAndFilters(QFileDialog& dlg) {
  int grow = 0;
  // The type list and the file list are found by the object names Qt's widget dialog gives them.
  if (auto* types = dlg.findChild<QComboBox*>("fileTypeCombo")) {
    types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grow = types->sizeHint().width() - types->width();
  }
  if (auto* tree = dlg.findChild<QTreeView*>("treeView"); tree && tree->isVisible()) {
    QHeaderView* header = tree->header();
    const QAbstractItemView* list = tree;  // where the column hints are public
    int need = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      // Each visible column gets the widest of its header hint, content hint and present size, so
      // none shrinks.
      const int w = std::max({header->sectionSizeHint(i), list->sizeHintForColumn(i), header->sectionSize(i)});
      header->resizeSection(i, w);
      need += w;
    }
    grow = std::max(grow, need - list->viewport()->width());
  }
  if (grow <= 0) return;
  // Without a screen the width is not capped; the dialog only ever grows here.
  const int most = dlg.screen() ? dlg.screen()->availableGeometry().width() : dlg.width() + grow;
  dlg.resize(std::min(dlg.width() + grow, most), dlg.height());
}

// Confirmation runs the dialog's own checks and its OnCanClose first.
class TQtFileDialog : public QFileDialog {
public:
  explicit TQtFileDialog(TOpenDialog& d) : FDialog(d) {}
  void showEvent(QShowEvent* e) override {
    QFileDialog::showEvent(e);
    FitColumnsAndFilters(*this);
  }
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return;
    // Only the first chosen file is checked; a write-protected one keeps the dialog open after the
    // warning.
    if (FDialog.IsSaveDialog() && (FDialog.Options & ofNoReadOnlyReturn) && FileIsReadOnly(chosen.front().toStdString())) {
      MessageDlg(chosen.front().toStdString() + " is write-protected.", mkWarning, mbOK);
      return;
    }
    // FileName is set before OnCanClose so the handler sees the choice, and it stays set even when
    // closing is refused.
    FDialog.FileName = chosen.front().toStdString();
    bool canClose = true;
    if (FDialog.OnCanClose) FDialog.OnCanClose(FDialog, canClose);
    if (canClose) QFileDialog::accept();
  }

private:
  TOpenDialog& FDialog;
};

// The picture of a bitmap file through the program's own reader; a file it
// cannot read shows nothing.
QImage PreviewPicture(const QString& path) {
  // Only existing .bmp files are read; a std::exception from the reader gives an empty picture,
  // which clears the preview.
  if (!path.endsWith(".bmp", Qt::CaseInsensitive) || !QFileInfo(path).isFile()) return {};
  try {
    TBitmap b;
    b.LoadFromFile(path.toStdString());
    return ToQImage(b);
  } catch (const std::exception&) {
    return {};
  }
}

void AddPreview(QFileDialog& dlg) {
  auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
  if (!grid) return;
  auto* preview = new QLabel(&dlg);
  preview->setObjectName("Preview");
  preview->setFixedSize(128, 128);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  // The preview goes in a new column on the right, spanning from row 1 through the remaining rows.
  grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
  QObject::connect(&dlg, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
    const QImage picture = PreviewPicture(path);
    if (picture.isNull()) {
      preview->clear();
      return;
    }
    QImage shown = picture;
    // Larger pictures shrink to 126 pixels with their proportions kept, to fit inside the framed
    // 128-pixel label; smaller ones show at their own size.
    if (shown.width() > 126 || shown.height() > 126) shown = shown.scaled(126, 126, Qt::KeepAspectRatio);
    preview->setPixmap(QPixmap::fromImage(shown));
  });
}

bool RunQtDialog(TOpenDialog& d) {
  TQtFileDialog dlg(d);
  // The preview and the fitting rely on the widget dialog's layout and child names.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setOption(QFileDialog::HideNameFilterDetails);
  AddPreview(dlg);
  if (auto* files = dlg.findChild<QFileSystemModel*>())
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dlg, [&dlg] { FitColumnsAndFilters(dlg); });
  dlg.setWindowTitle(QString::fromStdString(d.Title));
  SetHelpContext(&dlg, d.HelpContext);
  QStringList filters, shown;  // shown: what the dialog reports, the description alone
  for (const auto& [desc, pats] : TOpenDialog::FilterPairs(d.Filter)) {
    filters << QtFilter(desc, pats);
    shown << QString::fromStdString(desc);
  }
  dlg.setNameFilters(filters);
  // FilterIndex is one-based; a value out of range leaves Qt's own first filter.
  if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) dlg.selectNameFilter(filters[d.FilterIndex - 1]);
  if (d.IsSaveDialog()) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!(d.Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode((d.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  std::string dir = d.InitialDir;
  if (dir.empty()) dir = QDir::homePath().toStdString();
  dlg.setDirectory(QString::fromStdString(dir));
  if (!d.FileName.empty()) dlg.selectFile(QString::fromStdString(ExtractFileName(d.FileName)));
  std::string ext = d.DefaultExt;
  // A leading dot is dropped, so ".bmp" and "bmp" give the same suffix.
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  dlg.setDefaultSuffix(QString::fromStdString(ext));
  if (ExecModal(dlg) != QDialog::Accepted) return false;
  d.Files.clear();
  for (const QString& f : dlg.selectedFiles()) d.Files.push_back(f.toStdString());
  if (!d.Files.empty()) d.FileName = d.Files.front();
  const QString chosen = dlg.selectedNameFilter();
  int index = filters.indexOf(chosen);
  // A filter found in neither list leaves FilterIndex as it was.
  if (index < 0) index = shown.indexOf(chosen);
  if (index >= 0) d.FilterIndex = index + 1;
  return true;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TOpenDialog::FilterPairs(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Splitting up to and including the end keeps empty fields: "Bitmaps|*.bmp|All|*.*" gives four
  // parts, and "a|b|" gives a, b and an empty part.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  // Parts pair up as description and patterns; an odd last part is dropped, and an empty filter
  // gives no pairs.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

bool TOpenDialog::Execute() {
  if (Installed()) return Installed()->Execute(*this);
  return RunQtDialog(*this);
}

void InstallFileDialogService(TFileDialogService* service) { Installed() = service; }

bool TScriptedFileDialogs::Execute(TOpenDialog& d) {
  Shown.push_back({d.IsSaveDialog(), d.Title, d.InitialDir, d.FileName, d.DefaultExt, d.Filter, d.FilterIndex});
  // An empty queue or an empty answer acts as a cancel; the answer is used up either way.
  if (Answers.empty()) return false;
  std::vector<std::string> files = std::move(Answers.front());
  Answers.pop_front();
  if (files.empty()) return false;
  d.FileName = files.front();
  bool canClose = true;
  if (d.OnCanClose) d.OnCanClose(d, canClose);
  // A refusal from OnCanClose returns false with FileName changed but Files left as it was.
  if (!canClose) return false;
  d.Files = std::move(files);
  return true;
}

}  // namespace plat
