#pragma once
// A plain-text editor that survives a paste or drop of data without formats.
#include <QPlainTextEdit>

class QMimeData;

namespace plat {

// Qt 6.4's text edits crash on data that offers no format at all, which is
// what an X clipboard or selection that nobody owns gives (the usual state
// after login, or once the copying program quit): Ctrl+V or a middle click
// ended the program. Only data that offers text is taken.
class TMemo : public QPlainTextEdit {
public:
  explicit TMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace plat
