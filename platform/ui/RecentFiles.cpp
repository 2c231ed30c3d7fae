/*
 * Keeps the recent files as a vector of path and tag. Insert removes duplicates and enforces the
 * capacity without touching the menu. Each public change then calls RebuildMenu, which swaps the
 * actions it added for one action per entry. Each action's trigger calls OnClick with copies of
 * that entry's path, caption and tag. LoadFromIni and SaveToIni round-trip the list through
 * numbered keys.
 */
#include "platform/ui/RecentFiles.h"

#include <QAction>
#include <QMenu>

#include "platform/system/Exceptions.h"
#include "platform/ui/Guarded.h"
#include "platform/system/IniFile.h"
#include "platform/system/Text.h"

namespace plat {

TMRUManager::~TMRUManager() {
  SetRecentMenu(nullptr);
}

const std::string& TMRUManager::Item(int i) const {
  if (i < 0 || i >= Count()) ThrowListIndex(i);
  return FItems[size_t(i)].Path;
}

int TMRUManager::Tag(int i) const {
  if (i < 0 || i >= Count()) ThrowListIndex(i);
  return FItems[size_t(i)].Tag;
}

// A match is removed first so that the new spelling and tag take the top. Capacity 3 holding a,b,c
// becomes d,a,b after inserting d, and b,a,c after inserting B.
void TMRUManager::Insert(const std::string& path, int tag) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].Path, path)) {
      FItems.erase(FItems.begin() + long(i));
      break;
    }
  FItems.insert(FItems.begin(), TEntry{path, tag});
  // A negative capacity leaves the list unbounded; capacity 0 keeps it empty.
  if (FCapacity >= 0 && Count() > FCapacity) FItems.resize(size_t(FCapacity));
}

void TMRUManager::Add(const std::string& path, int tag) {
  if (path.empty()) return;
  Insert(path, tag);
  RebuildMenu();
}

void TMRUManager::Remove(int i) {
  if (i < 0 || i >= Count()) ThrowListIndex(i);
  FItems.erase(FItems.begin() + i);
  RebuildMenu();
}

void TMRUManager::Clear() {
  FItems.clear();
  RebuildMenu();
}

void TMRUManager::LoadFromIni(const TIniFile& ini, const std::string& section) {
  FItems.clear();
  // Oldest first, so every insertion at the top keeps the stored order.
  for (int i = FCapacity - 1; i >= 0; --i) {
    // Empty or missing keys are skipped, so gaps close up. Keys numbered at or above Capacity are
    // never read.
    std::string path = ini.ReadString(section, "Item_" + std::to_string(i), "");
    if (!path.empty()) Insert(path, ini.ReadInteger(section, "User_" + std::to_string(i), 0));
  }
  RebuildMenu();
}

void TMRUManager::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.BeginUpdate();
  ini.EraseSection(section);
  for (int i = 0; i < Count(); ++i) {
    ini.WriteString(section, "Item_" + std::to_string(i), FItems[size_t(i)].Path);
    // A zero tag is not written, and LoadFromIni reads a missing one as 0, so zero tags still
    // round-trip.
    if (FItems[size_t(i)].Tag != 0)
      ini.WriteInteger(section, "User_" + std::to_string(i), FItems[size_t(i)].Tag);
  }
  ini.EndUpdate();
}

std::string TMRUManager::Caption(int index, const std::string& path) {
  std::string escaped;
  for (char c : path) {
    escaped += c;
    if (c == '&') escaped += '&';
  }
  // Index 3 with "a&b" gives "&3 a&&b", and index 12 gives "12 a&&b". Doubling '&' stops Qt from
  // taking the next character as the accelerator.
  return (index < 10 ? "&" : "") + std::to_string(index) + " " + escaped;
}

void TMRUManager::SetRecentMenu(QMenu* menu) {
  // Only the actions this list added are removed, so the menu's own items stay. The QPointer turns
  // null if the menu was destroyed, and then nothing is touched.
  if (FMenu) {
    for (QAction* a : FMenuItems) {
      FMenu->removeAction(a);
      a->deleteLater();
    }
  }
  FMenuItems.clear();
  FMenu = menu;
  RebuildMenu();
}

void TMRUManager::RebuildMenu() {
  if (!FMenu) return;
  // An entry's own click may change the list: the old items die later.
  for (QAction* a : FMenuItems) {
    FMenu->removeAction(a);
    a->deleteLater();
  }
  FMenuItems.clear();
  for (int i = 0; i < Count(); ++i) {
    std::string caption = Caption(i, FItems[size_t(i)].Path);
    QAction* a = FMenu->addAction(QString::fromStdString(caption));
    std::string path = FItems[size_t(i)].Path;
    int tag = FItems[size_t(i)].Tag;
    // The lambda holds copies of path, caption and tag rather than indices, so a click still
    // reports its own entry after the list has changed. Using the action as context object ends
    // the connection when the action is deleted.
    QObject::connect(a, &QAction::triggered, a, [this, path, caption, tag] {
      if (OnClick) RunGuarded([&] { OnClick(path, caption, tag); });
    });
    FMenuItems.push_back(a);
  }
}

}  // namespace plat
