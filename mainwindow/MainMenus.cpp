// The main window's menus and tool bars; a command is disabled until its
// handler is bound.
#include <QMenuBar>
#include <QStyle>

#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"

plat::TAction* TMainForm::MakeAction(const char* name, const char* caption, const QKeySequence& key) {
  auto* a = new plat::TAction(this, &ActionList1);
  a->setObjectName(name);
  a->setText(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  // A command whose handler is not bound stays disabled.
  a->setEnabled(false);
  addAction(a);
  return a;
}

void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  auto item = [this](QMenu* m, const char* name, const char* caption, const QKeySequence& key = {}) {
    plat::TAction* a = MakeAction(name, caption, key);
    m->addAction(a);
    return a;
  };

  FileMenu = bar->addMenu("&File");
  FileMenu->setObjectName("File1");
  NewImageAct = item(FileMenu, "NewImageAct", "&New", QKeySequence("Ctrl+N"));
  OpenAct = item(FileMenu, "OpenAct", "&Open", QKeySequence("Ctrl+O"));
  SaveAct = item(FileMenu, "SaveAct", "&Save", QKeySequence("Ctrl+S"));
  SaveAsAct = item(FileMenu, "SaveAsAct", "Save &As", QKeySequence("Ctrl+Alt+S"));
  FileMenu->addSeparator();
  CloseAct = item(FileMenu, "CloseAct", "&Close", QKeySequence("Ctrl+F4"));
  CloseAllAct = item(FileMenu, "CloseAllAct", "Close All", QKeySequence("Shift+Ctrl+F4"));
  FileMenu->addSeparator();
  ExitAct = item(FileMenu, "ExitAct", "&Exit");

  MRUMenu = Named<QMenu>(this, "MRUMenu");
  CleanupMRUAct = MakeAction("CleanupMRUAct", "Cleanup &MRU list");
  MRUMenu->addAction(CleanupMRUAct);
  MRUMenu->addSeparator();

  QMenu* edit = bar->addMenu("&Edit");
  item(edit, "UndoAct", "&Undo", QKeySequence("Ctrl+Z"));
  item(edit, "RedoAct", "&Redo", QKeySequence("Shift+Ctrl+Z"));
  edit->addSeparator();
  item(edit, "CutAct", "Cu&t", QKeySequence("Ctrl+X"));
  item(edit, "CopyAct", "&Copy", QKeySequence("Ctrl+C"));
  item(edit, "PasteAct", "&Paste", QKeySequence("Ctrl+V"));
  edit->addSeparator();
  item(edit, "SelectAllAct", "Select &All", QKeySequence("Ctrl+A"));
  item(edit, "UnselectAct", "&Unselect all", QKeySequence("Shift+Ctrl+A"));
  edit->addSeparator();
  item(edit, "FillSelectionAct", "Fill selection", QKeySequence(Qt::Key_Insert));
  item(edit, "DelSelctionAct", "Delete selection", QKeySequence(Qt::Key_Delete));

  QMenu* view = bar->addMenu("&View");
  item(view, "ZoomInAct", "Zoom &In", QKeySequence(Qt::Key_PageUp));
  item(view, "ZoomOutAct", "Zoom &Out", QKeySequence(Qt::Key_PageDown));
  view->addSeparator();
  ToggleGridAct = item(view, "ToggleGridAct", "View/Hide &Grid", QKeySequence("Ctrl+G"));
  ToggleSelectAct = item(view, "ToggleSelectAct", "View/Hide Selection");
  ToggleGridAct->setCheckable(true);
  ToggleSelectAct->setCheckable(true);
  view->addSeparator();
  GoParentAct = item(view, "GoParentAct", "View all frames", QKeySequence("Ctrl+Backspace"));

  QMenu* image = bar->addMenu("&Image");
  item(image, "PropEditAct", "&Properties", QKeySequence("Ctrl+Return"));
  image->addSeparator();
  item(image, "Rotate180Act", "Rotate by 180°");
  item(image, "Rotate90Act", "Rotate by 90° cw");
  item(image, "Rotate90ccwAct", "Rotate by 90° ccw");
  item(image, "HMirrorAct", "Horizontal mirror");
  item(image, "VMirrorAct", "Vertical mirror");
  image->addSeparator();
  QMenu* filters = image->addMenu("&Filters");
  item(filters, "GrayscaleAct", "&Grayscale selection");
  item(filters, "GrayAndBlendAct", "&Make \"disabled\"");

  QMenu* colors = bar->addMenu("&Colors");
  item(colors, "GetTranspColAct", "&Transparent color");
  item(colors, "GetInvColorAct", "&Inverting color");
  item(colors, "SwapColAct", "&Swap work colors", QKeySequence("Ctrl+Q"));
  colors->addSeparator();
  item(colors, "PaletteEditorAct", "Palette editor");
  colors->addSeparator();
  item(colors, "ToggleSmoothAct", "&Gradient colors", QKeySequence("Ctrl+D"));
  item(colors, "NextColAct", "&Next", QKeySequence(Qt::Key_F12));
  item(colors, "PrevColAct", "&Prev", QKeySequence(Qt::Key_F11));

  QMenu* tools = bar->addMenu("&Tools");
  item(tools, "Select1", "&Select", QKeySequence(Qt::Key_Escape));
  item(tools, "Magicwand1", "Magic &wand", QKeySequence("Ctrl+W"));
  item(tools, "Pencil1", "&Pencil", QKeySequence("Ctrl+P"));
  item(tools, "Fill1", "&Fill", QKeySequence("Ctrl+F"));
  item(tools, "Line1", "&Line", QKeySequence("Ctrl+L"));
  item(tools, "Rectangle1", "&Rectangle", QKeySequence("Ctrl+R"));
  item(tools, "Ellipse1", "&Ellipse", QKeySequence("Ctrl+E"));
  item(tools, "CenterRectAct1", "Center rectangle", QKeySequence("Ctrl+Alt+R"));
  item(tools, "Centerellipse1", "Center ellipse", QKeySequence("Ctrl+Alt+E"));
  item(tools, "Text1", "&Text", QKeySequence("Ctrl+T"));
  item(tools, "Settransparentcolor1", "Set transparent color", QKeySequence("Ctrl+B"));

  QMenu* config = bar->addMenu("C&onfiguration");
  Options1 = item(config, "Options1", "&Options");

  QMenu* help = bar->addMenu("&Help");
  item(help, "Contents1", "&Contents");
  item(help, "Index1", "&Index");
  help->addSeparator();
  item(help, "WelcometoBrixel1", "&Welcome to Brixel");
  help->addSeparator();
  item(help, "About1", "&About Brixel");
}

