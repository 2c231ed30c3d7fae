// The main window's components: menus, tool bars, work areas and status bar.
#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/ui/BitmapBridge.h"

namespace {

QWidget* NamedPanel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  return w;
}

// A tool-bar glyph: a short symbol drawn in the button's text colour.
QIcon Glyph(const QString& symbol) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QFont f("DejaVu Sans");
  f.setPixelSize(symbol.size() > 1 ? 9 : 13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0, 0, 96));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, symbol);
  p.end();
  QIcon icon(pm);
  return icon;
}

}  // namespace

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

  MRUMenu = new QMenu(this);
  MRUMenu->setObjectName("MRUMenu");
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
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setText(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

void TMainForm::BuildToolBars() {
  auto bar = [this](const char* name) {
    auto* b = new QToolBar(name, this);
    b->setObjectName(name);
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
  OpenBtn = new QToolButton(FileBar);
  OpenBtn->setObjectName("OpenBtn");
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
  ZoomCombo = new QComboBox(ViewBar);
  ZoomCombo->setObjectName("ZoomCombo");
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

void SetGroupedDown(QToolButton* button, bool down) {
  QButtonGroup* group = button->group();
  const bool exclusive = group && group->exclusive();
  if (group) group->setExclusive(false);
  if (down && group)
    for (QAbstractButton* b : group->buttons())
      if (b != button) b->setChecked(false);
  button->setChecked(down);
  if (group) group->setExclusive(exclusive);
}

void TMainForm::BuildWorkArea() {
  auto* central = new QWidget(this);
  central->setObjectName("Central");
  setCentralWidget(central);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // Left: the colour column and the tool box.
  Panel4 = new TAdvPanel(central);
  Panel4->setObjectName("Panel4");
  Panel4->SetBevelOuter(plat::bvNone);
  Panel4->setFixedWidth(60);
  auto* col = new QVBoxLayout(Panel4);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  ColorGrid = new plat::TDrawGrid(Panel4);
  ColorGrid->setObjectName("ColorGrid");
  ColorGrid->SetFixedCols(0);
  ColorGrid->SetFixedRows(0);
  ColorGrid->SetLeftCol(0);
  ColorGrid->SetTopRow(0);
  ColorGrid->SetOptions(0);  // the cells draw their own shared lines
  ColorGrid->SetScrollBars(plat::ssNone);
  ColorGrid->setFocusPolicy(Qt::NoFocus);
  col->addWidget(ColorGrid, 1);
  ColorBar = new QToolBar(Panel4);
  ColorBar->setObjectName("ColorBar");
  ColorBar->setMovable(false);
  ColorBar->setIconSize(QSize(16, 16));
  for (auto [name, symbol] : {std::pair{"GetTranspColAct", "Tr"}, std::pair{"GetInvColorAct", "Inv"}}) {
    plat::TAction* a = findChild<plat::TAction*>(name);
    a->setIcon(Glyph(symbol));
    ColorBar->addAction(a);
  }
  col->addWidget(ColorBar);
  auto* swatches = NamedPanel(Panel4, "SwatchPanel");
  auto* sw = new QGridLayout(swatches);
  sw->setContentsMargins(2, 0, 2, 2);
  sw->setSpacing(2);
  auto swatch = [swatches](const char* name, const char* hint) {
    auto* p = new TAdvPanel(swatches);
    p->setObjectName(name);
    p->setToolTip(hint);
    p->SetBevelOuter(plat::bvLowered);
    p->SetColor(plat::clSilver);
    p->setFixedHeight(20);
    return p;
  };
  LeftColPanel = swatch("LeftColPanel", "Left color");
  RightColPanel = swatch("RightColPanel", "Right color");
  MColor = swatch("MColor", "Mix color");
  PreviewCol = swatch("PreviewCol", "Color under the pointer");
  // Glyph on the button face, whose colour the bottom-left pixel makes transparent.
  auto button = [swatches](const char* name, const char* symbol, plat::TAction* action) {
    auto* b = new TAdvSpeedButton(swatches);
    b->setObjectName(name);
    QImage face(16, 16, QImage::Format_RGB32);
    face.fill(plat::ToQColor(plat::clBtnFace));
    QPainter p(&face);
    p.drawPixmap(0, 0, Glyph(QString::fromUtf8(symbol)).pixmap(16, 16));
    p.end();
    plat::TBitmap glyph;
    plat::AssignQImage(glyph, face);
    b->SetGlyph(glyph);
    b->SetAction(action);
    b->setFixedHeight(20);
    return b;
  };
  SwapColBtn = button("SwapColBtn", "\u21C4", findChild<plat::TAction*>("SwapColAct"));
  ChangePalBtn = button("ChangePalBtn", "Pal", findChild<plat::TAction*>("PaletteEditorAct"));
  sw->addWidget(LeftColPanel, 0, 0);
  sw->addWidget(RightColPanel, 0, 1);
  sw->addWidget(MColor, 1, 0);
  sw->addWidget(SwapColBtn, 1, 1);
  sw->addWidget(PreviewCol, 2, 0);
  sw->addWidget(ChangePalBtn, 2, 1);
  col->addWidget(swatches);
  Splitter3 = NamedPanel(central, "Splitter3");
  Splitter3->setFixedWidth(3);
  Panel1 = NamedPanel(central, "Panel1");
  Panel1->setFixedWidth(52);
  auto* tools = new QVBoxLayout(Panel1);
  tools->setContentsMargins(1, 1, 1, 1);
  tools->setSpacing(1);
  Panel5 = NamedPanel(Panel1, "Panel5");
  auto* grid = new QGridLayout(Panel5);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  TAdvSpeedButton** buttons[] = {&SelectBtn,  &WandBtn,       &PencilBtn,        &FillBtn, &LineBtn,
                                 &RectBtn,    &EllipseBtn,    &CenterRectBtn,    &CenterEllipseBtn,
                                 &TextBtn,    &SetTransparentBtn};
  const char* names[] = {"SelectBtn",  "WandBtn",       "PencilBtn",        "FillBtn", "LineBtn", "RectBtn",
                         "EllipseBtn", "CenterRectBtn", "CenterEllipseBtn", "TextBtn", "SetTransparentBtn"};
  const char* hints[] = {"Select/Move tool\nLeft button - select\nRight button - move\n<ESC>",
                         "Color select.",
                         "Pencil tool <Ctrl+P>",
                         "Flood fill tool <Ctrl+F>",
                         "Line tool <Ctrl+L>",
                         "Edge based Rectangle <Ctrl+R>",
                         "Edge based ellipse <Ctrl+E>",
                         "Center based rectangle <Ctrl+Alt+R>",
                         "Center based ellipse <Ctrl+Alt+E>",
                         "Text <Ctrl+T>",
                         "Set transparent color"};
  const char* captions[] = {"S", "W", "P", "F", "L", "R", "E", "CR", "CE", "T", "TC"};
  for (int i = 0; i < 11; ++i) {
    auto* b = new TAdvSpeedButton(Panel5);
    b->setObjectName(names[i]);
    b->setToolTip(hints[i]);
    b->SetCaption(captions[i]);
    b->SetShowCaption(true);
    b->SetGroupIndex(1);
    b->setFixedSize(24, 24);
    grid->addWidget(b, i / 2, i % 2);
    *buttons[i] = b;
  }
  tools->addWidget(Panel5);

  ClosedStyleBar = new QToolBar(Panel1);
  ClosedStyleBar->setObjectName("ClosedStyleBar");
  ClosedStyleBar->setOrientation(Qt::Vertical);
  ctFillOnlyBtn = ToolButton(ClosedStyleBar, "ctFillOnlyBtn", "Fill only", true);
  ctOutFillBtn = ToolButton(ClosedStyleBar, "ctOutFillBtn", "Fill and outline", true);
  ctOutlineBtn = ToolButton(ClosedStyleBar, "ctOutlineBtn", "Outline only", true);
  // All three may be up.
  auto* closedGroup = new QButtonGroup(ClosedStyleBar);
  closedGroup->setExclusive(false);
  for (QToolButton* b : {ctFillOnlyBtn, ctOutFillBtn, ctOutlineBtn}) {
    closedGroup->addButton(b);
    connect(b, &QToolButton::toggled, this, [b](bool on) {
      if (on) SetGroupedDown(b, true);
    });
  }
  ctOutFillBtn->setChecked(true);
  ClosedStyleBar->hide();
  tools->addWidget(ClosedStyleBar);

  SelModeBar = new QToolBar(Panel1);
  SelModeBar->setObjectName("SelModeBar");
  SelModeBar->setOrientation(Qt::Vertical);
  PoorSelBtn = ToolButton(SelModeBar, "PoorSelBtn", "Normal", true);
  AddSelBtn = ToolButton(SelModeBar, "AddSelBtn", "Additive", true);
  SubSelBtn = ToolButton(SelModeBar, "SubSelBtn", "Subtractive", true);
  XorSelBtn = ToolButton(SelModeBar, "XorSelBtn", "XOR", true);
  auto* selGroup = new QButtonGroup(SelModeBar);
  selGroup->setExclusive(true);
  for (QToolButton* b : {PoorSelBtn, AddSelBtn, SubSelBtn, XorSelBtn}) selGroup->addButton(b);
  PoorSelBtn->setChecked(true);
  SelModeBar->hide();
  tools->addWidget(SelModeBar);
  tools->addStretch(1);
  BindTools();

  // Centre: the property strip, the canvas with its scroll bars, the frame preview.
  Splitter1 = new QSplitter(Qt::Horizontal, central);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setChildrenCollapsible(false);
  BackZoomPanel = NamedPanel(Splitter1, "BackZoomPanel");
  auto* centre = new QGridLayout(BackZoomPanel);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->setSpacing(0);
  AdvPanel3 = new TAdvPanel(BackZoomPanel);
  AdvPanel3->setObjectName("AdvPanel3");
  auto* strip = new QVBoxLayout(AdvPanel3);
  strip->setContentsMargins(0, 0, 0, 0);
  pnlProperties = NamedPanel(AdvPanel3, "pnlProperties");
  pnlProperties->hide();
  strip->addWidget(pnlProperties);
  centre->addWidget(AdvPanel3, 0, 0, 1, 2);
  ZoomPanel = new TAdvPanel(BackZoomPanel);
  ZoomPanel->setObjectName("ZoomPanel");
  ZoomPanel->SetColor(plat::clGray);
  ZoomPanel->SetBevelOuter(plat::bvNone);
  centre->addWidget(ZoomPanel, 1, 0);
  ZoomBox = new plat::TPaintBox(ZoomPanel);
  ZoomBox->setObjectName("ZoomBox");
  pnlGroup = NamedPanel(ZoomPanel, "pnlGroup");
  auto* groupLayout = new QVBoxLayout(pnlGroup);
  groupLayout->setContentsMargins(0, 0, 0, 0);
  auto* groupBar = new QToolBar(pnlGroup);
  groupBar->setObjectName("GroupBar");
  groupBar->addAction(MakeAction("AddFrameAct", "&Add new frame"));
  groupBar->addAction(MakeAction("InsertFrameAct", "&Insert new frame", QKeySequence("Ctrl+Ins")));
  groupBar->addAction(MakeAction("DelFrameAct", "&Delete frame", QKeySequence("Ctrl+Del")));
  groupBar->addSeparator();
  groupBar->addAction(MakeAction("MovieAct", "&Play"));
  groupLayout->addWidget(groupBar);
  GroupPreview = new TPicDrawGrid(pnlGroup);
  GroupPreview->setObjectName("GroupPreview");
  groupLayout->addWidget(GroupPreview, 1);
  pnlGroup->hide();
  auto* fill = new QVBoxLayout(ZoomPanel);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(pnlGroup);
  VScr = new QScrollBar(Qt::Vertical, BackZoomPanel);
  VScr->setObjectName("VScr");
  VScr->hide();
  centre->addWidget(VScr, 1, 1);
  HScr = new QScrollBar(Qt::Horizontal, BackZoomPanel);
  HScr->setObjectName("HScr");
  HScr->hide();
  centre->addWidget(HScr, 2, 0);
  centre->setRowStretch(1, 1);
  centre->setColumnStretch(0, 1);

  // Right: the 1:1 preview above the navigator.
  PictureGridPanel = NamedPanel(Splitter1, "PictureGridPanel");
  auto* right = new QVBoxLayout(PictureGridPanel);
  right->setContentsMargins(0, 0, 0, 0);
  ViewBox = new QScrollArea(PictureGridPanel);
  ViewBox->setObjectName("ViewBox");
  ViewBox->setBackgroundRole(QPalette::Button);
  ViewImg = new plat::TPaintBox;
  ViewImg->setObjectName("ViewImg");
  ViewBox->setWidget(ViewImg);
  ViewBox->setWidgetResizable(false);
  right->addWidget(ViewBox, 1);
  Navigator = new TImageBrowseFrm(PictureGridPanel);
  right->addWidget(Navigator, 2);
  Splitter1->addWidget(BackZoomPanel);
  Splitter1->addWidget(PictureGridPanel);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setSizes({420, 150});

  row->addWidget(Panel4);
  row->addWidget(Splitter3);
  row->addWidget(Panel1);
  row->addWidget(Splitter1, 1);
  Panel4->hide();
  Splitter3->hide();
  Panel1->hide();

  // Bottom: four fixed panels in a fixed-pitch font.
  StatBar = new QStatusBar(this);
  StatBar->setObjectName("StatBar");
  StatBar->setSizeGripEnabled(false);
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(8);
  for (int w : {220, 150, 220, 50}) {
    auto* l = new QLabel(StatBar);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setFont(mono);
    l->setFixedWidth(w);
    StatBar->addWidget(l);
    StatPanels.push_back(l);
  }
  setStatusBar(StatBar);
}
