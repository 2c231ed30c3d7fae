/*
 * Each TAction is a QAction whose triggered signal runs its own Execute, which calls the update
 * handler first and then the execute handler. A TActionList keeps raw pointers to its actions, and
 * each action points back to its list through FList. Add, Remove and the two destructors keep both
 * sides in step. The list registers an idle callback that runs UpdateAll.
 */
#include "platform/ui/Actions.h"

#include <QApplication>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/system/Exceptions.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Idle.h"

namespace plat {

TAction::TAction(QObject* owner, TActionList* list) : QAction(owner) {
  if (list) list->Add(this);
  connect(this, &QAction::triggered, this, [this](bool checked) {
    // Handlers set the checked state themselves: undo Qt's own toggle first.
    if (isCheckable()) {
      // The blocker keeps this revert from emitting toggled again: clicking an unchecked action
      // makes Qt pass checked=true, the action goes back to unchecked, and the handler decides.
      QSignalBlocker block(this);
      setChecked(!checked);
    }
    RunGuarded([this] { Execute(); });
  });
}

TAction::~TAction() {
  if (FList) FList->Remove(this);
}

bool TAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(*this);
  return true;
}

bool TAction::Execute() {
  Update();
  // Update runs first, so an update handler that disables the action stops the execute handler.
  if (!isEnabled() || !OnExecute) return false;
  OnExecute(*this);
  return true;
}

void TAction::SetHint(const QString& hint) {
  setToolTip(hint);
  setStatusTip(hint);
}

TActionList::TActionList(QWidget* form) : FForm(form) {
  // The flag is captured once: a list made without a form always updates, while one whose form has
  // since been destroyed (FForm reads null) never does.
  bool hasForm = form != nullptr;
  FIdle = TIdle::Add([this, hasForm] {
    if (hasForm) {
      if (!FForm || !FForm->isVisible()) return;
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != FForm->window()) return;
    }
    UpdateAll();
  });
}

TActionList::~TActionList() {
  TIdle::Remove(FIdle);
  // Clearing the back pointers keeps each action's destructor from calling Remove on a list that
  // is gone.
  for (TAction* a : FActions) a->FList = nullptr;
}

void TActionList::Add(TAction* action) {
  // Adding twice does nothing; adding to a second list leaves the first, so an action is in one
  // list at most.
  if (action->FList == this) return;
  if (action->FList) action->FList->Remove(action);
  action->FList = this;
  FActions.push_back(action);
}

void TActionList::Remove(TAction* action) {
  auto it = std::find(FActions.begin(), FActions.end(), action);
  if (it == FActions.end()) return;
  FActions.erase(it);
  action->FList = nullptr;
}

TAction* TActionList::Action(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndex(index);
  return FActions[size_t(index)];
}

void TActionList::UpdateAll() {
  // An update handler may add or remove actions.
  std::vector<QPointer<TAction>> copy(FActions.begin(), FActions.end());
  // An action deleted during the loop reads null through QPointer and is skipped; actions added
  // during it wait for the next call.
  for (auto& a : copy)
    if (a) a->Update();
}

}  // namespace plat
