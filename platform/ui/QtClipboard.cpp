#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/ui/BitmapBridge.h"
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
  Board().setImage(ToQImage(*ClipboardCopy(bitmap)));
}

std::unique_ptr<TBitmap> TQtClipboard::GetBitmap() {
  const QMimeData* data = Board().mimeData();
  if (!data || !data->hasImage()) return nullptr;
  QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  AssignQImage(*bitmap, image);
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
