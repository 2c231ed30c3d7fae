/*
 * Tests the Qt-backed services that InstallQtServices sets up: message boxes answered by simulated
 * keys, the clipboard bitmap round trip and the formats it offers, pasting from foreign data, the
 * dispatcher that runs worker steps on the UI thread, and system colours taken from the
 * application palette. SetUp keeps the dispatcher that the install returns.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QTimer>

#include <atomic>
#include <thread>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Threading.h"
#include "platform/ui/QtServices.h"
#include "testsupport/QtTestApp.h"

using namespace plat;

namespace {

class QtServices : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    Dispatcher = &InstallQtServices();
  }
  TQtDispatcher* Dispatcher = nullptr;
};

// Answers the next message box with a key (or closes it when key is 0) and
// records what it showed.
struct BoxAnswer {
  // Qt key code sent to the box; 0 closes the box instead, as the title-bar button would.
  int Key = 0;
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  // A zero-delay single shot runs when the event loop next turns, which happens inside the modal
  // loop that MessageDlg starts.
  void Arm() {
    QTimer::singleShot(0, [this] { Poll(); });
  }
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No message box is modal yet, so poll again on the next pass rather than give up.
    if (!box) return Arm();
    Title = box->windowTitle();
    Text = box->text();
    Icon = box->icon();
    if (Key == 0) {
      box->close();
      return;
    }
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
  }
};

}  // namespace

// Escape gives Cancel where there is one, No for Yes/No and OK for a lone OK button; Return picks
// the default, Yes or OK.
TEST_F(QtServices, MessageBoxButtonsDefaultsAndEscape) {
  struct Case {
    TMsgKind kind;
    TMsgButtons buttons;
    int key;
    TMsgResult expected;
    QMessageBox::Icon icon;
  } cases[] = {
      {mkWarning, mbYesNoCancel, Qt::Key_Escape, mrCancel, QMessageBox::Warning},
      {mkWarning, mbYesNoCancel, Qt::Key_Return, mrYes, QMessageBox::Warning},
      {mkConfirmation, mbYesNo, Qt::Key_Escape, mrNo, QMessageBox::Question},
      {mkConfirmation, mbYesNo, 0, mrNo, QMessageBox::Question},  // title-bar close
      {mkError, mbOK, Qt::Key_Escape, mrOk, QMessageBox::Critical},
      {mkInformation, mbOKCancel, Qt::Key_Return, mrOk, QMessageBox::Information},
      {mkInformation, mbOKCancel, Qt::Key_Escape, mrCancel, QMessageBox::Information},
      {mkCustom, mbOK, Qt::Key_Return, mrOk, QMessageBox::NoIcon},
  };
  for (const Case& c : cases) {
    BoxAnswer answer;
    answer.Key = c.key;
    // Armed before the call, because MessageDlg does not return until the box is answered.
    answer.Arm();
    EXPECT_EQ(MessageDlg("The palette x already exists.", c.kind, c.buttons), c.expected) << c.key;
    EXPECT_EQ(answer.Title.toStdString(), MsgKindCaption(c.kind));
    EXPECT_EQ(answer.Text, "The palette x already exists.");
    EXPECT_EQ(answer.Icon, c.icon);
  }
}

TEST_F(QtServices, ClipboardKeepsEveryColour) {
  TBitmap b(3, 2, pf24bit);
  const TColor colours[] = {RGB(247, 7, 247), clBlack, clWhite, RGB(1, 2, 3), RGB(135, 167, 135), RGB(254, 0, 128)};
  for (int i = 0; i < 6; ++i) b.SetPixelColor(i % 3, i / 3, colours[i]);
  TClipboardService& clip = Services::Clipboard();
  clip.SetBitmap(b);
  ASSERT_TRUE(clip.HasBitmap());
  std::unique_ptr<TBitmap> back = clip.GetBitmap();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Width(), 3);
  ASSERT_EQ(back->Height(), 2);
  // A 24-bit copy comes back as 32-bit, with the top byte of every pixel zero.
  EXPECT_EQ(back->PixelFormat(), pf32bit);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(back->PixelColor(i % 3, i / 3), colours[i]) << i;
    EXPECT_EQ(back->Row32(i / 3)[i % 3] >> 24, 0u);
  }
  // A paste shares the clipboard's pixels: drawing on it or on the source
  // leaves the clipboard as copied, for the next paste and for other programs.
  back->SetPixelColor(0, 0, clBlue);
  b.SetPixelColor(1, 0, clBlue);
  // Both edits went to other copies, so the clipboard still gives the original colours.
  EXPECT_EQ(clip.GetBitmap()->PixelColor(0, 0), colours[0]);
  EXPECT_EQ(clip.GetBitmap()->PixelColor(1, 0), colours[1]);
  const QImage offered = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"));
  // SwapRB brings the TColor into QRgb's red and blue order before comparing; the mask drops the
  // alpha byte.
  EXPECT_EQ(offered.pixel(0, 0) & 0xFFFFFF, SwapRB(colours[0]));

  // Named data rides beside the bitmap; a new bitmap replaces both.
  clip.SetData("GIF Image", {'G', 'I', 'F', 0});
  // The bytes just stored under the name come back, and the bitmap stays beside them.
  EXPECT_EQ(clip.GetData("GIF Image"), (std::vector<uint8_t>{'G', 'I', 'F', 0}));
  EXPECT_TRUE(clip.HasBitmap());
  EXPECT_EQ(clip.GetBitmap()->PixelColor(0, 0), RGB(247, 7, 247));
  clip.SetBitmap(b);
  // Copying a bitmap again clears the named data, so GetData finds nothing.
  EXPECT_FALSE(clip.GetData("GIF Image"));
}

// What other programs find: a PNG, a 24-bit BMP and our own type, each with
// every colour of the copy.
TEST_F(QtServices, ClipboardOffersPngBmpAndOwnType) {
  TBitmap b(4, 3, pf32bit);
  for (int i = 0; i < 12; ++i) b.SetPixelColor(i % 4, i / 4, i == 5 ? RGB(247, 7, 247) : RGB(20 * i, 255 - i, 7 * i));
  Services::Clipboard().SetBitmap(b);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->formats(), (QStringList{"image/png", "image/bmp", TQtClipboard::OwnMimeType}));
  for (const char* type : {"image/png", "image/bmp", TQtClipboard::OwnMimeType}) {
    // Each format decodes to 4x3 without alpha and with every pixel equal, including the 247,7,247
    // pixel at index 5.
    QImage image = QImage::fromData(data->data(type));
    ASSERT_EQ(image.size(), QSize(4, 3)) << type;
    EXPECT_FALSE(image.hasAlphaChannel()) << type;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(image.pixel(i % 4, i / 4) & 0xFFFFFF, SwapRB(b.PixelColor(i % 4, i / 4))) << type << i;
  }
}

// A paste takes our own type first, then any picture Qt reads.
TEST_F(QtServices, PasteTakesOwnTypeFirstThenAnyPicture) {
  // Encodes a 2x1 image of one colour in the given format, as another program would offer it.
  auto encoded = [](QRgb colour, const char* format) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  struct Case {
    std::vector<std::pair<QString, QByteArray>> offered;
    TColor expected;
  } cases[] = {
      {{{"image/png", encoded(qRgb(1, 2, 3), "PNG")}}, RGB(1, 2, 3)},
      {{{"image/bmp", encoded(qRgb(4, 5, 6), "BMP")}}, RGB(4, 5, 6)},
      {{{"image/x-portable-pixmap", encoded(qRgb(7, 8, 9), "PPM")}}, RGB(7, 8, 9)},
      {{{"image/png", encoded(qRgb(1, 2, 3), "PNG")}, {TQtClipboard::OwnMimeType, encoded(qRgb(247, 7, 247), "BMP")}},
       RGB(247, 7, 247)},
  };
  for (const Case& c : cases) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : c.offered) data->setData(type, bytes);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(Services::Clipboard().HasBitmap()) << c.offered[0].first.toStdString();
    std::unique_ptr<TBitmap> back = Services::Clipboard().GetBitmap();
    ASSERT_TRUE(back) << c.offered[0].first.toStdString();
    EXPECT_EQ(back->Width(), 2);
    // Pixel (1,0) shows which source was read: in the last case the PNG holds 1,2,3 and the own
    // type holds 247,7,247, and the own type must win.
    EXPECT_EQ(back->PixelColor(1, 0), c.expected) << c.offered[0].first.toStdString();
  }
  // A broken copy of our own type is refused with a message, not read past its end.
  auto* broken = new QMimeData;
  // Only the first 40 bytes of the encoded BMP are kept, which cuts it short.
  broken->setData(TQtClipboard::OwnMimeType, encoded(qRgb(1, 1, 1), "BMP").left(40));
  QGuiApplication::clipboard()->setMimeData(broken);
  EXPECT_THROW(Services::Clipboard().GetBitmap(), EInvalidGraphic);
}

TEST_F(QtServices, ForeignClipboardImagesLoseTheirAlpha) {
  // Both straight and premultiplied alpha are tried; pixel 0 is half transparent and pixel 1 is
  // opaque.
  for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    QGuiApplication::clipboard()->setImage(image.convertToFormat(format));
    std::unique_ptr<TBitmap> back = Services::Clipboard().GetBitmap();
    ASSERT_TRUE(back);
    // Straight colour kept (premultiplying rounds a little), never blended.
    EXPECT_NEAR(GetRValue(back->PixelColor(0, 0)), 200, 1);
    EXPECT_NEAR(GetGValue(back->PixelColor(0, 0)), 100, 1);
    EXPECT_NEAR(GetBValue(back->PixelColor(0, 0)), 50, 1);
    EXPECT_EQ(back->PixelColor(1, 0), RGB(10, 20, 30));
  }
  // Plain text is no picture: HasBitmap is false and GetBitmap returns null rather than throwing.
  QGuiApplication::clipboard()->setText("no picture");
  EXPECT_FALSE(Services::Clipboard().HasBitmap());
  EXPECT_EQ(Services::Clipboard().GetBitmap(), nullptr);
}

TEST_F(QtServices, DispatcherRunsWorkerStepsThroughTheEventLoop) {
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  // The step is handed to the UI thread; the worker sets done once Synchronize returns.
  std::thread worker([&] {
    TSyncQueue::Synchronize([&] { ranOn = std::this_thread::get_id(); });
    done = true;
  });
  // Pumps events up to 5000 times with a 1 ms sleep, about five seconds at most, until the worker
  // is done; ProcessAllEvents returns true while no quit is requested.
  for (int i = 0; i < 5000 && !done; ++i) {
    EXPECT_TRUE(Services::Dispatcher().ProcessAllEvents());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  // The step ran on the test's own thread, the one pumping events.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  Dispatcher->SetQuitRequested(true);
  EXPECT_TRUE(Services::Dispatcher().QuitRequested());
  // Once quit is requested, ProcessAllEvents reports false.
  EXPECT_FALSE(Services::Dispatcher().ProcessAllEvents());
}

TEST_F(QtServices, SystemColoursFollowTheApplicationPalette) {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Base, QColor(10, 20, 30));
  p.setColor(QPalette::Button, QColor(40, 50, 60));
  QApplication::setPalette(p);
  // clWindow follows the palette's Base role and clBtnFace its Button role.
  EXPECT_EQ(ColorToRGB(clWindow), RGB(10, 20, 30));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(40, 50, 60));
  // COLOR_BACKGROUND has no palette role and keeps a fixed colour.
  EXPECT_EQ(ColorToRGB(SysColor(COLOR_BACKGROUND)), RGB(0, 128, 128));  // no Qt counterpart
  EXPECT_GE(Services::Display().ScreenBitsPerPixel(), 16);
}