QToolButton* TMainForm::ToolButton(QToolBar* bar, const char* name, const char* hint, bool checkable) {
  auto* b = Named<QToolButton>(bar, name);
  b->setToolTip(hint);
  b->setText(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

void TMainForm::BuildToolBars() {
  auto bar = [this](const char* name) {
    auto* b = Named<QToolBar>(this, name, name);
    b->setMovable(false);
    b->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, b);
    return b;
  };
  auto act = [this](const char* name) { return findChild<plat::TAction*>(name); };
  QStyle* st = style();

  FileBar = bar("FileBar");
  act("NewImageAct")->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  FileBar->addAction(act("NewImageAct"));
  OpenBtn = Named<QToolButton>(FileBar, "OpenBtn");
  OpenAct->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  OpenBtn->setDefaultAction(OpenAct);
  OpenBtn->setPopupMode(QToolButton::MenuButtonPopup);
  OpenBtn->setMenu(MRUMenu);
  OpenBtn->setAutoRaise(true);
  FileBar->addWidget(OpenBtn);
  SaveAct->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  FileBar->addAction(SaveAct);

  const std::pair<const char*, const char*> glyphs[] = {
      {"UndoAct", "\u21B6"},        {"RedoAct", "\u21B7"},       {"CutAct", "\u2702"},
      {"CopyAct", "C"},             {"PasteAct", "V"},            {"ToggleGridAct", "#"},
      {"ToggleSelectAct", "\u25A1"}, {"ToggleSmoothAct", "G"},     {"ZoomInAct", "+"},
      {"ZoomOutAct", "\u2212"},      {"GoParentAct", "\u25A6"},     {"Rotate90ccwAct", "\u21BA"},
      {"Rotate90Act", "\u21BB"},     {"Rotate180Act", "180"},      {"HMirrorAct", "\u2194"},
      {"VMirrorAct", "\u2195"}};
  for (const auto& [name, symbol] : glyphs) act(name)->setIcon(Glyph(QString::fromUtf8(symbol)));

  EditBar = bar("EditBar");
  for (const char* n : {"UndoAct", "RedoAct", "", "CutAct", "CopyAct", "PasteAct"}) {
    if (!*n) EditBar->addSeparator();
    else EditBar->addAction(act(n));
  }

  ViewBar = bar("ViewBar");
  ViewBar->addAction(ToggleGridAct);
  ViewBar->addAction(ToggleSelectAct);
  ViewBar->addAction(act("ToggleSmoothAct"));
  ViewBar->addSeparator();
  ZoomCombo = Named<QComboBox>(ViewBar, "ZoomCombo");
  ZoomCombo->addItems({"100%", "200%", "400%", "800%", "1600%"});
  ZoomCombo->setCurrentIndex(2);
  ViewBar->addWidget(ZoomCombo);

  ZoomBar = bar("ZoomBar");
  ZoomBar->addAction(act("ZoomInAct"));
  ZoomBar->addAction(act("ZoomOutAct"));
  ZoomBar->addAction(GoParentAct);

  ImageBar = bar("ImageBar");
  for (const char* n : {"Rotate90ccwAct", "Rotate90Act", "Rotate180Act", "", "HMirrorAct", "VMirrorAct"}) {
    if (!*n) ImageBar->addSeparator();
    else ImageBar->addAction(act(n));
  }
}
