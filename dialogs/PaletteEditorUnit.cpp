// The palette editor's window: its actions, the three panels and the status bar.
#include "dialogs/PaletteEditorUnit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>

#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/DialogBuild.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

using namespace plat;

namespace {

// With a width, the label is that wide and at least 16 pixels high; without one, it shrinks to its
// text.
QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w = 0) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  if (w > 0)
    l->resize(w, std::max(16, l->sizeHint().height()));
  else
    l->adjustSize();
  return l;
}

QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value, QRect geometry) {
  auto* s = Named<QSpinBox>(parent, name);
  // The range is set before the value, so the value is not clamped to the spin box's previous
  // range.
  s->setRange(lo, hi);
  s->setValue(value);
  s->setGeometry(geometry);
  return s;
}

TAdvPanel* Swatch(QWidget* parent, const char* name, QRect geometry) {
  auto* p = Named<TAdvPanel>(parent, name);
  p->SetColor(clSilver);
  p->SetBevelOuter(bvLowered);
  p->setGeometry(geometry);
  return p;
}

}  // namespace

// BuildActions must run before the layout because it creates the menu bar and tool bar placed
// there. BindColorGrid must run after BuildBody, which creates ColorGrid.
TfrmPaletteEditor::TfrmPaletteEditor(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      ActionList1(this) {
  setWindowTitle("Palette editor");
  plat::SetHelpContext(this, 51);
  // These sizes are provisional; the width is recomputed once the panels are laid out.
  setMinimumSize(524, 380);
  setMaximumWidth(524);
  resize(524, 400);
  SilverBackground(this);
  BuildActions();

  QWidget* body = BuildBody();
  QWidget* status = BuildStatusBar();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->setMenuBar(PaletteMenu);
  outer->addWidget(ToolBar1);
  // Only the body stretches, so extra height goes to the grids and not to the tool bar or status
  // bar.
  outer->addWidget(body, 1);
  outer->addWidget(status);
  BindColorGrid();

  // 524 pixels wide, or as wide as the three panels need at the user's font.
  const int width = std::max(524, outer->totalMinimumSize().width());
  // Equal minimum and maximum widths allow the window to be resized only vertically.
  setMinimumWidth(width);
  setMaximumWidth(width);
  resize(width, height());

  // FormCreate
  ImportPaletteFrame->SetMarkSelection(true);
  // The edited palette starts in a fresh buffer, and SetPalette with that same buffer only lays
  // the grid out for it.
  Palette = std::make_unique<TWorkPalette>();
  SetPalette(Palette.get());
}

// The left grid panel is 148 pixels and the middle column is fixed, so all spare width goes to the
// stored palettes.
QWidget* TfrmPaletteEditor::BuildBody() {
  auto* body = new QWidget(this);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  pnlLeft = Named<TAdvPanel>(body, "pnlLeft");
  pnlLeft->SetColor(clSilver);
  pnlLeft->setFixedWidth(148);
  ColorGrid = MakePaletteGrid(pnlLeft);
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(ColorGrid);
  row->addWidget(pnlLeft);
  row->addWidget(BuildMiddle(body));
  row->addWidget(BuildStored(body), 1);
  return body;
}

// The mixer, the gradient strip and the two information boxes.
QWidget* TfrmPaletteEditor::BuildMiddle(QWidget* parent) {
  auto* middle = Named<QWidget>(parent, "Panel5");
  auto* midLayout = new QVBoxLayout(middle);
  midLayout->setContentsMargins(4, 4, 4, 4);
  midLayout->addWidget(BuildMixer(middle));
  midLayout->addWidget(BuildGradient(middle));
  auto* infos = new QHBoxLayout;
  // The left box describes the edited grid's selection and the right box the stored palette's
  // selection.
  infos->addWidget(BuildInfo(middle, "Panel2", lblIndexL, lblRGBL, lblHTMLL));
  infos->addWidget(BuildInfo(middle, "Panel3", lblIndexR, lblRGBR, lblHTMLR));
  midLayout->addLayout(infos);
  midLayout->addStretch(1);
  // The mixer and the strip are laid out for 272 pixels; the information
  // boxes may need more.
  middle->setFixedWidth(std::max(272, midLayout->totalMinimumSize().width()));
  return middle;
}

QWidget* TfrmPaletteEditor::BuildStatusBar() {
  auto* status = Named<QWidget>(this, "StatBar");
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(2, 1, 2, 1);
  // Panel 0 shows RGB, panel 1 the HTML code and panel 2 the hovered cell's coordinates.
  const int widths[3] = {120, 100, 100};
  for (int i = 0; i < 3; ++i) {
    StatPanels[i] = new QLabel(status);
    StatPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatPanels[i]->setFixedWidth(widths[i]);
    statusRow->addWidget(StatPanels[i]);
  }
  statusRow->addStretch(1);
  return status;
}

// The grid's drawing, choice, hover and both ends of a colour's drag.
void TfrmPaletteEditor::BindColorGrid() {
  ColorGrid->OnDrawCell = [this](TDrawGrid&, int c, int r, const QRect& rect, TGridDrawState, QPainter& p) {
    ColorGridDrawCell(c, r, rect, p);
  };
  ColorGrid->OnSelectCell = [this](TDrawGrid&, int c, int r, bool&) { ColorGridSelectCell(c, r); };
  ColorGrid->OnMouseMove = [this](TDrawGrid&, TShiftState, int x, int y) { ColorGridMouseMove(x, y); };
  // The viewport is not a TPanel, so MakeDragSource sets no press handler for it, and the next
  // lines start the drag on a left press themselves.
  MakeDragSource(ColorGrid->viewport(), [this] { return ColorGridStartDrag(); });
  ColorGrid->OnMouseDown = [this](TDrawGrid&, TMouseButton b, TShiftState, int x, int y) {
    if (b == mbLeft) BeginDrag(ColorGrid->viewport(), x, y);
  };
  TDragControl& target = DragControl(ColorGrid->viewport());
  target.OnDragOver = [this](TDragObject& s, int x, int y, TDragState st, bool& a) {
    ColorGridDragOver(s, x, y, st, a);
  };
  target.OnDragDrop = [this](TDragObject& s, int x, int y) { ColorGridDragDrop(s, x, y); };
  // A resize of the left panel lays the grid out again through SetPalette with the editor's own
  // buffer.
  pnlLeft->OnResize = [this](TPanel&) { SetPalette(Palette.get()); };
  pnlLeft->OnMouseLeave = [this](TAdvPanel&) { PanelMouseLeave(); };
}

TfrmPaletteEditor::~TfrmPaletteEditor() = default;

void TfrmPaletteEditor::BuildActions() {
  QStyle* st = style();
  // Each action is registered in ActionList1 and added to the dialog, so its shortcut works
  // without the menu having focus.
  auto action = [&](TAction*& a, const char* name, const char* caption, const char* hint,
                    QStyle::StandardPixmap icon, std::function<void()> run) {
    a = new TAction(this, &ActionList1);
    a->setObjectName(name);
    a->setText(caption);
    a->SetHint(hint);
    a->setIcon(st->standardIcon(icon));
    a->OnExecute = [run](TAction&) { run(); };
    addAction(a);
  };
  action(NewPaletteAct, "NewPaletteAct", "&New palette", "New palette.", QStyle::SP_FileIcon,
         [this] { NewPaletteActExecute(); });
  NewPaletteAct->setShortcut(QKeySequence("Ctrl+N"));
  action(OpenPaletteAct, "OpenPaletteAct", "&Import palette", "Open palette from file.",
         QStyle::SP_DialogOpenButton, [this] { OpenPaletteActExecute(); });
  action(SavePaletteAct, "SavePaletteAct", "&Save as palette", "Save palette to file.",
         QStyle::SP_DialogSaveButton, [this] { SavePaletteActExecute(); });
  action(OKAct, "OKAct", "&OK", "Close palette editor and\r\napply changes to the image.",
         QStyle::SP_DialogApplyButton, [this] { accept(); });
  OKAct->OnUpdate = [this](TAction& a) { OKActUpdate(a); };
  action(CancelAct, "CancelAct", "&Cancel", "Close palette editor and\r\ncancel changes of the palette.",
         QStyle::SP_DialogCancelButton, [this] { reject(); });

  PaletteMenu = Named<QMenuBar>(this, "PaletteMenu");
  QMenu* menu = PaletteMenu->addMenu("&Palettes");
  ToolBar1 = Named<QToolBar>(this, "ToolBar1");
  ToolBar1->setIconSize(QSize(16, 16));
  // The tool bar gets a separator before both OK and Cancel, the menu only before OK.
  for (TAction* a : {NewPaletteAct, OpenPaletteAct, SavePaletteAct, OKAct, CancelAct}) {
    if (a == OKAct || a == CancelAct) ToolBar1->addSeparator();
    if (a == OKAct) menu->addSeparator();
    ToolBar1->addAction(a);
    menu->addAction(a);
  }
}

QWidget* TfrmPaletteEditor::BuildMixer(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedHeight(84);
  // Each row holds the label caption, the scroll bar name and the spin box name, with rows 22
  // pixels apart.
  const char* names[3][3] = {{"&R:", "sbRed", "eRed"}, {"&G:", "sbGreen", "eGreen"}, {"&B:", "sbBlue", "eBlue"}};
  QScrollBar** bars[3] = {&sbRed, &sbGreen, &sbBlue};
  QSpinBox** spins[3] = {&eRed, &eGreen, &eBlue};
  for (int i = 0; i < 3; ++i) {
    QLabel* l = Label(box, names[i][0], 0, 4 + 22 * i);
    QScrollBar* bar = *bars[i] = Named<QScrollBar>(box, names[i][1]);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(0, 255);
    bar->setValue(192);
    // The bar starts after the label, at least 20 pixels in, and always ends at 138, just before
    // the spin box at 142. For example, a 14-pixel label gives x = 20 and a 118-pixel bar.
    const int x = std::max(20, l->width() + 2);
    bar->setGeometry(x, 2 + 22 * i, 138 - x, 18);
    QSpinBox* spin = *spins[i] = Spin(box, names[i][2], 0, 255, 192, QRect(142, 1 + 22 * i, 52, 20));
    l->setBuddy(spin);
    // Bar and spin box mirror each other. setValue signals only on a real change, so the echo
    // stops after one round, and only the spin box's change updates the preview.
    connect(bar, &QScrollBar::valueChanged, spin, [spin](int v) { spin->setValue(v); });
    connect(spin, &QSpinBox::valueChanged, bar, [this, bar](int v) {
      bar->setValue(v);
      RunGuarded([this] { UpdatePreviewColor(); });
    });
  }
  Label(box, "Preview:", 200, 0);
  pnlPreview = Swatch(box, "pnlPreview", QRect(200, 16, 60, 48));
  MakeSwatch(pnlPreview);
  // A colour dropped on or chosen for the preview is split into the three spin boxes, which move
  // the bars and repaint the preview.
  pnlPreview->OnColorChanged = [this](TAdvPanel& p) {
    const TColor c = p.Color();
    eRed->setValue(GetRValue(c));
    eGreen->setValue(GetGValue(c));
    eBlue->setValue(GetBValue(c));
  };
  return box;
}

QWidget* TfrmPaletteEditor::BuildGradient(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedHeight(136);
  Label(box, "Smooth colors:", 0, 2);
  pnlBeginColor = Swatch(box, "pnlBeginColor", QRect(90, 0, 30, 20));
  pnlEndColor = Swatch(box, "pnlEndColor", QRect(124, 0, 30, 20));
  Label(box, "Steps:", 162, 2);
  // The default of 16 steps matches To's default of 15, so the strip's last step starts in range.
  eSteps = Spin(box, "eSteps", 2, 256, 16, QRect(202, 0, 58, 20));
  for (TAdvPanel* end : {pnlBeginColor, pnlEndColor}) {
    MakeSwatch(end);
    end->OnColorChanged = [this](TAdvPanel&) { pnlBeginColorColorChanged(); };
  }
  // Changing Steps reuses the end-swatch handler to clamp To and repaint the strip.
  connect(eSteps, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { pnlBeginColorColorChanged(); }); });

  pnlSmooth = Named<TAdvPanel>(box, "pnlSmooth");
  pnlSmooth->SetBevelOuter(bvLowered);
  pnlSmooth->setGeometry(0, 26, 260, 36);
  pnlSmooth->OnMouseLeave = [this](TAdvPanel&) { PanelMouseLeave(); };
  pbxSmooth = Named<TPaintBox>(pnlSmooth, "pbxSmooth");
  pbxSmooth->setGeometry(2, 2, 256, 32);
  pbxSmooth->OnPaint = [this](TPaintBox&, QPainter& p) { pbxSmoothPaint(p); };
  pbxSmooth->OnMouseDown = [this](TPaintBox&, TMouseButton b, TShiftState, int x, int y) {
    pbxSmoothMouseDown(b, x, y);
  };
  pbxSmooth->OnMouseMove = [this](TPaintBox&, TShiftState, int x, int y) { pbxSmoothMouseMove(x, y); };
  // Only the drag start is set here; the strip's mouse-down handler begins the drag after storing
  // the picked colour.
  DragControl(pbxSmooth).OnStartDrag = [this] { return pbxSmoothStartDrag(); };

  Label(box, "From:", 0, 72);
  // The range reaches 256, but the shared handler clamps both spin boxes to the last step.
  eFromColor = Spin(box, "eFromColor", 0, 256, 0, QRect(36, 70, 52, 20));
  Label(box, "To:", 0, 98);
  eToColor = Spin(box, "eToColor", 0, 256, 15, QRect(36, 96, 52, 20));
  for (QSpinBox* s : {eFromColor, eToColor})
    connect(s, &QSpinBox::valueChanged, this, [this, s] { RunGuarded([this, s] { eFromColorChange(*s); }); });

  QStyle* st = style();
  // tag 0 makes a column drag and tag 1 a row drag; the same tag also names the picture.
  auto handle = [&](TAdvPanel*& panel, const char* name, const char* caption, int tag, int x,
                    QStyle::StandardPixmap icon) {
    panel = Named<TAdvPanel>(box, name);
    panel->SetColor(clSilver);
    panel->setGeometry(x, 68, 80, 50);
    auto* picture = new QLabel(panel);
    picture->setObjectName(tag == 0 ? "Image1" : "Image2");
    picture->setPixmap(st->standardIcon(icon).pixmap(16, 16));
    picture->setGeometry(32, 4, 16, 16);
    // Presses on the picture and the caption are the panel's.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel* text = Label(panel, caption, 2, 20, 76);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->resize(76, 28);
    // The caption lets presses through to the panel, like the picture.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    MakeDragSource(panel, [this, tag] { return DragAsColumnRow(tag); });
  };
  handle(Panel1, "Panel1", "Drag as column", 0, 96, QStyle::SP_ArrowDown);
  handle(Panel4, "Panel4", "Drag as row", 1, 180, QStyle::SP_ArrowRight);
  return box;
}

