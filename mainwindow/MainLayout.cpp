// The main window's work area: the colour column, the tool box, the zoom
// area with the group preview, the 1:1 preview with the navigator, and the
// status bar. One builder per region, each returning its root widget.
#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QScrollArea>
#include <QStatusBar>

#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"
#include "mainwindow/imageBrowseUnit.h"

// Draws the symbol centred on a transparent 16×16 pixmap in bold dark blue. A single character is
// drawn at 13 px and longer text at 9 px so that it fits.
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

// Sets a grouped button's state while the group's exclusivity is switched off. An exclusive group
// would otherwise refuse to uncheck its checked button. When pressing a button down, every other
// button in the group is unchecked first. The group's exclusivity is restored at the end.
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

// Lays out, left to right: the colour column, a 3 px separator, the tool box, then a splitter
// holding the zoom area and the preview. BindTools runs only after BuildToolBox has created the
// buttons it uses.
void TMainForm::BuildWorkArea() {
  auto* central = Named<QWidget>(this, "Central");
  setCentralWidget(central);
  auto* row = BareLayout<QHBoxLayout>(central, 0);
  row->addWidget(BuildColorColumn(central));
  Splitter3 = Named<QWidget>(central, "Splitter3");
  Splitter3->setFixedWidth(3);
  row->addWidget(Splitter3);
  row->addWidget(BuildToolBox(central));
  BindTools();

  Splitter1 = Named<QSplitter>(central, "Splitter1", Qt::Horizontal);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(BuildZoomArea(Splitter1));
  Splitter1->addWidget(BuildPreviewArea(Splitter1));
  // Only the zoom area takes extra width. It starts at 420 px against 150 px for the preview.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setSizes({420, 150});
  row->addWidget(Splitter1, 1);
  // Shown while an image is current.
  Panel4->hide();
  Splitter3->hide();
  Panel1->hide();
  BuildStatusBar();
}

// Right: the 1:1 preview above the navigator.
QWidget* TMainForm::BuildPreviewArea(QWidget* parent) {
  PictureGridPanel = Named<QWidget>(parent, "PictureGridPanel");
  auto* right = BareLayout<QVBoxLayout>(PictureGridPanel);
  ViewBox = Named<QScrollArea>(PictureGridPanel, "ViewBox");
  ViewBox->setBackgroundRole(QPalette::Button);
  // Created without a parent; setWidget hands it to the scroll area. With resizing off, the paint
  // box keeps its own size, and the scroll area scrolls it.
  ViewImg = Named<plat::TPaintBox>(nullptr, "ViewImg");
  ViewBox->setWidget(ViewImg);
  ViewBox->setWidgetResizable(false);
  right->addWidget(ViewBox, 1);
  Navigator = new TImageBrowseFrm(PictureGridPanel);
  // Stretch 1 against 2: the navigator gets twice the preview's share of extra height.
  right->addWidget(Navigator, 2);
  return PictureGridPanel;
}

// Bottom: four fixed panels in a fixed-pitch font.
void TMainForm::BuildStatusBar() {
  StatBar = Named<QStatusBar>(this, "StatBar");
  StatBar->setSizeGripEnabled(false);
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(8);
  // Each panel is named from StatPanels' size before the push, so StatPanel0 to StatPanel3 match
  // their indices. Widths are 220, 150, 220 and 50 px.
  for (int w : {220, 150, 220, 50}) {
    auto* l = Named<QLabel>(StatBar, ("StatPanel" + std::to_string(StatPanels.size())).c_str());
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setFont(mono);
    l->setFixedWidth(w);
    StatBar->addWidget(l);
    StatPanels.push_back(l);
  }
  setStatusBar(StatBar);
}
