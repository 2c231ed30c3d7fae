#pragma once
// A plain-text editor that survives a paste or drop of data without formats.
#include <QPlainTextEdit>

class QMimeData;

namespace plat {

// Qt's text edits read the first format of what they are given without
// asking whether there is one; an X clipboard that nobody owns, the usual
// state after login or after the copying program quit, offers none, and
// Ctrl+V then crashed the program. Only text is taken.
class TMemo : public QPlainTextEdit {
public:
  explicit TMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace plat
