/*
 * Builds the "Text" tool window: a toolbar of style toggles, alignment buttons and a "New text"
 * button, a font family and size toolbar, and an unwrapped memo. Any change of text, style, font,
 * size, alignment or colour calls TextPadChange. That function clears the host's floating bitmap,
 * renders the memo's lines in black on white, and copies every dark pixel into the floating bitmap
 * in the text colour and into its mask in black. "New text" drops the current floating selection
 * and floats a fresh one at the view origin. The window hides instead of closing and moves itself
 * back onto the screen when first shown or when its frame size changes.
 */
#include "dialogs/TextPadUnit.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextOption>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "dialogs/DialogHost.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Types.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Help.h"
#include "platform/system/Text.h"

namespace {

// The point size used when the size box holds no usable number.
constexpr int FallbackPoints = 8;
// Beyond this a glyph alone would need more memory than any image here.
constexpr int MaxPoints = 1000;

QString DefaultSansFamily() {
  // The generic "Sans Serif" name with a sans-serif hint resolves through QFontInfo to a family
  // that is installed.
  QFont f(QStringLiteral("Sans Serif"));
  f.setStyleHint(QFont::SansSerif);
  return QFontInfo(f).family();
}

// Points to pixels at 96 dpi, so the text has the same size on every screen.
int PointsToPixels(int points) { return plat::MulDiv(points, 96, 72); }

// Three bars of different lengths, flush left, right or centred.
QIcon AlignGlyph(int alignment) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // Four bars are drawn at y 3, 6, 9 and 12. With alignment 0 each starts at x = 2. With 1 each
  // ends at 14, so an 8-pixel bar starts at 6. With 2 each is centred, so a 6-pixel bar starts at
  // (16 - 6) / 2 = 5. The alignment numbering (0 left, 1 right, 2 centre) is the memo's numbering.
  const int lengths[] = {12, 8, 12, 6};
  for (int i = 0; i < 4; ++i) {
    const int w = lengths[i];
    const int x = alignment == 0 ? 2 : alignment == 1 ? 14 - w : (16 - w) / 2;
    p.fillRect(x, 3 + 3 * i, w, 1, QColor(0, 0, 96));
  }
  return QIcon(pm);
}

}  // namespace

TTextPadMemo::TTextPadMemo(QWidget* parent) : plat::TMemo(parent) {
  // Both wrap modes are off, so lines break only at newlines, just as TextPadChange draws them.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
}

