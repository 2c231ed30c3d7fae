// The left of the work area: the colour column and the tool box.
#include <QButtonGroup>
#include <QToolBar>

#include <algorithm>

#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"
#include "platform/ui/Resources.h"

// A fixed 60 px column: the colour grid takes all spare height, with the colour tool bar and the
// swatches below it.
QWidget* TMainForm::BuildColorColumn(QWidget* parent) {
  Panel4 = Named<TAdvPanel>(parent, "Panel4");
  Panel4->SetBevelOuter(plat::bvNone);
  Panel4->setFixedWidth(60);
  auto* col = BareLayout<QVBoxLayout>(Panel4, 2);
  ColorGrid = Named<plat::TDrawGrid>(Panel4, "ColorGrid");
  ColorGrid->SetFixedCols(0);
  ColorGrid->SetFixedRows(0);
  ColorGrid->SetLeftCol(0);
  ColorGrid->SetTopRow(0);
  ColorGrid->SetOptions(0);  // the cells draw their own shared lines
  ColorGrid->SetScrollBars(plat::ssNone);
  ColorGrid->setFocusPolicy(Qt::NoFocus);
  col->addWidget(ColorGrid, 1);
  ColorBar = Named<QToolBar>(Panel4, "ColorBar");
  ColorBar->setMovable(false);
  ColorBar->setIconSize(QSize(16, 16));
  for (auto [name, glyph] : {std::pair{"GetTranspColAct", "transparentcolor"},
                             std::pair{"GetInvColorAct", "invertingcolor"}}) {
    // Reuses the Colors menu's commands, so BuildMenus must already have created them. The icon
    // set here shows in the menu as well.
    plat::TAction* a = findChild<plat::TAction*>(name);
    a->setIcon(plat::GlyphIcon(glyph));
    ColorBar->addAction(a);
  }
  col->addWidget(ColorBar);
  col->addWidget(BuildSwatches(Panel4));
  return Panel4;
}

// The four work-colour swatches and the swap and palette buttons.
QWidget* TMainForm::BuildSwatches(QWidget* parent) {
  // A 3×2 grid: left and right colour, then mix colour and swap, then colour under the pointer and
  // palette.
  auto* swatches = Named<QWidget>(parent, "SwatchPanel");
  auto* sw = new QGridLayout(swatches);
  sw->setContentsMargins(2, 0, 2, 2);
  sw->setSpacing(2);
  auto swatch = [swatches](const char* name, const char* hint) {
    auto* p = Named<TAdvPanel>(swatches, name);
    p->setToolTip(hint);
    p->SetBevelOuter(plat::bvLowered);
    // Every swatch starts silver.
    p->SetColor(plat::clSilver);
    p->setFixedHeight(20);
    return p;
  };
  LeftColPanel = swatch("LeftColPanel", "Left color");
  RightColPanel = swatch("RightColPanel", "Right color");
  MColor = swatch("MColor", "Mix color");
  PreviewCol = swatch("PreviewCol", "Color under the pointer");
  auto button = [swatches](const char* name, const char* glyph, plat::TAction* action) {
    auto* b = Named<TAdvSpeedButton>(swatches, name);
    SetToolGlyph(*b, glyph);
    b->SetAction(action);
    b->setFixedHeight(20);
    return b;
  };
  // Both buttons take their command from the Colors menu.
  SwapColBtn = button("SwapColBtn", "swapcolors", findChild<plat::TAction*>("SwapColAct"));
  ChangePalBtn = button("ChangePalBtn", "palette", findChild<plat::TAction*>("PaletteEditorAct"));
  sw->addWidget(LeftColPanel, 0, 0);
  sw->addWidget(RightColPanel, 0, 1);
  sw->addWidget(MColor, 1, 0);
  sw->addWidget(SwapColBtn, 1, 1);
  sw->addWidget(PreviewCol, 2, 0);
  sw->addWidget(ChangePalBtn, 2, 1);
  return swatches;
}

