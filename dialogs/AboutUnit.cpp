/*
 * Builds the About dialog. A silver panel holds a panel of three scrolling lines with a pixel
 * glyph, a read-only credits text in navy, and a Close button on its own panel. The credits fill
 * in the program version, the Qt version built against and the one running, and the JPEG library's
 * name. Once the layouts are applied, EndOnAWholeLine trims the credits box so that its last
 * visible line is whole.
 */
#include "dialogs/AboutUnit.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/graphics/JpegImage.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Help.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SecretPanel.h"

using namespace plat;

namespace {

// A few enlarged pixels on a grid, as the editor shows them.
QPixmap PixelGlyph() {
  const char* rows[] = {"..XX..", ".XooX.", "XoooOX", "XooOOX", ".XOOX.", "..XX.."};
  constexpr int cell = 8;
  // Six cells of 8 pixels plus one, so the last grid line at 48 still fits.
  QPixmap pm(6 * cell + 1, 6 * cell + 1);
  pm.fill(ToQColor(0xE0E0E0));
  QPainter p(&pm);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const char c = rows[y][x];
      const TColor colour = c == 'X' ? clNavy : c == 'o' ? clAqua : c == 'O' ? clTeal : clWhite;
      p.fillRect(x * cell, y * cell, cell, cell, ToQColor(colour));
    }
  p.setPen(ToQColor(clGray));
  // Draws seven lines in each direction, which includes both outer borders.
  for (int i = 0; i <= 6; ++i) {
    p.drawLine(i * cell, 0, i * cell, 6 * cell);
    p.drawLine(0, i * cell, 6 * cell, i * cell);
  }
  return pm;
}

QString Credits() {
  // %2 is the Qt version compiled against, and %3 is the version loaded at run time.
  return QString(
             "<p><b>Brixel</b> version %1</p>"
             "<p>Built with Qt %2 (running on Qt %3),<br>"
             "the cross-platform application framework of The Qt Company, used under the GNU LGPL version 3.</p>"
             "<p>JPEG pictures are read and written with %4.<br>"
             "This software is based in part on the work of the Independent JPEG Group.</p>")
      .arg(QString::fromStdString(ProgramVersion()), QT_VERSION_STR, qVersion(),
           QString::fromStdString(JpegLibraryName()));
}

// The memo's height, less what would show of a line cut by its bottom edge:
// the credits show whole lines when the box opens.
void EndOnAWholeLine(QTextEdit& memo) {
  // The viewport takes its size only once shown: its room is worked out here.
  QTextDocument& doc = *memo.document();
  // The frame is excluded, so room is the height text can use.
  const QRect view = memo.contentsRect();
  // The scroll bar is always shown, so its width is taken off before the lines are laid out.
  doc.setTextWidth(view.width() - memo.verticalScrollBar()->sizeHint().width());
  const int room = view.height();
  int bottom = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const qreal top = doc.documentLayout()->blockBoundingRect(b).top();
    for (int i = 0; i < b.layout()->lineCount(); ++i) {
      // The line's bottom in document coordinates, rounded up to whole pixels.
      const int end = int(std::ceil(top + b.layout()->lineAt(i).rect().bottom()));
      // Keeps the lowest line end that fits. With a room of 100 and lines ending at 84, 98 and
      // 112, bottom becomes 98.
      if (end <= room) bottom = std::max(bottom, end);
    }
  }
  // Keeps the frame margins and trims only the partly shown line, so 98 of 100 takes 2 pixels off.
  // If no line fits, the height is left as it was.
  if (bottom > 0) memo.setFixedHeight(memo.height() - room + bottom);
}

}  // namespace

// The version comes from a build-time macro.
std::string ProgramVersion() { return BRIXEL_VERSION; }

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setFixedSize(337, 244);
  SetHelpContext(this, 113);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel1 = new TPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->SetColor(clSilver);
  outer->addWidget(Panel1);
  auto* layout = new QVBoxLayout(Panel1);
  // A one-pixel margin, so the silver panel shows as a border.
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);

  SecretPanel2 = new TSecretPanel(Panel1);
  SecretPanel2->setObjectName("SecretPanel2");
  SecretPanel2->setFixedHeight(73);
  SecretPanel2->Lines = {"Brixel", "Pixels, palettes and frames", "for icons, bitmaps and GIFs"};
  SecretPanel2->Glyph = PixelGlyph();
  // The lines rest whole for three seconds on each pass, from the start.
  SecretPanel2->HoldTicks = 75;
  QFont f = SecretPanel2->font();
  f.setItalic(true);
  f.setPixelSize(16);
  SecretPanel2->setFont(f);
  layout->addWidget(SecretPanel2);

  SecretPanel1 = new QTextEdit(Panel1);
  SecretPanel1->setObjectName("SecretPanel1");
  SecretPanel1->setReadOnly(true);
  SecretPanel1->setFocusPolicy(Qt::NoFocus);
  SecretPanel1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette navy = SecretPanel1->palette();
  navy.setColor(QPalette::Text, ToQColor(clNavy));
  SecretPanel1->setPalette(navy);
  SecretPanel1->setHtml("<div align=\"center\">" + Credits() + "</div>");
  // Stretch 1 lets the credits take whatever height the other rows leave.
  layout->addWidget(SecretPanel1, 1);

  Panel2 = new TPanel(Panel1);
  Panel2->setObjectName("Panel2");
  Panel2->SetColor(clSilver);
  Panel2->SetBevelOuter(bvNone);
  Panel2->setMinimumHeight(36);
  OKButton = new QPushButton("Close", Panel2);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  // Centred in the panel's 335-pixel width (337 less the two margins): (335 − 80) / 2 = 127.
  OKButton->setGeometry((335 - 80) / 2, 5, 80, 26);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(Panel2);
  // The credits never take the focus, so the button gets it.
  OKButton->setFocus();
  // The pixels a cut line would take go to the button's panel.
  outer->activate();
  layout->activate();
  EndOnAWholeLine(*SecretPanel1);
}
