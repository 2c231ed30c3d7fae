// The main window's menus and tool bars; a command is disabled until its
// handler is bound.
#include <QMenuBar>
#include <QStyle>

#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"
#include "platform/ui/Resources.h"

plat::TAction* TMainForm::MakeAction(const char* name, const char* caption, const QKeySequence& key) {
  // Registered in ActionList1, so findChild and the help bindings can reach it by object name.
  auto* a = new plat::TAction(this, &ActionList1);
  a->setObjectName(name);
  a->setText(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  // The shortcut works anywhere in the window. Adding the action to the window keeps its shortcut
  // live even when the action sits in no visible menu or bar.
  a->setShortcutContext(Qt::WindowShortcut);
  // A command whose handler is not bound stays disabled.
  a->setEnabled(false);
  addAction(a);
  return a;
}

plat::TAction* TMainForm::MenuItem(QMenu* menu, const char* name, const char* caption,
                                   const QKeySequence& key) {
  plat::TAction* a = MakeAction(name, caption, key);
  menu->addAction(a);
  return a;
}

// This order fixes the menus' positions in the menu bar, which BindHelp's MenuContexts follows.
void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  BuildFileMenu(bar);
  BuildEditMenu(bar);
  BuildViewMenu(bar);
  BuildImageMenu(bar);
  BuildColorsMenu(bar);
  BuildToolsMenu(bar);
  BuildHelpMenus(bar);
}

void TMainForm::BuildFileMenu(QMenuBar* bar) {
  FileMenu = bar->addMenu("&File");
  FileMenu->setObjectName("File1");
  NewImageAct = MenuItem(FileMenu, "NewImageAct", "&New", QKeySequence("Ctrl+N"));
  OpenAct = MenuItem(FileMenu, "OpenAct", "&Open", QKeySequence("Ctrl+O"));
  SaveAct = MenuItem(FileMenu, "SaveAct", "&Save", QKeySequence("Ctrl+S"));
  SaveAsAct = MenuItem(FileMenu, "SaveAsAct", "Save &As", QKeySequence("Ctrl+Alt+S"));
  FileMenu->addSeparator();
  CloseAct = MenuItem(FileMenu, "CloseAct", "&Close", QKeySequence("Ctrl+F4"));
  CloseAllAct = MenuItem(FileMenu, "CloseAllAct", "Close All", QKeySequence("Shift+Ctrl+F4"));
  FileMenu->addSeparator();
  ExitAct = MenuItem(FileMenu, "ExitAct", "&Exit");

  // A standalone menu, not in the menu bar; the Open button shows it as its drop-down.
  MRUMenu = Named<QMenu>(this, "MRUMenu");
  CleanupMRUAct = MakeAction("CleanupMRUAct", "Cleanup &MRU list");
  MRUMenu->addAction(CleanupMRUAct);
  MRUMenu->addSeparator();
}

void TMainForm::BuildEditMenu(QMenuBar* bar) {
  QMenu* edit = bar->addMenu("&Edit");
  MenuItem(edit, "UndoAct", "&Undo", QKeySequence("Ctrl+Z"));
  MenuItem(edit, "RedoAct", "&Redo", QKeySequence("Shift+Ctrl+Z"));
  edit->addSeparator();
  MenuItem(edit, "CutAct", "Cu&t", QKeySequence("Ctrl+X"));
  MenuItem(edit, "CopyAct", "&Copy", QKeySequence("Ctrl+C"));
  MenuItem(edit, "PasteAct", "&Paste", QKeySequence("Ctrl+V"));
  edit->addSeparator();
  MenuItem(edit, "SelectAllAct", "Select &All", QKeySequence("Ctrl+A"));
  MenuItem(edit, "UnselectAct", "U&nselect all", QKeySequence("Shift+Ctrl+A"));
  edit->addSeparator();
  MenuItem(edit, "FillSelectionAct", "Fill selection", QKeySequence(Qt::Key_Insert));
  MenuItem(edit, "DelSelctionAct", "Delete selection", QKeySequence(Qt::Key_Delete));
}

void TMainForm::BuildViewMenu(QMenuBar* bar) {
  QMenu* view = bar->addMenu("&View");
  MenuItem(view, "ZoomInAct", "Zoom &In", QKeySequence(Qt::Key_PageUp));
  MenuItem(view, "ZoomOutAct", "Zoom &Out", QKeySequence(Qt::Key_PageDown));
  view->addSeparator();
  ToggleGridAct = MenuItem(view, "ToggleGridAct", "View/Hide &Grid", QKeySequence("Ctrl+G"));
  ToggleSelectAct = MenuItem(view, "ToggleSelectAct", "View/Hide Selection");
  // Checkable, so the command's state shows in the menu and on the View bar.
  ToggleGridAct->setCheckable(true);
  ToggleSelectAct->setCheckable(true);
  view->addSeparator();
  GoParentAct = MenuItem(view, "GoParentAct", "View all frames", QKeySequence("Ctrl+Backspace"));
}

