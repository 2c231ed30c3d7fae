// The property panel above the canvas: the fields every document has, one
// page per document class, Apply and Reset.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "documents/FrameGroups.h"
#include "documents/GraphUtils.h"
#include "controls/IntegerEdit.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainBuild.h"
#include "platform/ui/Memo.h"

namespace {

// A buddy makes the label's & mnemonic move focus to that widget.
QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy = nullptr) {
  auto* l = new QLabel(text, parent);
  if (buddy) l->setBuddy(buddy);
  return l;
}

TIntegerEdit* NumberEdit(QWidget* parent, const char* name, int width) {
  auto* e = Named<TIntegerEdit>(parent, name);
  e->setFixedWidth(width);
  return e;
}

QComboBox* Compression(QWidget* parent, const char* name) {
  auto* c = Named<QComboBox>(parent, name);
  // Index 0 is LZW and index 1 is RLE; both compression boxes use this order.
  c->addItems({"LZW", "RLE"});
  return c;
}

// Read-only: a click opens the comment editor.
QPlainTextEdit* CommentMemo(QWidget* parent, const char* name) {
  auto* m = Named<plat::TMemo>(parent, name);
  m->setReadOnly(true);
  m->setToolTip("Click to edit comment.");
  m->setFixedSize(150, 40);
  return m;
}

// As wide as the longest colour-mode name needs at the user's font.
void FitColorModes(QComboBox* box) {
  int widest = 0;
  // Finds the pixel width of the longest colour-mode name among the listed bit depths. Then
  // sizeFromContents adds the style's frame and arrow to give the minimum box width.
  for (int bits : {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32})
    widest = std::max(widest, box->fontMetrics().horizontalAdvance(QString::fromStdString(ColorModeName(uint8_t(bits)))));
  QStyleOptionComboBox option;
  option.initFrom(box);
  const QSize text(widest, box->fontMetrics().height());
  box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width());
}

}  // namespace

