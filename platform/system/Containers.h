#pragma once
// Lists: an owning ordered list, a list of byte-string lines with a change
// event, and a pointer list guarded by a re-entrant lock.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/Persistent.h"

namespace plat {

// Owns its items. An item is always taken out of the list before it is freed,
// so an item's destructor may safely call Extract(this) on its own list.
template <class T>
class TObjectList {
public:
  TObjectList() = default;
  ~TObjectList() { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  int Count() const { return int(FItems.size()); }
  // EListError "List index out of bounds (i)" outside 0..Count-1.
  T* Items(int i) const {
    Check(i, Count());
    return FItems[size_t(i)];
  }
  T* operator[](int i) const { return Items(i); }
  int IndexOf(const T* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
  }

  int Add(T* item) {
    FItems.push_back(item);
    return Count() - 1;
  }
  void Insert(int i, T* item) {  // 0..Count
    Check(i, Count() + 1);
    FItems.insert(FItems.begin() + i, item);
  }
  void Delete(int i) { delete ExtractAt(i); }
  // Frees the item; returns its former index, -1 (nothing freed) when absent.
  int Remove(T* item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
  }
  // Takes the item out without freeing it; nullptr when absent.
  T* Extract(const T* item) {
    int i = IndexOf(item);
    return i < 0 ? nullptr : ExtractAt(i);
  }
  T* ExtractAt(int i) {
    Check(i, Count());
    T* item = FItems[size_t(i)];
    FItems.erase(FItems.begin() + i);
    return item;
  }
  // Frees from the last item to the first; items freed meanwhile by others are skipped.
  void Clear() {
    while (!FItems.empty()) {
      T* item = FItems.back();
      FItems.pop_back();
      delete item;
    }
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  static void Check(int i, int limit) {
    if (i < 0 || i >= limit) ThrowListIndex(i);
  }
  std::vector<T*> FItems;
};

// Lines of 8-bit bytes. Text() ends every line with CR LF.
class TStringList : public TPersistent {
public:
  const char* ClassName() const override { return "TStringList"; }
  int Count() const { return int(FLines.size()); }
  const std::string& Strings(int i) const;  // EListError
  const std::string& operator[](int i) const { return Strings(i); }
  void Set(int i, const std::string& s);    // EListError
  int Add(const std::string& s);
  void Insert(int i, const std::string& s);  // 0..Count
  void Delete(int i);
  void Clear();  // an event only when the list was not empty
  int IndexOf(const std::string& s) const;
  bool Empty() const { return FLines.empty(); }

  std::string Text() const;
  // Splits at CR LF, CR or LF; a final empty piece is dropped. One event.
  void SetText(const std::string& text);
  // From another string list: one event, also when nothing differs.
  void Assign(const TPersistent& source) override;

  // Changes between the two fire one event at the outer EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  auto begin() const { return FLines.begin(); }
  auto end() const { return FLines.end(); }

  std::function<void(TStringList& sender)> OnChange;

private:
  void Changed();
  std::vector<std::string> FLines;
  int FUpdateCount = 0;
  bool FChangePending = false;
};

// Pointers (not owned) behind a lock that its holder may take again.
template <class T>
class TThreadList {
public:
  // Holds the lock while it lives; the list is reached through it.
  class TLocked {
  public:
    std::vector<T*>& operator*() const { return *FList; }
    std::vector<T*>* operator->() const { return FList; }

  private:
    friend class TThreadList;
    TLocked(std::recursive_mutex& m, std::vector<T*>& list) : FLock(m), FList(&list) {}
    std::unique_lock<std::recursive_mutex> FLock;
    std::vector<T*>* FList;
  };

  TLocked LockList() { return TLocked(FMutex, FItems); }
  void Add(T* item) {  // duplicates are ignored
    auto list = LockList();
    if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
  }
  void Remove(T* item) {
    auto list = LockList();
    list->erase(std::remove(list->begin(), list->end(), item), list->end());
  }
  void Clear() { LockList()->clear(); }

private:
  std::recursive_mutex FMutex;
  std::vector<T*> FItems;
};

}  // namespace plat