// Sizes from the user's font. The value column starts at the widest caption plus 10 (at least 44)
// and is as wide as "255, 255, 255" plus 4 (at least 84). Rows are at least 18 pixels, so at the
// minimum the box is 8 + 3 * 18 = 62 pixels high.
QWidget* TfrmPaletteEditor::BuildInfo(QWidget* parent, const char* name, QLabel*& index, QLabel*& rgb,
                                      QLabel*& html) {
  auto* panel = Named<TAdvPanel>(parent, name);
  panel->SetColor(clSilver);
  const char* captions[3] = {"Index:", "RGB:", "HTML:"};
  QLabel** values[3] = {&index, &rgb, &html};
  // The left box gets the L object names and the right box the R names.
  const bool left = std::string(name) == "Panel2";
  const char* ids[3][2] = {{"lblIndexL", "lblIndexR"}, {"lblRGBL", "lblRGBR"}, {"lblHTMLL", "lblHTMLR"}};
  // Room for the widest caption and the widest value at the user's font.
  const QFontMetrics fm = panel->fontMetrics();
  int x = 0;
  for (const char* c : captions) x = std::max(x, fm.horizontalAdvance(c));
  x = std::max(44, x + 10);
  const int w = std::max(84, fm.horizontalAdvance("255, 255, 255") + 4);
  const int line = std::max(18, fm.height() + 2);
  for (int i = 0; i < 3; ++i) {
    Label(panel, captions[i], 4, 4 + line * i);
    *values[i] = Label(panel, "", x, 4 + line * i, w);
    (*values[i])->setObjectName(ids[i][left ? 0 : 1]);
  }
  panel->setFixedHeight(std::max(62, 8 + 3 * line));
  panel->setMinimumWidth(x + w + 2);
  return panel;
}

