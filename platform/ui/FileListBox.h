#pragma once
// The names of the files of one folder that match a mask, sorted by name.
// The folder is always named by full path: listing it never changes the
// process's current folder, and masks match without regard to case.
#include <QListWidget>

#include <functional>
#include <string>

class QLineEdit;

namespace plat {

class TFileListBox : public QListWidget {
public:
  explicit TFileListBox(QWidget* parent = nullptr);

  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(const std::string& folder);  // re-reads; a separator is added
  const std::string& Mask() const { return FMask; }
  void SetMask(const std::string& mask);  // masks joined by ';'; re-reads
  // Re-reads the folder; nothing is selected afterwards and OnChange does
  // not run. A folder that cannot be read lists nothing.
  void Update();

  int Count() const { return count(); }
  std::string Item(int index) const;
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int index);  // -1: none; a change runs OnChange
  // Full path of the selected file; empty when none is selected.
  std::string FileName() const;

  // Takes the selected name on each change of the selection; left as the
  // user typed it while nothing is selected.
  QLineEdit* FileEdit = nullptr;
  std::function<void(TFileListBox& sender)> OnChange, OnDblClick;

protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  // Taking the focus selects nothing (Qt's views pick their first item).
  void focusInEvent(QFocusEvent* e) override;

private:
  void Changed();
  std::string FDirectory, FMask = "*.*";
  bool FReading = false;
};

// Whether a file name matches one of the ';'-joined masks, ignoring case.
bool MatchesMask(const std::string& name, const std::string& masks);

}  // namespace plat
