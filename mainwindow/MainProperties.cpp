// The property panel: filling it from the current document, Reset, Apply,
// the transparency toggle and the swatch.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/IntegerEdit.h"
#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/PixelFormatUnit.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Services.h"
#include "platform/system/Text.h"

// Reads the depth from a mode name such as "8 bit", which gives 8. A name without " bit", or with
// anything but digits before it, gives -1, which Apply takes as no depth change.
int ParseColorModeBits(const std::string& text) {
  const size_t at = text.find(" bit");
  if (at == std::string::npos) return -1;
  int bits;
  const std::string head = text.substr(0, at);
  // Plain decimal digits only: "$10 bit" is no depth.
  if (head.empty() || head.find_first_not_of("0123456789") != std::string::npos) return -1;
  return plat::TryStrToInt(head, bits) ? bits : -1;
}

namespace {

// Every limit met during one Apply is reported in a single dialog; nothing is shown when no field
// was clamped.
void TellClamped(const std::vector<std::string>& notes) {
  if (notes.empty()) return;
  std::string text = "Some values were out of range and have been limited:";
  for (const std::string& n : notes) text += "\n" + n;
  plat::MessageDlg(text, plat::mkInformation, plat::mbOK);
}

constexpr int MaxImageSide = 16384;
// Gap around the property panel inside AdvPanel3, kept above, below and at both sides.
constexpr int AdvPanel3Margin = 4;

void FillColorModes(QComboBox* box, const std::string& modes, uint8_t bits) {
  box->clear();
  // The names come joined by carriage returns.
  for (const QString& line : QString::fromStdString(modes).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
    box->addItem(line);
  // If the document's depth has no name in the list, findText gives -1 and the box shows nothing,
  // so Apply parses no depth from it.
  box->setCurrentIndex(box->findText(QString::fromStdString(ColorModeName(bits))));
}

}  // namespace

// Clamps the field's value into low..high and writes any clamped value back with a note. For
// example, 20000 for Width becomes 16384 with the note "Width: 16384 (1 to 16384)".
int TMainForm::ClampedField(TIntegerEdit* edit, int low, int high, const char* what,
                            std::vector<std::string>& notes) {
  const int v = edit->Value();
  const int c = std::clamp(v, low, high);
  if (c != v) {
    edit->SetValue(c);
    notes.push_back(std::string(what) + ": " + std::to_string(c) + " (" + std::to_string(low) + " to " +
                    std::to_string(high) + ")");
  }
  return c;
}

void TMainForm::ShowPage(const char* className) {
  // Pages are found by object name among TypePages' direct children; a name with no page leaves
  // the current one shown.
  if (auto* page = TypePages->findChild<QWidget*>(className, Qt::FindDirectChildrenOnly))
    TypePages->setCurrentWidget(page);
}

QString TMainForm::ShownPage() const { return TypePages->currentWidget()->objectName(); }

void TMainForm::PropEditActGo() {
  PropEditAct->setChecked(!PropEditAct->isChecked());
  pnlProperties->setVisible(PropEditAct->isChecked());
  // Visibility is set first because the fill functions do nothing while the panel is hidden;
  // opening refills the fields and disables Apply, as Cancel does.
  if (PropEditAct->isChecked()) CancelActExecute();
  SizePropertyStrip();
}

void TMainForm::PropEditActUpdate(plat::TAction& action) { action.setEnabled(CurrentImage || CurrentGroup); }

void TMainForm::AdvPanel3Resize() {
  if (pnlProperties->isHidden()) return;
  // A window made wider or narrower by hand may change the rows.
  if (FitPropertyRows()) {
    // SizePropertyStrip ends by calling back here; the rows then already fit, so only the centring
    // below runs.
    SizePropertyStrip();
    return;
  }
  // Centres the panel; when it is wider than the strip, its left edge stays at 0.
  const int left = (AdvPanel3->width() - pnlProperties->width()) / 2;
  pnlProperties->move(std::max(0, left), AdvPanel3Margin);
}

bool TMainForm::FitPropertyRows() {
  auto* grid = static_cast<QGridLayout*>(pnlProperties->layout());
  const int gap = grid->horizontalSpacing();
  // The standard fields count only while shown, through the multiplication by the bool; the two
  // gaps separate the three parts.
  const int oneRow = pnlStandart->sizeHint().width() * !pnlStandart->isHidden() + TypePages->sizeHint().width() +
                     Panel6->sizeHint().width() + 2 * gap;
  // The room counts what this strip added to the window: it is taken back first.
  const bool two = oneRow + 2 * AdvPanel3Margin > AdvPanel3->width() - FStripGrowth;
  // Returns true only when the layout changes. A row needing 708 pixels with margins, in a
  // 750-pixel strip this strip had grown by 60, has 690 left, so two rows are used.
  if (two == FPropertyRowsTwo) return false;
  FPropertyRowsTwo = two;
  grid->removeWidget(TypePages);
  grid->removeWidget(Panel6);
  // Two rows put the pages beneath, spanning two columns, with Panel6 moved into column 1; one row
  // puts the pages and Panel6 in columns 1 and 2.
  grid->addWidget(TypePages, two ? 1 : 0, two ? 0 : 1, 1, two ? 2 : 1, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(Panel6, 0, two ? 1 : 2, Qt::AlignRight | Qt::AlignTop);
  return true;
}

// The strip is as high as what it shows: a thin line without the panel.
void TMainForm::SizePropertyStrip() {
  // Rows are fitted first so the size taken below reflects them.
  if (!pnlProperties->isHidden()) FitPropertyRows();
  pnlProperties->adjustSize();
  AdvPanel3->setFixedHeight(pnlProperties->isHidden() ? 8 : pnlProperties->height() + 2 * AdvPanel3Margin);
  // The panel keeps its margin at the sides too, so Apply and Reset are never clipped.
  const int shortfall = pnlProperties->width() + 2 * AdvPanel3Margin - AdvPanel3->width();
  // FStripGrowth holds how far this strip has widened the window. A panel needing 508 pixels in a
  // 480-pixel strip grows it by 28; once the panel needs 100 pixels less than the strip, the 28
  // are given back.
  const int growth = pnlProperties->isHidden() ? 0 : std::max(0, FStripGrowth + shortfall);
  // Maximised, full-screen or unshown windows are never resized, and FStripGrowth then keeps its
  // value.
  if (growth != FStripGrowth && isVisible() && !isMaximized() && !isFullScreen()) {
    resize(width() + growth - FStripGrowth, height());
    FStripGrowth = growth;
  }
  AdvPanel3Resize();
}

void TMainForm::ShowGroupProperties() {
  if (!CurrentGroup || pnlProperties->isHidden()) return;
  TImageGroup& g = *CurrentGroup;
  pnlStandart->show();
  eXSize->SetValue(g.Width);
  eYSize->SetValue(g.Height);
  ChgTranspAct->setChecked(g.Transparent);
  chbTransparent->SetDown(g.Transparent);
  TranspCol->setVisible(g.Transparent);
  FillColorModes(cbColorMode, g.GetColorModes(), g.BitsPerPixel);
  ShowPage(g.ClassName());
  // GIF groups keep transparency per frame.
  const bool perFrame = ShownPage() == "TGifImageGroup";
  ChgTranspAct->setVisible(!perFrame);
  TranspCol->setVisible(!perFrame && g.Transparent);
  // These checks read the page ShowPage just chose, so they must follow it; icon groups show none
  // of the standard fields.
  if (ShownPage() == "TIconGroup") pnlStandart->hide();
  ShowGroupKindProperties();
  SizePropertyStrip();
}

void TMainForm::ShowImageProperties() {
  if (!CurrentImage || pnlProperties->isHidden()) return;
  TWorkImage& im = *CurrentImage;
  pnlStandart->show();
  eXSize->SetValue(im.Width);
  eYSize->SetValue(im.Height);
  // A JPEG file keeps no transparency, so none is offered for it.
  const bool keepsTransparency = !dynamic_cast<TWorkJpeg*>(&im);
  const bool transparent = keepsTransparency && im.GetTransparent();
  ChgTranspAct->setChecked(transparent);
  ChgTranspAct->setVisible(keepsTransparency);
  chbTransparent->SetDown(transparent);
  TranspCol->SetColor(im.GetTransparentColor() & 0xFFFFFF);
  // Sub-icons are always transparent.
  chbTransparent->setEnabled(!dynamic_cast<TIconFrame*>(&im));
  TranspCol->setVisible(transparent);
  FillColorModes(cbColorMode, im.GetColorModes(), im.GetBitsPerPixel());
  ShowPage(im.ClassName());
  if (auto* jpeg = dynamic_cast<TWorkJpeg*>(&im)) QEdit->SetValue(jpeg->Quality);
  ShowImageKindProperties();
  SizePropertyStrip();
}

// With no document the panel shows nothing, so no value of a closed one stays.
void TMainForm::ClearProperties() {
  pnlStandart->hide();
  eXSize->setText("");
  eYSize->setText("");
  cbColorMode->clear();
  ShowPage("TWorkBitmap");  // the page without fields
  SizePropertyStrip();
}

void TMainForm::CancelActExecute() {
  // Refilling from the document discards edits; an image is shown in preference to a group.
  if (CurrentImage) ShowImageProperties();
  else if (CurrentGroup) ShowGroupProperties();
  else if (!pnlProperties->isHidden()) ClearProperties();
  // Disabling comes last, since refilling the fields can fire their change handlers, which enable
  // Apply.
  ApplyAct->setEnabled(false);
}

// Edits only enable Apply; no field reaches the document until ApplyActExecute.
void TMainForm::PropertyChange() { ApplyAct->setEnabled(true); }

void TMainForm::ChgTranspActExecute() {
  ChgTranspAct->setChecked(!ChgTranspAct->isChecked());
  TranspCol->setVisible(ChgTranspAct->isChecked());
  chbTransparent->SetDown(ChgTranspAct->isChecked());
  ApplyAct->setEnabled(true);
}

void TMainForm::ChgTranspActUpdate(plat::TAction& action) {
  // Icon groups, icon frames and JPEGs get no transparency toggle; with no image, both casts give
  // null and leave it enabled.
  action.setEnabled(ShownPage() != "TIconGroup" && !dynamic_cast<TIconFrame*>(CurrentImage) &&
                    !dynamic_cast<TWorkJpeg*>(CurrentImage));
}

void TMainForm::TranspColClick() {
  if (!CurrentImage) return;
  const plat::TColor c =
      ChoosePaletteColor(CurrentImage->GetPalette(), TranspCol->Color(), CurrentImage->GetBitsPerPixel() > 8);
  if (c == NoChosenColor) return;
  TranspCol->SetColor(c);
  ApplyAct->setEnabled(true);
}

void TMainForm::ApplyActExecute() {
  // done turns false when a depth change does not complete; Apply then stays enabled.
  bool done = true;
  std::vector<std::string> notes;
  // Both kinds of document only ever see sizes in 1..16384.
  const int w = ClampedField(eXSize, 1, MaxImageSide, "Width", notes);
  const int h = ClampedField(eYSize, 1, MaxImageSide, "Height", notes);
  const QString askedMode = cbColorMode->currentText();
  const int bits = ParseColorModeBits(askedMode.toStdString());
  if (CurrentGroup) {
    TImageGroup& g = *CurrentGroup;
    // Icon groups take none of the fields; their preview is only laid out again.
    if (!dynamic_cast<TIconGroup*>(&g)) {
      // The loop count and compression are the group's own: no frame changes with them.
      if (w != g.Width || h != g.Height || (bits >= 0 && bits != g.BitsPerPixel)) g.SaveGroupUndo();
      // A change of transparency alone takes no group undo step.
      g.SetWidth(w);
      g.SetHeight(h);
      g.Transparent = ChgTranspAct->isChecked();
      if (bits >= 0) done = ChangeGroupPixelFormat(g, uint8_t(bits));
      ApplyGroupKindProperties(notes);
    }
    LayoutGroupPreview();
  } else if (CurrentImage) {
    TWorkImage& im = *CurrentImage;
    // The whole group changes with the size or depth of a frame that shares them.
    auto* uniform = dynamic_cast<TUniformFrame*>(&im);
    // A size or depth change of a frame in a uniform group saves the group's undo; any other
    // change snapshots the image alone.
    const bool groupWide = uniform && uniform->Group &&
                           (w != im.Width || h != im.Height || (bits >= 0 && bits != im.GetBitsPerPixel()));
    const bool wasModified = im.Modified;
    std::unique_ptr<TSelectBitmap> before;
    if (groupWide) uniform->Group->SaveGroupUndo();
    else before = im.UndoState();
    im.SetWidth(w);
    im.SetHeight(h);
    if (!dynamic_cast<TWorkJpeg*>(&im)) {
      im.SetTransparent(ChgTranspAct->isChecked());
      im.SetTransparentColor(TranspCol->Color());
    }
    if (bits >= 0) {
      // A frame of a uniform group changes its depth through the group.
      if (uniform && uniform->Group)
        done = ChangeGroupPixelFormat(*uniform->Group, uint8_t(bits));
      else
        done = ChangePixelFormat(im, uint8_t(bits));
    }
    if (auto* jpeg = dynamic_cast<TWorkJpeg*>(&im)) jpeg->Quality = uint8_t(ClampedField(QEdit, 1, 100, "Quality", notes));
    ApplyImageKindProperties(notes);
    // Fields applied as they were take no step and mark nothing.
    if (before && im.SameState(*before)) im.Modified = wasModified;
    else if (before) {
      im.Modified = true;
      im.PushUndoState(std::move(before));
    }
    // The buffer is refilled so the view shows the applied state.
    EditBuffer->Assign(im);
    RefreshSelected();
  }
  TellClamped(notes);
  // A cancelled depth change keeps the asked mode in the box, where the
  // refill put the document's: Apply, still available, asks again.
  if (!done) cbColorMode->setCurrentText(askedMode);
  ApplyAct->setEnabled(!done);
  // The edit commands' keys act on the picture again, not on a field's text.
  if (done) FocusPicture();
}

void TMainForm::FocusPicture() {
  // The zoom view takes focus if shown, else the group preview; with neither shown, focus stays
  // where it is.
  if (!ZoomBox->isHidden()) ZoomPanel->setFocus();
  else if (!pnlGroup->isHidden()) GroupPreview->setFocus();
}

void TMainForm::BindProperties() {
  PropEditAct = findChild<plat::TAction*>("PropEditAct");
  PropEditAct->setCheckable(true);
  PropEditAct->OnExecute = [this](plat::TAction&) { PropEditActGo(); };
  PropEditAct->OnUpdate = [this](plat::TAction& a) { PropEditActUpdate(a); };
  ApplyAct->OnExecute = [this](plat::TAction&) { ApplyActExecute(); };
  CancelAct->OnExecute = [this](plat::TAction&) { CancelActExecute(); };
  CancelAct->OnUpdate = [this](plat::TAction& a) { a.setEnabled(CurrentImage || CurrentGroup); };
  ChgTranspAct->OnExecute = [this](plat::TAction&) { ChgTranspActExecute(); };
  ChgTranspAct->OnUpdate = [this](plat::TAction& a) { ChgTranspActUpdate(a); };
  AdvPanel3->OnResize = [this](plat::TPanel&) { AdvPanel3Resize(); };
  TranspCol->OnClick = [this](plat::TPanel&) { TranspColClick(); };
  TranspCol->OnMouseEnter = [this](TAdvPanel& sender) { ColorPanelMouseEnter(sender); };
  TranspCol->OnMouseLeave = [this](TAdvPanel&) { PanelMouseLeave(); };

  auto changed = [this] { PropertyChange(); };
  // Every editable field routes its changes to PropertyChange, so any edit enables Apply.
  for (TIntegerEdit* e : {eXSize, eYSize, QEdit, PlayCntEdit, IntervalEdit})
    e->OnChange = [changed](TIntegerEdit&) { changed(); };
  for (QComboBox* c : {cbColorMode, cbImageCommpress, cbCompression, cbDisposeMethod})
    connect(c, &QComboBox::currentIndexChanged, this, changed);
  for (QCheckBox* c : {chbInterlaced, chbInterlacedAni, chbLocalPalette}) connect(c, &QCheckBox::toggled, this, changed);
  for (QPlainTextEdit* m : {GifComment, GifFrameComment}) {
    connect(m, &QPlainTextEdit::textChanged, this, changed);
    // This window's event filter receives the events of each memo's viewport, where mouse clicks
    // land.
    m->viewport()->installEventFilter(this);
  }
}
