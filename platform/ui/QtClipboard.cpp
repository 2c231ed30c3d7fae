#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/ui/QtServices.h"

namespace plat {

namespace {

QClipboard& Board() {
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) throw EClipboardError("Cannot open clipboard");
  return *board;
}

// A copy of what the clipboard holds now, so a format can be added to it.
QMimeData* CopyOf(const QMimeData* from) {
  auto* copy = new QMimeData;
  if (!from) return copy;
  for (const QString& format : from->formats()) copy->setData(format, from->data(format));
  if (from->hasImage()) copy->setImageData(from->imageData());
  return copy;
}

}  // namespace

bool TQtClipboard::HasBitmap() {
  const QMimeData* data = Board().mimeData();
  return data && data->hasImage();
}

void TQtClipboard::SetBitmap(const TBitmap& bitmap) {
  std::unique_ptr<TBitmap> rgb = ClipboardCopy(bitmap);
  QImage image(rgb->Width(), rgb->Height(), QImage::Format_RGB32);
  for (int y = 0; y < rgb->Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint32_t* from = rgb->Row32(y);
    for (int x = 0; x < rgb->Width(); ++x) row[x] = from[x] | 0xFF000000u;
  }
  Board().setImage(image);
}

std::unique_ptr<TBitmap> TQtClipboard::GetBitmap() {
  const QMimeData* data = Board().mimeData();
  if (!data || !data->hasImage()) return nullptr;
  QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return nullptr;
  // Straight (not premultiplied) colours; the alpha is then dropped.
  image = image.convertToFormat(QImage::Format_ARGB32);
  auto bitmap = std::make_unique<TBitmap>(image.width(), image.height(), pf32bit);
  for (int y = 0; y < image.height(); ++y) {
    auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t* row = bitmap->Row32(y);
    for (int x = 0; x < image.width(); ++x) row[x] = from[x] & 0xFFFFFF;
  }
  return bitmap;
}

std::string TQtClipboard::MimeType(const std::string& format) {
  return format.find('/') != std::string::npos ? format : "application/x-brixel." + format;
}

void TQtClipboard::SetData(const std::string& format, const std::vector<uint8_t>& bytes) {
  QClipboard& board = Board();
  QMimeData* data = CopyOf(board.mimeData());
  data->setData(QString::fromStdString(MimeType(format)),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  board.setMimeData(data);  // the clipboard takes it
}

std::optional<std::vector<uint8_t>> TQtClipboard::GetData(const std::string& format) {
  const QMimeData* data = Board().mimeData();
  QString mime = QString::fromStdString(MimeType(format));
  if (!data || !data->hasFormat(mime)) return std::nullopt;
  QByteArray bytes = data->data(mime);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace plat
