/*
 * Builds the help window from a toolbar and a text browser whose navigation it drives itself.
 * Contents and Index open the URLs last given to Open. Back and Forward follow the browser's
 * history and enable themselves from its signals. Every clicked link passes through Follow. When
 * the program hides the window, the window that was active before Open gets the focus back.
 */
#include "platform/ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QHideEvent>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace plat {

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle("Brixel Help");
  // The help never keeps the program running once the main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 520);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Bar = new QToolBar(this);
  Bar->setObjectName("HelpBar");
  Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ContentsAct = Bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), "&Contents");
  IndexAct = Bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "&Index");
  BackAct = Bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "&Back");
  ForwardAct = Bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "&Forward");
  BackAct->setEnabled(false);
  ForwardAct->setEnabled(false);
  // Esc closes it as it closes the dialogs; the button does without a window
  // manager, which gives the window no close box.
  Bar->addSeparator();
  CloseAct = Bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "Close");
  // With WindowShortcut, Esc acts only while the help window itself is active.
  CloseAct->setShortcut(Qt::Key_Escape);
  CloseAct->setShortcutContext(Qt::WindowShortcut);
  layout->addWidget(Bar);

  Browser = new QTextBrowser(this);
  Browser->setObjectName("HelpBrowser");
  // Because the browser does not open links itself, each click arrives as anchorClicked and goes
  // to Follow.
  Browser->setOpenLinks(false);
  Browser->setOpenExternalLinks(false);
  layout->addWidget(Browser);

  connect(ContentsAct, &QAction::triggered, this, [this] { Browser->setSource(FContents); });
  connect(IndexAct, &QAction::triggered, this, [this] { Browser->setSource(FIndex); });
  connect(BackAct, &QAction::triggered, Browser, &QTextBrowser::backward);
  connect(ForwardAct, &QAction::triggered, Browser, &QTextBrowser::forward);
  connect(CloseAct, &QAction::triggered, this, &QWidget::close);
  connect(Browser, &QTextBrowser::backwardAvailable, BackAct, &QAction::setEnabled);
  connect(Browser, &QTextBrowser::forwardAvailable, ForwardAct, &QAction::setEnabled);
  connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Follow(link); });
}

void THelpWindow::Open(const QUrl& page, const QUrl& contents, const QUrl& index) {
  // A later Open from inside the help keeps the earlier window to return to.
  if (QWidget* active = QApplication::activeWindow(); active && active != this) FReturnTo = active;
  FContents = contents;
  FIndex = index;
  Browser->setSource(page);
}

QUrl THelpWindow::Source() const { return Browser->source(); }

void THelpWindow::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Hides that the window system reports are spontaneous and return no focus; only hides by the
  // program, such as close, do.
  if (!e->spontaneous() && FReturnTo && FReturnTo->isVisible()) FReturnTo->activateWindow();
}

void THelpWindow::Follow(const QUrl& link) {
  // Resolved against the page being shown, so relative links work. Any non-local target is dropped
  // without a message.
  const QUrl target = Browser->source().resolved(link);
  // Only pages of the help itself; web links would need the network.
  if (target.isLocalFile()) Browser->setSource(target);
}

}  // namespace plat
