#pragma once
// A framed group of radio buttons, one per item, stacked in one column, with
// an item index (-1: none) and a click event that runs on every change of
// the index, by the user or by SetItemIndex.
#include <QGroupBox>

#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace plat {

class TRadioGroup : public QGroupBox {
public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

  int ItemIndex() const { return FIndex; }
  void SetItemIndex(int index);  // out of range: -1
  QRadioButton* Button(int index) const { return FButtons.at(size_t(index)); }
  int Count() const { return int(FButtons.size()); }

  std::function<void(TRadioGroup& sender)> OnClick;

private:
  void Chosen(int index);
  QButtonGroup* FGroup;
  std::vector<QRadioButton*> FButtons;
  int FIndex = -1;
};

}  // namespace plat
