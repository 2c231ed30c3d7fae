#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/QtServices.h"

namespace plat {

const char* const TQtClipboard::OwnMimeType = "application/x-brixel.bitmap";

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

QByteArray BmpBytes(const TBitmap& bitmap) {
  // 24 bits: readers that take the fourth byte of a 32-bit BMP as alpha would
  // see every pixel transparent.
  TBitmap rgb;
  rgb.Assign(bitmap);
  rgb.SetPixelFormat(pf24bit);
  TMemoryStream stream;
  WriteBmp(stream, rgb);
  return QByteArray(reinterpret_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw EClipboardError("Cannot put the picture on the clipboard");
  return bytes;
}

// Image types other programs offer that Qt reads, the loss-free ones first.
QStringList ForeignImageTypes(const QMimeData& data) {
  QStringList types;
  for (const char* preferred : {"image/png", "image/bmp"})
    if (data.hasFormat(preferred)) types << preferred;
  const QStringList offered = data.formats();
  for (const QByteArray& readable : QImageReader::supportedMimeTypes()) {
    const QString type = QString::fromLatin1(readable);
    if (!types.contains(type) && offered.contains(type)) types << type;
  }
  return types;
}

}  // namespace

bool TQtClipboard::HasBitmap() {
  const QMimeData* data = Board().mimeData();
  if (!data) return false;
  return data->hasFormat(OwnMimeType) || data->hasImage() || !ForeignImageTypes(*data).isEmpty();
}

void TQtClipboard::SetBitmap(const TBitmap& bitmap) {
  const std::unique_ptr<TBitmap> copy = ClipboardCopy(bitmap);
  const QByteArray bmp = BmpBytes(*copy);
  auto data = std::make_unique<QMimeData>();
  data->setData("image/png", PngBytes(ToQImage(*copy)));
  data->setData("image/bmp", bmp);
  data->setData(OwnMimeType, bmp);
  Board().setMimeData(data.release());  // the clipboard takes it
}

std::unique_ptr<TBitmap> TQtClipboard::GetBitmap() {
  const QMimeData* data = Board().mimeData();
  if (!data) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  if (data->hasFormat(OwnMimeType)) {
    const QByteArray bytes = data->data(OwnMimeType);
    TBufferStream stream(bytes.constData(), bytes.size());
    ReadBmp(stream, *bitmap);
    return ClipboardCopy(*bitmap);
  }
  for (const QString& type : ForeignImageTypes(*data)) {
    QImage image;
    if (image.loadFromData(data->data(type))) {
      AssignQImage(*bitmap, image);
      return bitmap;
    }
  }
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull()) {
      AssignQImage(*bitmap, image);
      return bitmap;
    }
  }
  return nullptr;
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