// Builds a grid: the standard fields in column 0, the per-type page in column 1, Apply and Reset
// in column 2 aligned right. The panel starts hidden.
QWidget* TMainForm::BuildPropertyPanel(QWidget* parent) {
  pnlProperties = Named<QWidget>(parent, "pnlProperties");
  // One row, or the page below the fields when the strip is narrow (FitPropertyRows).
  auto* row = BareLayout<QGridLayout>(pnlProperties, 6);
  row->addWidget(BuildStandardFields(pnlProperties), 0, 0, Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(BuildTypePages(pnlProperties), 0, 1, Qt::AlignLeft | Qt::AlignTop);

  Panel6 = Named<QWidget>(pnlProperties, "Panel6");
  auto* buttons = BareLayout<QVBoxLayout>(Panel6, 2);
  ApplyAct = MakeAction("ApplyAct", "&Apply");
  CancelAct = MakeAction("CancelAct", "Reset");
  for (plat::TAction* a : {ApplyAct, CancelAct}) {
    // Each button is named for the action it shows. Through setDefaultAction its caption and
    // enabled state follow the action, which stays disabled until a handler is bound.
    auto* b = Named<QToolButton>(Panel6, a == ApplyAct ? "ApplyBtn" : "ResetBtn");
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(60);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  row->addWidget(Panel6, 0, 2, Qt::AlignRight | Qt::AlignTop);
  pnlProperties->hide();
  return pnlProperties;
}

QWidget* TMainForm::BuildStandardFields(QWidget* parent) {
  pnlStandart = Named<QWidget>(parent, "pnlStandart");
  auto* grid = BareLayout<QGridLayout>(pnlStandart, 3);
  // The width and height edits are 48 px wide, each with a mnemonic label in column 0.
  eXSize = NumberEdit(pnlStandart, "eXSize", 48);
  eXSize->setToolTip("Set X size (Width)");
  eYSize = NumberEdit(pnlStandart, "eYSize", 48);
  eYSize->setToolTip("Set Y size (Height)");
  grid->addWidget(Label(pnlStandart, "&Width:", eXSize), 0, 0);
  grid->addWidget(eXSize, 0, 1);
  grid->addWidget(Label(pnlStandart, "Hei&ght:", eYSize), 1, 0);
  grid->addWidget(eYSize, 1, 1);

  ChgTranspAct = MakeAction("ChgTranspAct", "Transparent");
  ChgTranspAct->setCheckable(true);
  ChgTranspAct->SetHint("Transparent");
  chbTransparent = Named<TAdvSpeedButton>(pnlStandart, "chbTransparent");
  chbTransparent->SetGroupIndex(3);
  chbTransparent->SetAllowAllUp(true);
  chbTransparent->SetShowCaption(true);
  chbTransparent->setFixedHeight(22);
  chbTransparent->SetAction(ChgTranspAct);
  // Wide enough for its caption at the user's font.
  chbTransparent->setMinimumWidth(chbTransparent->fontMetrics().horizontalAdvance("Transparent") + 16);
  TranspCol = Named<TAdvPanel>(pnlStandart, "TranspCol");
  TranspCol->setToolTip("Transparent color");
  TranspCol->SetBevelOuter(plat::bvLowered);
  TranspCol->setFixedSize(22, 22);
  grid->addWidget(chbTransparent, 0, 2);
  grid->addWidget(TranspCol, 0, 3);
  // Spans columns 2 and 3, under the Transparent button and its colour panel.
  cbColorMode = Named<QComboBox>(pnlStandart, "cbColorMode");
  cbColorMode->setToolTip("Select color mode");
  FitColorModes(cbColorMode);
  grid->addWidget(cbColorMode, 1, 2, 1, 2);
  return pnlStandart;
}

// Pages are indexed in the order they are added: 0 bitmap (empty), 1 GIF image, 2 JPEG, 3 icon
// group, 4 GIF group, 5 GIF frame, 6 icon frame. The TypePages->widget(n) calls below rely on this
// order.
QWidget* TMainForm::BuildTypePages(QWidget* parent) {
  TypePages = Named<QStackedWidget>(parent, "TypePages");
  // Adds a named page to the stack and returns the page's grid layout.
  auto page = [this](const char* name) {
    auto* p = Named<QWidget>(TypePages, name);
    TypePages->addWidget(p);
    return BareLayout<QGridLayout>(p, 3);
  };
  page("TWorkBitmap");

  QGridLayout* gif = page("TWorkGifImage");
  QWidget* gifPage = TypePages->widget(1);
  GifComment = CommentMemo(gifPage, "GifComment");
  chbInterlaced = Named<QCheckBox>(gifPage, "chbInterlaced", "Interlaced");
  cbImageCommpress = Compression(gifPage, "cbImageCommpress");
  // The comment memo spans two rows at the left of the page.
  gif->addWidget(GifComment, 0, 0, 2, 1);
  gif->addWidget(chbInterlaced, 0, 1, 1, 2);
  gif->addWidget(Label(gifPage, "Co&mpression:", cbImageCommpress), 1, 1);
  gif->addWidget(cbImageCommpress, 1, 2);
  gif->setColumnStretch(3, 1);

  QGridLayout* jpeg = page("TWorkJpeg");
  QWidget* jpegPage = TypePages->widget(2);
  QEdit = NumberEdit(jpegPage, "QEdit", 40);
  jpeg->addWidget(Label(jpegPage, "&Quality:", QEdit), 0, 0);
  jpeg->addWidget(QEdit, 0, 1);
  jpeg->setColumnStretch(2, 1);

  QGridLayout* icons = page("TIconGroup");
  icons->addWidget(Label(TypePages->widget(3),
                         "Icon groups have not group properties. \nLook at the SubIcons properties."),
                   0, 0);

  QGridLayout* group = page("TGifImageGroup");
  QWidget* groupPage = TypePages->widget(4);
  PlayCntEdit = NumberEdit(groupPage, "PlayCntEdit", 48);
  cbCompression = Compression(groupPage, "cbCompression");
  group->addWidget(Label(groupPage, "&Loops:", PlayCntEdit), 0, 0);
  group->addWidget(PlayCntEdit, 0, 1);
  group->addWidget(Label(groupPage, "Co&mpression:", cbCompression), 1, 0);
  group->addWidget(cbCompression, 1, 1);
  group->setColumnStretch(2, 1);

  QGridLayout* frame = page("TWorkGifFrame");
  QWidget* framePage = TypePages->widget(5);
  GifFrameComment = CommentMemo(framePage, "GifFrameComment");
  chbInterlacedAni = Named<QCheckBox>(framePage, "chbInterlacedAni", "Interlaced");
  IntervalEdit = NumberEdit(framePage, "IntervalEdit", 48);
  cbDisposeMethod = Named<QComboBox>(framePage, "cbDisposeMethod");
  // Dispose methods sit at indices 0 to 3 in this order.
  cbDisposeMethod->addItems({"None", "Don't remove", "Fill with background", "Restore previous"});
  chbLocalPalette = Named<QCheckBox>(framePage, "chbLocalPalette", "Local palette");
  frame->addWidget(GifFrameComment, 0, 0, 3, 1);
  // The interval field's label, with a "ms" unit label after the field.
  frame->addWidget(Label(framePage, QString::fromUtf8("\u0394T:"), IntervalEdit), 0, 1);
  frame->addWidget(IntervalEdit, 0, 2);
  frame->addWidget(Label(framePage, "ms"), 0, 3);
  frame->addWidget(cbDisposeMethod, 1, 1, 1, 3);
  frame->addWidget(chbInterlacedAni, 2, 1, 1, 2);
  frame->addWidget(chbLocalPalette, 2, 3);

  // The icon frame page has no fields.
  page("TIconFrame");
  // Only the shown page counts for the panel's size, so that Apply and Reset
  // sit beside what is shown.
  auto fit = [this](int shown) {
    for (int i = 0; i < TypePages->count(); ++i) {
      // QStackedLayout leaves widgets with an Ignored policy out of its size hint. For example,
      // switching from the GIF frame page to the JPEG page shrinks the stack to the JPEG page's
      // size.
      const QSizePolicy::Policy p = i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
      TypePages->widget(i)->setSizePolicy(p, p);
    }
    TypePages->updateGeometry();
  };
  // currentChanged fires only on a change, so fit is also called once directly for the page shown
  // at start.
  connect(TypePages, &QStackedWidget::currentChanged, TypePages, fit);
  fit(TypePages->currentIndex());
  return TypePages;
}