void TTextPadMemo::SetAlignment(int alignment) {
  FAlignment = alignment;
  QTextOption option = document()->defaultTextOption();
  // 1 is right, 2 is centre, and any other value is left.
  option.setAlignment(alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
  document()->setDefaultTextOption(option);
}

QStringList TTextPadMemo::Lines() const {
  QStringList lines = toPlainText().split(QLatin1Char('\n'));
  // A trailing newline would leave an empty last part, which is dropped. "ab\n" gives ["ab"], and
  // an empty memo gives an empty list.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

TTextPadForm::TTextPadForm() {
  setObjectName("TextPadForm");
  setWindowTitle("Text");
  // A tool window that stays above the editor; it must not keep the program
  // running once the main window has closed.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(253, 209);
  plat::SetHelpContext(this, 60);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, plat::ToQColor(plat::clSilver));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTextToolBar();
  layout->addWidget(TextToolBar);
  BuildFontToolBar();
  layout->addWidget(FontToolBar);
  TextPad = new TTextPadMemo(this);
  TextPad->setObjectName("TextPad");
  layout->addWidget(TextPad, 1);
  // Focusing the window passes the focus to the memo, so typing goes straight into the text.
  setFocusProxy(TextPad);

  // The connections are made before FormCreate, so filling the font combos there already goes
  // through TextPadChange.
  ConnectControls();
  FormCreate();
}

void TTextPadForm::BuildTextToolBar() {
  TextToolBar = new QToolBar(this);
  TextToolBar->setObjectName("TextToolBar");
  TextToolBar->setIconSize(QSize(16, 16));
  auto tool = [this](const char* name, const QString& hint) {
    auto* b = new QToolButton(TextToolBar);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCheckable(true);
    TextToolBar->addWidget(b);
    return b;
  };
  auto styleButton = [&](const char* name, const char* letter, const QString& hint,
                         void (QFont::*set)(bool)) {
    QToolButton* b = tool(name, hint);
    b->setText(letter);
    QFont f = b->font();
    (f.*set)(true);
    b->setFont(f);
    return b;
  };
  btnBold = styleButton("btnBold", "B", "Bold", &QFont::setBold);
  btnItalic = styleButton("btnItalic", "I", "Italic", &QFont::setItalic);
  btnUnderline = styleButton("btnUnderline", "U", "Underline", &QFont::setUnderline);
  btnStrike = styleButton("btnStrike", "S", "Strike out", &QFont::setStrikeOut);
  TextToolBar->addSeparator();
  auto* alignGroup = new QButtonGroup(this);
  auto alignButton = [&](const char* name, const QString& hint, int tag) {
    QToolButton* b = tool(name, hint);
    // The Tag property holds the alignment number that ToolButton3Click passes to the memo.
    b->setProperty("Tag", tag);
    b->setIcon(AlignGlyph(tag));
    // QButtonGroup is exclusive by default, so only one alignment stays checked.
    alignGroup->addButton(b);
    return b;
  };
  ToolButton3 = alignButton("ToolButton3", "Align left", 0);
  ToolButton5 = alignButton("ToolButton5", "Align right", 1);
  ToolButton4 = alignButton("ToolButton4", "Centre", 2);
  ToolButton3->setChecked(true);
  TextToolBar->addSeparator();
  ToolButton7 = tool("ToolButton7", "New text");
  // tool() makes every button checkable, so "New text" is made a plain push button again.
  ToolButton7->setCheckable(false);
  ToolButton7->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
}

void TTextPadForm::BuildFontToolBar() {
  FontToolBar = new QToolBar(this);
  FontToolBar->setObjectName("FontToolBar");
  auto combo = [this](const char* name) {
    auto* c = new QComboBox(FontToolBar);
    c->setObjectName(name);
    c->setEditable(true);
    // With NoInsert, a typed font or size does not join the list, but it still becomes
    // currentText, which TextFont reads.
    c->setInsertPolicy(QComboBox::NoInsert);
    FontToolBar->addWidget(c);
    return c;
  };
  cbFontSelect = combo("cbFontSelect");
  // Sized by a few characters, not by the longest font name, so that the
  // size box stays in view on the narrow pad.
  cbFontSelect->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbFontSelect->setMinimumContentsLength(12);
  cbFontSelect->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  cbFontSize = combo("cbFontSize");
  cbFontSize->addItems({"8", "10", "11", "12", "13", "14", "15", "16", "18", "20", "22", "24"});
  cbFontSize->setMinimumContentsLength(3);
}

void TTextPadForm::ConnectControls() {
  for (QToolButton* b : {btnBold, btnItalic, btnUnderline, btnStrike})
    connect(b, &QToolButton::clicked, this, [this] { TextPadChange(); });
  for (QToolButton* b : {ToolButton3, ToolButton5, ToolButton4})
    connect(b, &QToolButton::clicked, this, [this, b] { ToolButton3Click(*b); });
  connect(ToolButton7, &QToolButton::clicked, this, [this] { ToolButton7Click(); });
  for (QComboBox* c : {cbFontSelect, cbFontSize})
    connect(c, &QComboBox::currentTextChanged, this, [this] { TextPadChange(); });
  connect(TextPad, &QPlainTextEdit::textChanged, this, [this] { TextPadChange(); });
}

TTextPadForm::~TTextPadForm() {
  if (TextPadForm == this) TextPadForm = nullptr;
}

void TTextPadForm::FormCreate() {
  cbFontSelect->addItems(QFontDatabase::families());
  // The system's sans-serif family rather than whatever sorts first.
  int sans = cbFontSelect->findText(DefaultSansFamily());
  // When no exact name matches, a prefix match is tried. When neither matches, index 0 is used.
  if (sans < 0) sans = cbFontSelect->findText(DefaultSansFamily(), Qt::MatchStartsWith);
  // When the font database lists no families, the combo stays empty.
  if (cbFontSelect->count() > 0) cbFontSelect->setCurrentIndex(std::max(sans, 0));
  cbFontSize->setCurrentIndex(0);
  // The initial colour is the host's left work colour, or black without a host.
  SetTextColor(DialogHost ? DialogHost->GetLeftColor() : plat::clBlack);
}

// The window manager's close button hides the pad, as the main window does
// when the text tool goes up; the pad itself lives on.
void TTextPadForm::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

void TTextPadForm::SetTextColor(plat::TColor color) {
  // An unchanged colour does not trigger a redraw.
  if (color == TextColor) return;
  TextColor = color;
  TextPadChange();
}

QFont TTextPadForm::TextFont() const {
  QFont font(cbFontSelect->currentText());
  font.setBold(btnBold->isChecked());
  font.setItalic(btnItalic->isChecked());
  font.setUnderline(btnUnderline->isChecked());
  font.setStrikeOut(btnStrike->isChecked());
  // Every pixel is either text or background.
  font.setStyleStrategy(QFont::NoAntialias);
  int points = 0;
  // For a non-number, anything below 1 or anything above MaxPoints, both the family and the size
  // fall back. "abc" or "2000" gives the default sans family at 8 points.
  if (!plat::TryStrToInt(cbFontSize->currentText().toStdString(), points) || points < 1 ||
      points > MaxPoints) {
    font.setFamily(DefaultSansFamily());
    points = FallbackPoints;
  }
  // A pixel size rather than a point size keeps the text the same size in image pixels on every
  // screen.
  font.setPixelSize(PointsToPixels(points));
  return font;
}

void TTextPadForm::TextPadChange() {
  TSelectBitmap* buffer = DialogHost ? DialogHost->HostEditBuffer() : nullptr;
  // Without a host edit buffer with a floating bitmap there is nothing to draw into.
  if (!buffer || !buffer->Floating) return;
  // The old selection and floating content are cleared first, so each call redraws the whole text
  // from scratch.
  buffer->ClearSelection();
  buffer->ClearFloating();
  plat::TBitmap& floating = *buffer->Floating;
  plat::TBitmap& mask = *buffer->Mask;

  // One rendering in black on white; the floating pixels and the mask both
  // come from it, so they cannot disagree whatever the text colour.
  QImage ink(floating.Width(), floating.Height(), QImage::Format_RGB32);
  ink.fill(Qt::white);
  {
    QPainter p(&ink);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const QFont font = TextFont();
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics metrics(font, &ink);
    QStringList lines = TextPad->Lines();
    for (QString& line : lines)
      if (line.isEmpty()) line = QStringLiteral(" ");
    std::vector<int> widths;
    int widest = 0;
    for (const QString& line : lines) {
      widths.push_back(metrics.horizontalAdvance(line));
      widest = std::max(widest, widths.back());
    }
    const int alignment = TextPad->Alignment();
    int y = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
      // Each line is placed within the widest line. With widest 100 and a line of 60, right
      // alignment gives x 40 and centre alignment gives x 20.
      const int x = alignment == 1 ? widest - widths[i] : alignment == 2 ? (widest - widths[i]) / 2 : 0;
      // drawText takes a baseline, hence y + ascent. y then grows by one line height per line.
      p.drawText(x, y + metrics.ascent(), lines[i]);
      y += metrics.height();
    }
  }

  const plat::TColor text = plat::ColorToRGB(TextColor);
  // The smaller of the two bitmaps' sizes is used, so neither is indexed past its edge.
  const int w = std::min(floating.Width(), mask.Width());
  const int h = std::min(floating.Height(), mask.Height());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // Pixels with grey 128 or more count as background and are skipped. With antialiasing off,
      // the rendering has only black and white, so the threshold separates them exactly.
      if (qGray(row[x]) >= 128) continue;
      floating.SetPixelColor(x, y, text);
      mask.SetPixelColor(x, y, plat::clBlack);
    }
  }
  floating.Changed();
  mask.Changed();
  // DialogHost is non-null here, because the buffer was obtained from it.
  DialogHost->RefreshView();
}

