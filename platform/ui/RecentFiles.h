#pragma once
// The recent-file list: most recent first, at most Capacity entries, a path
// added again (compared without regard to case) moves to the top. It is kept
// in an ini section as "Item_%d" (0 the most recent) with "User_%d" for
// non-zero tags, and shown as the tail of a menu: "&0 path", "&1 path", ...
// (from 10 on without accelerator), '&' in paths doubled.
#include <QMenu>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QAction;

namespace plat {

class TIniFile;

class TMRUManager {
public:
  explicit TMRUManager(int capacity = 16) : FCapacity(capacity) {}
  ~TMRUManager();
  TMRUManager(const TMRUManager&) = delete;
  TMRUManager& operator=(const TMRUManager&) = delete;

  int Capacity() const { return FCapacity; }
  int Count() const { return int(FItems.size()); }
  const std::string& Item(int i) const;  // EListError on a bad index
  int Tag(int i) const;
  void Add(const std::string& path, int tag = 0);
  void Remove(int i);
  void Clear();

  // Replaces the list by the section's entries.
  void LoadFromIni(const TIniFile& ini, const std::string& section);
  // Erases the section, then writes every entry.
  void SaveToIni(TIniFile& ini, const std::string& section) const;

  // The entries follow the items the menu holds when it is set.
  void SetRecentMenu(QMenu* menu);
  QMenu* RecentMenu() const { return FMenu; }
  static std::string Caption(int index, const std::string& path);

  // A click on an entry: its path, the item's caption and the entry's tag.
  std::function<void(const std::string& recentName, const std::string& caption, int tag)> OnClick;

private:
  struct TEntry {
    std::string Path;
    int Tag;
  };
  void Insert(const std::string& path, int tag);
  void RebuildMenu();
  int FCapacity;
  std::vector<TEntry> FItems;
  QPointer<QMenu> FMenu;
  std::vector<QAction*> FMenuItems;
};

}  // namespace plat
