/*
 * Lists the regular files of one folder whose names match any of a set of ';'-joined masks, sorted
 * without regard to case, and passes selection changes on to an optional line edit and OnChange.
 * SetDirectory and SetMask store their value and re-read through Update. FReading is raised while
 * the widget moves the current row itself, so only the user's changes and SetItemIndex reach
 * Changed. Slot and double-click handlers run through RunGuarded.
 */
#include "platform/ui/FileListBox.h"

#include <fnmatch.h>

#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ui/Guarded.h"

namespace plat {

bool MatchesMask(const std::string& name, const std::string& masks) {
  size_t start = 0;
  // Steps from mask to mask. Empty pieces are skipped, so "*.txt;;*.log" works and an empty string
  // matches nothing. "A.LOG" fails "*.txt", then matches "*.log" with case folding.
  while (start <= masks.size()) {
    size_t end = masks.find(';', start);
    if (end == std::string::npos) end = masks.size();
    const std::string mask = masks.substr(start, end - start);
    if (!mask.empty() && fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    start = end + 1;
  }
  return false;
}

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::currentRowChanged, this, [this](int) {
    if (!FReading) RunGuarded([this] { Changed(); });
  });
}

void TFileListBox::SetDirectory(const std::string& folder) {
  FDirectory = folder;
  if (!FDirectory.empty() && FDirectory.back() != '/') FDirectory += '/';
  Update();
}

void TFileListBox::SetMask(const std::string& mask) {
  FMask = mask;
  Update();
}

void TFileListBox::Update() {
  std::vector<std::string> names;
  std::error_code ec;
  if (!FDirectory.empty())
    for (std::filesystem::directory_iterator it(FDirectory, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (!it->is_regular_file(kind)) continue;
      const std::string name = it->path().filename().string();
      if (MatchesMask(name, FMask)) names.push_back(name);
    }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  // Without FReading, clear and setCurrentRow would run Changed and OnChange.
  FReading = true;
  clear();
  for (const std::string& n : names) addItem(QString::fromStdString(n));
  setCurrentRow(-1);
  FReading = false;
}

std::string TFileListBox::Item(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->text().toStdString() : std::string();
}

void TFileListBox::SetItemIndex(int index) {
  if (index < -1 || index >= count()) index = -1;
  setCurrentRow(index);
  if (index < 0) clearSelection();
}

std::string TFileListBox::FileName() const {
  return currentRow() < 0 ? std::string() : FDirectory + Item(currentRow());
}

void TFileListBox::Changed() {
  if (FileEdit && currentRow() >= 0) FileEdit->setText(QString::fromStdString(Item(currentRow())));
  if (OnChange) OnChange(*this);
}

void TFileListBox::focusInEvent(QFocusEvent* e) {
  const bool none = currentRow() < 0;
  FReading = true;
  QListWidget::focusInEvent(e);
  if (none) setCurrentRow(-1);
  FReading = false;
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QListWidget::mouseDoubleClickEvent(e);
  if (OnDblClick && itemAt(e->pos())) RunGuarded([this] { OnDblClick(*this); });
}

}  // namespace plat
