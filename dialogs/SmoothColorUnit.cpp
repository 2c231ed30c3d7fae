/*
 * Builds the always-on-top "Auto color change" tool window. A page stack holds a "Closed" page
 * (gradient direction), a "Pixel" page (step count, current step, next-colour swatch and
 * Reset/Prev/Next buttons) and an empty "None" page. The Next and Prev actions (F12/F11) add their
 * Tag to the current-step box. Every change of that box recomputes the next colour by
 * interpolating between the host's left and right work colours, snapped to the image's nearest
 * colour. The window reports to DialogHost when it is shown, closed or hovered, and clears the
 * global SmoothColorForm pointer when destroyed.
 */
#include "dialogs/SmoothColorUnit.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>

#include "dialogs/DialogHost.h"
#include "documents/WorkBitmaps.h"
#include "platform/system/Types.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

using namespace plat;

// New pages go to the end of the stack. The object name is what ActivePage returns and what
// SetActivePage searches for.
QWidget* TNotebook::AddPage(const QString& name) {
  auto* page = new QWidget(this);
  page->setObjectName(name);
  addWidget(page);
  return page;
}

QString TNotebook::ActivePage() const {
  // Returns an empty string while the stack has no page.
  return currentWidget() ? currentWidget()->objectName() : QString();
}

void TNotebook::SetActivePage(const QString& name) {
  // The first page with a matching name wins, so with duplicate names only the first can be
  // reached.
  for (int i = 0; i < count(); ++i)
    if (widget(i)->objectName() == name) {
      setCurrentIndex(i);
      return;
    }
}

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  // adjustSize fits the label to its text, so callers give only its position.
  label->adjustSize();
  return label;
}

// Every spin box shares the column x = 62, and the caller picks only the row.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value, int y) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(lo, hi);
  spin->setValue(value);
  spin->setGeometry(62, y, 70, 20);
  return spin;
}

}  // namespace

TSmoothColorForm::TSmoothColorForm()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), ActionList1(this) {
  setWindowTitle("Auto color change");
  plat::SetHelpContext(this, 111);
  // Wide enough for the whole title, which window managers often draw bold,
  // beside a title bar's icon, three buttons and their padding (openbox
  // needs about eight lines' heights for those).
  QFont bold = font();
  bold.setBold(true);
  // The width is the larger of 138 and the bold title's width plus eight line heights of the
  // normal font.
  const int titled = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 8 * fontMetrics().height();
  setFixedSize(std::max(138, titled), 105);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clSilver));
  setPalette(pal);

  BuildActions();
  Notebook1 = new TNotebook(this);
  Notebook1->setObjectName("Notebook1");
  // The stack covers the whole window width, which can exceed 138 when the title is long.
  Notebook1->setGeometry(0, 0, width(), 105);
  BuildClosedPage(Notebook1->AddPage("Closed"));
  BuildPixelPage(Notebook1->AddPage("Pixel"));
  // "None" has no controls, for tools that use neither page.
  Notebook1->AddPage("None");

  // Only changes of the current step trigger a recompute. A change of StepCountEdit alone does not
  // refresh the swatch until the step changes or the main window calls CurentStepEditChange.
  connect(CurentStepEdit, &QSpinBox::valueChanged, this,
          [this](int) { RunGuarded([this] { CurentStepEditChange(); }); });
  FormCreate();
}

void TSmoothColorForm::BuildActions() {
  auto action = [this](const char* name, const QString& caption, const QString& hint,
                       const QKeySequence& key, int tag) {
    auto* a = new TAction(this, &ActionList1);
    a->setObjectName(name);
    a->setText(caption);
    a->SetHint(hint);
    a->setShortcut(key);
    // Tag is the step delta that StepColorActGo adds: +1 for Next, -1 for Prev and 0 for Reset.
    a->Tag = tag;
    addAction(a);  // the shortcut works while this window has the focus
    return a;
  };
  IncColorAct = action("IncColorAct", "&Next", "Compute next color.", QKeySequence(Qt::Key_F12), 1);
  DecColorAct = action("DecColorAct", "&Prev", "Compute previous color.", QKeySequence(Qt::Key_F11), -1);
  ResetAct = action("ResetAct", "&Reset", "Set \"Step\" to zero.", QKeySequence(), 0);
  IncColorAct->OnExecute = [this](TAction& a) { StepColorActGo(a); };
  DecColorAct->OnExecute = [this](TAction& a) { StepColorActGo(a); };
  ResetAct->OnExecute = [this](TAction&) { ResetActGo(); };
}

// The gradient's direction for closed shapes.
void TSmoothColorForm::BuildClosedPage(QWidget* closed) {
  MakeLabel(closed, "Gradient type:", 8, 8);
  rbHgradient = new QRadioButton("Horizontal", closed);
  rbHgradient->setObjectName("rbHgradient");
  rbHgradient->setGeometry(16, 30, 110, 20);
  // Horizontal is the default gradient direction.
  rbHgradient->setChecked(true);
  rbVgradient = new QRadioButton("Vertical", closed);
  rbVgradient->setObjectName("rbVgradient");
  rbVgradient->setGeometry(16, 54, 110, 20);
}

