#pragma once
// The program's help window: a browser of the local help pages with
// Contents, Index, Back, Forward and Close (Esc). Links leave the help only
// for other local pages; nothing is fetched from the network.
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolBar;
class QAction;

namespace plat {

class THelpWindow : public QWidget {
public:
  explicit THelpWindow(QWidget* parent = nullptr);

  QToolBar* Bar;
  QAction* ContentsAct;
  QAction* IndexAct;
  QAction* BackAct;
  QAction* ForwardAct;
  QAction* CloseAct;  // Esc
  QTextBrowser* Browser;

  // Shows page (with its anchor, if any); contents and index are what the
  // two buttons open from then on.
  void Open(const QUrl& page, const QUrl& contents, const QUrl& index);
  QUrl Source() const;

protected:
  void hideEvent(QHideEvent* e) override;

private:
  void Follow(const QUrl& link);
  QUrl FContents, FIndex;
  // The window the help was opened from, which takes the keys back when the
  // help closes: without a window manager nobody else gives them.
  QPointer<QWidget> FReturnTo;
};

}  // namespace plat
