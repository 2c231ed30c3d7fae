// The centre of the work area: the property strip, the canvas with its
// scroll bars, and the group preview that replaces the canvas for a group.
#include <QScrollBar>
#include <QToolBar>

#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"
#include "platform/ui/Resources.h"

QWidget* TMainForm::BuildZoomArea(QWidget* parent) {
  BackZoomPanel = Named<QWidget>(parent, "BackZoomPanel");
  auto* centre = BareLayout<QGridLayout>(BackZoomPanel, 0);
  AdvPanel3 = Named<TAdvPanel>(BackZoomPanel, "AdvPanel3");
  // The panel is placed by hand: centred, and the strip as high as it.
  BuildPropertyPanel(AdvPanel3);
  AdvPanel3->setFixedHeight(8);
  centre->addWidget(AdvPanel3, 0, 0, 1, 2);
  ZoomPanel = Named<TAdvPanel>(BackZoomPanel, "ZoomPanel");
  ZoomPanel->SetColor(plat::clGray);
  ZoomPanel->SetBevelOuter(plat::bvNone);
  centre->addWidget(ZoomPanel, 1, 0);
  ZoomBox = Named<plat::TPaintBox>(ZoomPanel, "ZoomBox");
  QWidget* group = BuildGroupArea(ZoomPanel);
  BareLayout<QVBoxLayout>(ZoomPanel)->addWidget(group);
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

QWidget* TMainForm::BuildGroupArea(QWidget* parent) {
  pnlGroup = Named<QWidget>(parent, "pnlGroup");
  auto* groupLayout = BareLayout<QVBoxLayout>(pnlGroup);
  auto* groupBar = Named<QToolBar>(pnlGroup, "GroupBar");
  const struct {
    const char *Name, *Caption, *Key, *Glyph;
    bool Separated;
  } commands[] = {{"AddFrameAct", "&Add new frame", "", "frameadd", false},
                  {"InsertFrameAct", "&Insert new frame", "Ctrl+Ins", "frameinsert", false},
                  {"DelFrameAct", "&Delete frame", "Ctrl+Del", "framedelete", false},
                  {"MovieAct", "&Play", "", "player_play", true}};
  for (const auto& c : commands) {
    if (c.Separated) groupBar->addSeparator();
    plat::TAction* a = MakeAction(c.Name, c.Caption, QKeySequence(c.Key));
    a->setIcon(plat::GlyphIcon(c.Glyph));
    groupBar->addAction(a);
  }
  groupLayout->addWidget(groupBar);
  GroupPreview = Named<TPicDrawGrid>(pnlGroup, "GroupPreview");
  groupLayout->addWidget(GroupPreview, 1);
  pnlGroup->hide();
  return pnlGroup;
}