// The steps of the pencil's colour run, the next colour and its buttons.
void TSmoothColorForm::BuildPixelPage(QWidget* pixel) {
  AIncCheck = new QCheckBox("Auto Inc", pixel);
  AIncCheck->setObjectName("AIncCheck");
  AIncCheck->setGeometry(6, 2, 126, 18);
  AIncCheck->setChecked(true);
  MakeLabel(pixel, "Steps:", 6, 24);
  // 16 steps by default. The current step's limit of 255 allows one less than the largest step
  // count of 256.
  StepCountEdit = MakeSpin(pixel, "StepCountEdit", 2, 256, 16, 22);
  MakeLabel(pixel, "Step:", 6, 44);
  CurentStepEdit = MakeSpin(pixel, "CurentStepEdit", 0, 255, 0, 42);
  MakeLabel(pixel, "Next color:", 6, 65);
  NextColor = new TAdvPanel(pixel);
  NextColor->setObjectName("NextColor");
  NextColor->setGeometry(84, 63, 48, 18);
  NextColor->SetBevelOuter(bvLowered);
  NextColor->SetColor(clBlue);
  auto button = [pixel](const char* name, TAction* a, int x) {
    auto* b = new TAdvSpeedButton(pixel);
    b->setObjectName(name);
    b->setGeometry(x, 84, 42, 20);
    b->SetShowCaption(true);  // no glyphs of their own
    b->SetAction(a);
    return b;
  };
  ResetBtn = button("ResetBtn", ResetAct, 4);
  DecBtn = button("DecBtn", DecColorAct, 48);
  IncBtn = button("IncBtn", IncColorAct, 92);
}

TSmoothColorForm::~TSmoothColorForm() {
  // The global pointer is cleared only when it points at this window.
  if (SmoothColorForm == this) SmoothColorForm = nullptr;
}

void TSmoothColorForm::FormCreate() {
  // Hovering the next colour reports it as the main window's mix swatch does.
  NextColor->OnMouseEnter = [](TAdvPanel& p) {
    if (DialogHost) DialogHost->SwatchEnter(p.Color());
  };
  NextColor->OnMouseLeave = [](TAdvPanel&) {
    if (DialogHost) DialogHost->SwatchLeave();
  };
  rbHgradient->setFocus();
}

void TSmoothColorForm::CurentStepEditChange() {
  int step = CurentStepEdit->value();
  const int steps = StepCountEdit->value();
  // A step at or past the count is pulled back to the last step: with 16 steps, 20 becomes 15.
  // setValue re-enters with 15, and this outer call then finishes with the same 15, so the same
  // colour is set twice.
  if (step >= steps) {
    step = steps - 1;
    CurentStepEdit->setValue(step);  // runs this handler again
  }
  step = std::max(step, 0);
  // Without a host both ends are silver, so the next colour is silver.
  TColor left = clSilver, right = clSilver;
  TWorkImage* image = nullptr;
  if (DialogHost) {
    left = ColorToRGB(DialogHost->GetLeftColor());
    right = ColorToRGB(DialogHost->GetRightColor());
    image = DialogHost->HostImage();
  }
  auto channel = [&](uint8_t l, uint8_t r) {
    // Each channel is left + (right - left) * step / (steps - 1). Step 0 gives the left colour and
    // step steps-1 the right colour. For example, from 0 to 255 with 16 steps, step 5 gives 255 *
    // 5 / 15 = 85. The max(…, 1) keeps the divisor positive.
    return uint8_t(l + MulDiv(int(r) - int(l), step, std::max(steps - 1, 1)));
  };
  TColor next = RGB(channel(GetRValue(left), GetRValue(right)),
                    channel(GetGValue(left), GetGValue(right)),
                    channel(GetBValue(left), GetBValue(right)));
  // Snapping to the image's nearest colour keeps the swatch within the colours the image can hold.
  if (image) next = image->NearestColor(next);
  NextColor->SetColor(next);
}

void TSmoothColorForm::StepColorActGo(TAction& sender) {
  // At 255 the spin box clamps Next, and at 0 it clamps Prev. The value then stays the same, so
  // the swatch is not recomputed.
  CurentStepEdit->setValue(CurentStepEdit->value() + sender.Tag);  // the box keeps 0..255
}

void TSmoothColorForm::ResetActGo() { CurentStepEdit->setValue(0); }

void TSmoothColorForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous show events, which come from the window system rather than a show() call, do not
  // reposition the window.
  if (!e->spontaneous()) RunGuarded([this] { FormShow(); });
}

void TSmoothColorForm::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  RunGuarded([this] { FormClose(); });
}

void TSmoothColorForm::FormShow() {
  if (!DialogHost) return;
  // Inside the top-right corner of the zoomed view's panel.
  const QRect panel = DialogHost->ZoomPanelScreenRect();
  // The frame's right edge is aligned with the panel's right edge. A panel at x 100 with width 400
  // and a 150-pixel frame puts the window at x 350.
  move(panel.x() + panel.width() - frameGeometry().width(), panel.y());
}

void TSmoothColorForm::FormClose() {
  // The host is told so it can react to the window having closed.
  if (DialogHost) DialogHost->SmoothColorFormClosed();
}