void TMainForm::BuildImageMenu(QMenuBar* bar) {
  QMenu* image = bar->addMenu("&Image");
  MenuItem(image, "PropEditAct", "&Properties", QKeySequence("Ctrl+Return"));
  image->addSeparator();
  MenuItem(image, "Rotate180Act", "Rotate by 180°");
  MenuItem(image, "Rotate90Act", "Rotate by 90° cw");
  MenuItem(image, "Rotate90ccwAct", "Rotate by 90° ccw");
  MenuItem(image, "HMirrorAct", "Horizontal mirror");
  MenuItem(image, "VMirrorAct", "Vertical mirror");
  image->addSeparator();
  // Filters takes the Image menu's help context in BindHelp.
  QMenu* filters = image->addMenu("&Filters");
  MenuItem(filters, "GrayscaleAct", "&Grayscale selection");
  MenuItem(filters, "GrayAndBlendAct", "&Make \"disabled\"");
}

void TMainForm::BuildColorsMenu(QMenuBar* bar) {
  QMenu* colors = bar->addMenu("&Colors");
  MenuItem(colors, "GetTranspColAct", "&Transparent color");
  MenuItem(colors, "GetInvColorAct", "&Inverting color");
  MenuItem(colors, "SwapColAct", "&Swap work colors", QKeySequence("Ctrl+Q"));
  colors->addSeparator();
  MenuItem(colors, "PaletteEditorAct", "Palette editor");
  colors->addSeparator();
  MenuItem(colors, "ToggleSmoothAct", "&Gradient colors", QKeySequence("Ctrl+D"));
  MenuItem(colors, "NextColAct", "&Next", QKeySequence(Qt::Key_F12));
  MenuItem(colors, "PrevColAct", "&Prev", QKeySequence(Qt::Key_F11));
}

void TMainForm::BuildToolsMenu(QMenuBar* bar) {
  QMenu* tools = bar->addMenu("&Tools");
  MenuItem(tools, "Select1", "&Select", QKeySequence(Qt::Key_Escape));
  MenuItem(tools, "Magicwand1", "Magic &wand", QKeySequence("Ctrl+W"));
  MenuItem(tools, "Pencil1", "&Pencil", QKeySequence("Ctrl+P"));
  MenuItem(tools, "Fill1", "&Fill", QKeySequence("Ctrl+F"));
  MenuItem(tools, "Line1", "&Line", QKeySequence("Ctrl+L"));
  MenuItem(tools, "Rectangle1", "&Rectangle", QKeySequence("Ctrl+R"));
  MenuItem(tools, "Ellipse1", "&Ellipse", QKeySequence("Ctrl+E"));
  MenuItem(tools, "CenterRectAct1", "Center rectangle", QKeySequence("Ctrl+Alt+R"));
  MenuItem(tools, "Centerellipse1", "Center ellipse", QKeySequence("Ctrl+Alt+E"));
  MenuItem(tools, "Text1", "&Text", QKeySequence("Ctrl+T"));
  MenuItem(tools, "Settransparentcolor1", "Set transparent color", QKeySequence("Ctrl+B"));
}

void TMainForm::BuildHelpMenus(QMenuBar* bar) {
  QMenu* config = bar->addMenu("C&onfiguration");
  Options1 = MenuItem(config, "Options1", "&Options");

  QMenu* help = bar->addMenu("&Help");
  MenuItem(help, "Contents1", "&Contents");
  MenuItem(help, "Index1", "&Index");
  help->addSeparator();
  MenuItem(help, "WelcometoBrixel1", "&Welcome to Brixel");
  help->addSeparator();
  MenuItem(help, "About1", "&About Brixel");
}

// The hint serves as both tooltip and caption.
QToolButton* TMainForm::ToolButton(QToolBar* bar, const char* name, const char* hint, bool checkable) {
  auto* b = Named<QToolButton>(bar, name);
  b->setToolTip(hint);
  b->setText(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

// act dereferences what findChild returns, so BuildMenus must run before this.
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
  // Clicking the button runs Open; its arrow opens the recent-files menu.
  OpenBtn->setPopupMode(QToolButton::MenuButtonPopup);
  OpenBtn->setMenu(MRUMenu);
  OpenBtn->setAutoRaise(true);
  FileBar->addWidget(OpenBtn);
  SaveAct->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  FileBar->addAction(SaveAct);

  const std::pair<const char*, const char*> glyphs[] = {
      {"UndoAct", "undo"},           {"RedoAct", "redo"},           {"CutAct", "cut"},
      {"CopyAct", "copy"},           {"PasteAct", "paste"},         {"ToggleGridAct", "grid"},
      {"ToggleSelectAct", "selection"}, {"ToggleSmoothAct", "gradient"}, {"ZoomInAct", "zoomin"},
      {"ZoomOutAct", "zoomout"},     {"GoParentAct", "allframes"},  {"Rotate90ccwAct", "rotate90ccw"},
      {"Rotate90Act", "rotate90cw"}, {"Rotate180Act", "rotate180"}, {"HMirrorAct", "hmirror"},
      {"VMirrorAct", "vmirror"}};
  // Icons are set on the shared commands, so they also show beside the menu items.
  for (const auto& [name, glyph] : glyphs) act(name)->setIcon(plat::GlyphIcon(glyph));

  EditBar = bar("EditBar");
  // An empty name marks a separator; ImageBar below uses the same convention.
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
  // Index 2 selects "400%".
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