QWidget* TMainForm::BuildToolBox(QWidget* parent) {
  Panel1 = Named<QWidget>(parent, "Panel1");
  auto* tools = new QVBoxLayout(Panel1);
  tools->setContentsMargins(1, 1, 1, 1);
  tools->setSpacing(1);
  Panel5 = Named<QWidget>(Panel1, "Panel5");
  auto* grid = BareLayout<QGridLayout>(Panel5, 0);
  // Field points at the member that receives each created button.
  const struct {
    TAdvSpeedButton** Field;
    const char* Name;
    const char* Hint;
    const char* Glyph;
  } buttons[] = {
      {&SelectBtn, "SelectBtn", "Select/Move tool\nLeft button - select\nRight button - move\n<ESC>", "select"},
      {&WandBtn, "WandBtn", "Color select.", "wand"},
      {&PencilBtn, "PencilBtn", "Pencil tool <Ctrl+P>", "pencil"},
      {&FillBtn, "FillBtn", "Flood fill tool <Ctrl+F>", "fill"},
      {&LineBtn, "LineBtn", "Line tool <Ctrl+L>", "line"},
      {&RectBtn, "RectBtn", "Edge based Rectangle <Ctrl+R>", "rect"},
      {&EllipseBtn, "EllipseBtn", "Edge based ellipse <Ctrl+E>", "ellipse"},
      {&CenterRectBtn, "CenterRectBtn", "Center based rectangle <Ctrl+Alt+R>", "centerrect"},
      {&CenterEllipseBtn, "CenterEllipseBtn", "Center based ellipse <Ctrl+Alt+E>", "centerellipse"},
      {&TextBtn, "TextBtn", "Text <Ctrl+T>", "text"},
      {&SetTransparentBtn, "SetTransparentBtn", "Set transparent color", "settransparent"},
  };
  int i = 0;
  for (const auto& d : buttons) {
    auto* b = Named<TAdvSpeedButton>(Panel5, d.Name);
    b->setToolTip(d.Hint);
    SetToolGlyph(*b, d.Glyph);
    // All eleven tool buttons share group index 1.
    b->SetGroupIndex(1);
    b->setFixedSize(24, 24);
    // Two buttons per row. For example, i = 10, the eleventh button, lands in row 5, column 0,
    // leaving that row's second cell empty.
    grid->addWidget(b, i / 2, i % 2);
    *d.Field = b;
    ++i;
  }
  tools->addWidget(Panel5, 0, Qt::AlignHCenter);
  BuildStyleBars(Panel1, *tools);
  tools->addStretch(1);
  // As wide as the longest caption of the bars at the user's font.
  int width = Panel5->sizeHint().width();
  // Measured after BuildStyleBars, because the bars exist only then. Hidden bars still report a
  // size hint. The extra 2 px covers the 1 px margins.
  for (QWidget* bar : {ClosedStyleBar, SelModeBar}) width = std::max(width, bar->sizeHint().width());
  Panel1->setFixedWidth(width + 2);
  return Panel1;
}

// Below the tools: the closed shapes' style and the selection mode, each
// shown while its tools are down.
void TMainForm::BuildStyleBars(QWidget* parent, QBoxLayout& layout) {
  auto bar = [parent](const char* name) {
    auto* b = Named<QToolBar>(parent, name);
    b->setOrientation(Qt::Vertical);
    return b;
  };
  ClosedStyleBar = bar("ClosedStyleBar");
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
  // Fill and outline is down at start.
  ctOutFillBtn->setChecked(true);
  ClosedStyleBar->hide();
  layout.addWidget(ClosedStyleBar);

  SelModeBar = bar("SelModeBar");
  PoorSelBtn = ToolButton(SelModeBar, "PoorSelBtn", "Normal", true);
  AddSelBtn = ToolButton(SelModeBar, "AddSelBtn", "Additive", true);
  SubSelBtn = ToolButton(SelModeBar, "SubSelBtn", "Subtractive", true);
  XorSelBtn = ToolButton(SelModeBar, "XorSelBtn", "XOR", true);
  auto* selGroup = new QButtonGroup(SelModeBar);
  // Exclusive: once Normal is checked, exactly one selection mode stays down.
  selGroup->setExclusive(true);
  for (QToolButton* b : {PoorSelBtn, AddSelBtn, SubSelBtn, XorSelBtn}) selGroup->addButton(b);
  PoorSelBtn->setChecked(true);
  SelModeBar->hide();
  layout.addWidget(SelModeBar);
}
