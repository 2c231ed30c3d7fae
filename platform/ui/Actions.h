#pragma once
// Commands with an execute handler and an update handler that enables them
// from the current state. A window's actions form its action list, updated
// whenever the event loop is idle while the window is visible and not behind
// a modal window.
#include <QAction>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace plat {

class TActionList;
class TImageList;

class TAction : public QAction {
public:
  // The action joins the list, when one is given.
  explicit TAction(QObject* owner, TActionList* list = nullptr);
  ~TAction() override;

  std::function<void(TAction& sender)> OnExecute;
  std::function<void(TAction& sender)> OnUpdate;
  int Tag = 0;
  int ImageIndex = -1;
  std::string Category;

  TActionList* ActionList() const { return FList; }
  // Runs the update handler, then, when the action is enabled, the execute
  // handler. Returns whether the execute handler ran. Exceptions propagate.
  bool Execute();
  // Runs the update handler; returns whether there is one.
  bool Update();
  // The hint shows as tool tip and status tip.
  void SetHint(const QString& hint);
  QString Hint() const { return toolTip(); }

private:
  friend class TActionList;
  TActionList* FList = nullptr;
};

class TActionList {
public:
  // form: the window whose visibility decides the idle updates (none: always).
  explicit TActionList(QWidget* form = nullptr);
  ~TActionList();
  TActionList(const TActionList&) = delete;
  TActionList& operator=(const TActionList&) = delete;

  TImageList* Images = nullptr;

  void Add(TAction* action);
  void Remove(TAction* action);
  int Count() const { return int(FActions.size()); }
  TAction* Action(int index) const;  // EListError on a bad index
  void UpdateAll();

private:
  QPointer<QWidget> FForm;
  std::vector<TAction*> FActions;
  int FIdle = 0;
};

}  // namespace plat
