#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/system/Containers.h"

using namespace plat;

namespace {

// An item that takes itself out of its list when freed, and counts frees.
struct Item {
  Item(TObjectList<Item>* list, int* frees) : List(list), Frees(frees) {}
  ~Item() {
    ++*Frees;
    if (List) List->Extract(this);
  }
  TObjectList<Item>* List;
  int* Frees;
};

}  // namespace

TEST(ObjectList, IndexErrorsInsertRangeAndOwnership) {
  int frees = 0;
  {
    TObjectList<Item> list;
    Item* a = new Item(&list, &frees);
    Item* b = new Item(&list, &frees);
    list.Add(a);
    list.Insert(0, b);
    list.Insert(2, new Item(&list, &frees));  // Insert accepts Count
    EXPECT_EQ(list.IndexOf(a), 1);
    try {
      list.Items(3);
      FAIL();
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Items(-1), EListError);
    EXPECT_THROW(list.Insert(4, nullptr), EListError);
    EXPECT_THROW(list.Delete(3), EListError);

    EXPECT_EQ(list.Extract(a), a);  // out, not freed
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(list.Extract(a), nullptr);
    a->List = nullptr;
    delete a;
    delete b;  // freeing takes it out of its list
    EXPECT_EQ(list.Count(), 1);
    list.Delete(0);
    EXPECT_EQ(frees, 3);
    list.Add(new Item(&list, &frees));
    list.Add(new Item(&list, &frees));
  }  // the list frees what it still holds
  EXPECT_EQ(frees, 5);
}

TEST(StringList, TextSplittingAndJoining) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"\r\n", {""}},
      {"a\n\nb\n\n", {"a", "", "b", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
  };
  for (const Case& c : cases) {
    TStringList s;
    s.SetText(c.text);
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.end()), c.lines) << c.text;
  }
  TStringList s;
  s.Add("");
  EXPECT_EQ(s.Text(), "\r\n");  // one empty line is not an empty text
  s.Add("x\xE9y");              // bytes pass unchanged
  EXPECT_EQ(s.Text(), "\r\nx\xE9y\r\n");
  EXPECT_THROW(s.Strings(2), EListError);
  EXPECT_THROW(s.Set(-1, ""), EListError);
}

TEST(StringList, ChangeEvents) {
  TStringList s;
  int events = 0;
  s.OnChange = [&](TStringList&) { ++events; };
  s.Clear();
  EXPECT_EQ(events, 0);  // clearing an empty list changes nothing
  s.Add("a");
  s.Insert(0, "b");
  s.Set(1, "c");
  s.Delete(0);
  EXPECT_EQ(events, 4);
  s.Clear();
  EXPECT_EQ(events, 5);

  s.SetText("x\ny\nz");
  EXPECT_EQ(events, 6);
  TStringList same;
  same.SetText("x\ny\nz");
  s.Assign(same);  // once, even when nothing differs
  EXPECT_EQ(events, 7);

  s.BeginUpdate();
  s.BeginUpdate();
  s.Add("1");
  s.Delete(0);
  s.EndUpdate();
  EXPECT_EQ(events, 7);
  s.EndUpdate();
  EXPECT_EQ(events, 8);
  s.BeginUpdate();
  s.EndUpdate();
  EXPECT_EQ(events, 8);  // an empty batch fires nothing
}

TEST(ThreadList, LockIsReentrantAndExcludesOthers) {
  TThreadList<int> list;
  int a = 1, b = 2;
  list.Add(&a);
  list.Add(&a);  // duplicates are ignored
  auto held = list.LockList();
  list.Add(&b);  // the holder may take the lock again
  EXPECT_EQ(held->size(), 2u);

  std::atomic<bool> otherGotIn{false};
  std::thread other([&] {
    list.Remove(&a);
    otherGotIn = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(otherGotIn);
  { auto release = std::move(held); }
  other.join();
  EXPECT_EQ(*list.LockList(), std::vector<int*>{&b});
}
