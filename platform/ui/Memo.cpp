/*
 * Both hooks use one test, so data that offers no formats or no text is refused before
 * QPlainTextEdit handles it.
 */
#include "platform/ui/Memo.h"

#include <QMimeData>

namespace plat {

namespace {

bool OffersText(const QMimeData* source) { return source && !source->formats().isEmpty() && source->hasText(); }

}  // namespace

bool TMemo::canInsertFromMimeData(const QMimeData* source) const { return OffersText(source); }

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (OffersText(source)) QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace plat