QWidget* TfrmPaletteEditor::BuildStored(QWidget* parent) {
  pnlRight = Named<TAdvPanel>(parent, "pnlRight");
  pnlRight->SetColor(clSilver);
  pnlRight->OnMouseLeave = [this](TAdvPanel&) { PanelMouseLeave(); };
  auto* col = new QVBoxLayout(pnlRight);
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);
  col->addWidget(new QLabel("Stored palettes:", pnlRight));
  ImportPaletteFrame = Named<TPaletteChoiceFrame>(pnlRight, "ImportPaletteFrame");
  // The list sits above the stored grid, 80 pixels high.
  ImportPaletteFrame->SetListOnTop(80);
  col->addWidget(ImportPaletteFrame, 1);
  TDrawGrid* grid = ImportPaletteFrame->ColorGrid;
  // Hovering the stored grid shows colours in the status bar, and selecting a cell fills the right
  // information box.
  grid->OnMouseMove = [this](TDrawGrid&, TShiftState, int x, int y) { ImportPaletteFrameColorGridMouseMove(x, y); };
  grid->OnSelectCell = [this](TDrawGrid&, int c, int r, bool&) { ImportPaletteFrameColorGridSelectCell(c, r); };

  Panel6 = Named<TAdvPanel>(pnlRight, "Panel6");
  Panel6->SetColor(clSilver);
  Panel6->setFixedHeight(26);
  auto* caption = new QLabel("Drag all palette  ", Panel6);
  auto* picture = new QLabel(Panel6);
  picture->setObjectName("Image3");
  picture->setPixmap(style()->standardIcon(QStyle::SP_ArrowLeft).pixmap(16, 16));
  auto* line = new QHBoxLayout(Panel6);
  line->setContentsMargins(4, 2, 4, 2);
  line->addWidget(caption, 1);
  line->addWidget(picture);
  // The caption and arrow pass presses through so a press anywhere on the panel starts the drag.
  for (QWidget* w : {static_cast<QWidget*>(caption), static_cast<QWidget*>(picture)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  MakeDragSource(Panel6, [this] { return DragAllPalette(); });
  col->addWidget(Panel6);
  return pnlRight;
}

// Sets the drag start for any widget, but adds a left-press handler only when the widget is a
// TPanel; other widgets must begin the drag themselves.
void TfrmPaletteEditor::MakeDragSource(QWidget* w, std::function<std::unique_ptr<TDragObject>()> start) {
  DragControl(w).OnStartDrag = std::move(start);
  if (auto* panel = dynamic_cast<TPanel*>(w))
    panel->OnMouseDown = [w](TPanel&, TMouseButton b, TShiftState, int x, int y) {
      if (b == mbLeft) BeginDrag(w, x, y);
    };
}

// A swatch is both a drag source and a drop target. It accepts only single colours, takes a
// dropped colour as its own and shows its colour in the status bar while hovered.
void TfrmPaletteEditor::MakeSwatch(TAdvPanel* swatch) {
  MakeDragSource(swatch, [this, swatch] { return PanelStartDrag(*swatch); });
  TDragControl& c = DragControl(swatch);
  c.OnDragOver = [](TDragObject& s, int, int, TDragState, bool& accept) {
    accept = dynamic_cast<TDragColor*>(&s) != nullptr;
  };
  c.OnDragDrop = [this, swatch](TDragObject& s, int, int) { pnlPreviewDragDrop(*swatch, s); };
  swatch->OnMouseEnter = [this](TAdvPanel& p) { ShowColorInfo(p.Color()); };
  swatch->OnMouseLeave = [this](TAdvPanel&) { PanelMouseLeave(); };
}