void TTextPadForm::ToolButton3Click(QAbstractButton& sender) {
  TextPad->SetAlignment(sender.property("Tag").toInt());
  TextPadChange();
}

void TTextPadForm::ToolButton7Click() {
  TSelectBitmap* buffer = DialogHost ? DialogHost->HostEditBuffer() : nullptr;
  if (buffer && buffer->Floating) {
    // The current floating text is dropped, and a new empty floating selection is started at the
    // view origin.
    buffer->DropSelection();
    buffer->ClearSelection();
    buffer->FloatSelection(false, plat::clBlack);
    const plat::TPoint origin = DialogHost->ViewOrigin();
    buffer->FloatX = origin.X;
    buffer->FloatY = origin.Y;
  }
  TextPad->clear();
  if (DialogHost) DialogHost->RefreshView();
}

void TTextPadForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The frame margins (title bar and borders) are recorded on every show, so moveEvent can tell
  // when the window manager changes them.
  FFrameMargins = frameGeometry().size() - size();
  // Only the first show clamps the window onto the screen.
  if (FShownBefore) return;
  FShownBefore = true;
  KeepOnScreen();
}

void TTextPadForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  const QSize margins = frameGeometry().size() - size();
  // Moves with unchanged margins, such as user drags, are not clamped. Only a change in decoration
  // size triggers a recheck.
  if (margins == FFrameMargins) return;
  FFrameMargins = margins;
  KeepOnScreen();
}

void TTextPadForm::KeepOnScreen() {
  if (!screen()) return;
  const QRect frame = frameGeometry(), room = screen()->availableGeometry();
  // Each coordinate is clamped so the whole frame fits the available area. QRect::right is left +
  // width - 1, hence the +1. With room 0–1919 and a 300-pixel frame at x 1800, x becomes min(1800,
  // 1620) = 1620.
  const QPoint at(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())),
                  std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
  // The window moves only when the position differs. The resulting moveEvent sees unchanged
  // margins and does not call this again.
  if (at != frame.topLeft()) move(at);
}
