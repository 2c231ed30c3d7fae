/*
 * Puts the radio buttons in one exclusive QButtonGroup whose ids are the item positions. Both user
 * clicks and SetItemIndex go through Chosen, which stores the index and fires OnClick only when
 * the index changed.
 */
#include "platform/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/Guarded.h"

namespace plat {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), FGroup(new QButtonGroup(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 4, 8, 4);
  column->setSpacing(2);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    // The id is the item's position, so idClicked hands Chosen the item index directly.
    FGroup->addButton(b, i);
    column->addWidget(b);
    FButtons.push_back(b);
  }
  column->addStretch(1);
  // Clicking the button that is already checked reports the same id, and Chosen ignores it.
  connect(FGroup, &QButtonGroup::idClicked, this, [this](int id) { RunGuarded([this, id] { Chosen(id); }); });
}

void TRadioGroup::SetItemIndex(int index) {
  // With three items, 5 and -7 both become -1, which clears the choice.
  if (index < 0 || index >= Count()) index = -1;
  if (index >= 0) {
    FButtons[size_t(index)]->setChecked(true);
  } else if (FIndex >= 0) {
    // An exclusive group keeps one button checked unless told otherwise.
    FGroup->setExclusive(false);
    FButtons[size_t(FIndex)]->setChecked(false);
    FGroup->setExclusive(true);
  }
  // setChecked emits no click signal, so the index and the event are updated here.
  Chosen(index);
}

void TRadioGroup::Chosen(int index) {
  if (index == FIndex) return;
  FIndex = index;
  if (OnClick) OnClick(*this);
}

}  // namespace plat
