// The centre of the work area: the property strip, the canvas with its
// scroll bars, and the group preview that replaces the canvas for a group.
#include <QScrollBar>
#include <QToolBar>

#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"

// Row 0 is the property strip across both columns. Row 1 holds the zoom panel with the vertical
// scroll bar beside it. Row 2 holds the horizontal scroll bar under the panel. Only the zoom
// panel's row and column grow.
QWidget* TMainForm::BuildZoomArea(QWidget* parent) {
  BackZoomPanel = Named<QWidget>(parent, "BackZoomPanel");
  auto* centre = BareLayout<QGridLayout>(BackZoomPanel, 0);
  AdvPanel3 = Named<TAdvPanel>(BackZoomPanel, "AdvPanel3");
  auto* strip = BareLayout<QVBoxLayout>(AdvPanel3);
  pnlProperties = Named<QWidget>(AdvPanel3, "pnlProperties");
  pnlProperties->hide();
  strip->addWidget(pnlProperties);
  centre->addWidget(AdvPanel3, 0, 0, 1, 2);
  ZoomPanel = Named<TAdvPanel>(BackZoomPanel, "ZoomPanel");
  ZoomPanel->SetColor(plat::clGray);
  ZoomPanel->SetBevelOuter(plat::bvNone);
  centre->addWidget(ZoomPanel, 1, 0);
  // ZoomBox is a child of ZoomPanel but is kept out of its layout, which places only the group
  // area.
  ZoomBox = Named<plat::TPaintBox>(ZoomPanel, "ZoomBox");
  QWidget* group = BuildGroupArea(ZoomPanel);
  BareLayout<QVBoxLayout>(ZoomPanel)->addWidget(group);
  // Both scroll bars start hidden.
  VScr = Named<QScrollBar>(BackZoomPanel, "VScr", Qt::Vertical);
  VScr->hide();
  centre->addWidget(VScr, 1, 1);
  HScr = Named<QScrollBar>(BackZoomPanel, "HScr", Qt::Horizontal);
  HScr->hide();
  centre->addWidget(HScr, 2, 0);
  centre->setRowStretch(1, 1);
  centre->setColumnStretch(0, 1);
  return BackZoomPanel;
}

// A tool bar of frame commands above the preview grid, which takes the remaining height. The
// commands start disabled through MakeAction, and the whole area starts hidden.
QWidget* TMainForm::BuildGroupArea(QWidget* parent) {
  pnlGroup = Named<QWidget>(parent, "pnlGroup");
  auto* groupLayout = BareLayout<QVBoxLayout>(pnlGroup);
  auto* groupBar = Named<QToolBar>(pnlGroup, "GroupBar");
  groupBar->addAction(MakeAction("AddFrameAct", "&Add new frame"));
  groupBar->addAction(MakeAction("InsertFrameAct", "&Insert new frame", QKeySequence("Ctrl+Ins")));
  groupBar->addAction(MakeAction("DelFrameAct", "&Delete frame", QKeySequence("Ctrl+Del")));
  groupBar->addSeparator();
  groupBar->addAction(MakeAction("MovieAct", "&Play"));
  groupLayout->addWidget(groupBar);
  GroupPreview = Named<TPicDrawGrid>(pnlGroup, "GroupPreview");
  groupLayout->addWidget(GroupPreview, 1);
  pnlGroup->hide();
  return pnlGroup;
}
