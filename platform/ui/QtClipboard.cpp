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

// A copied picture on the clipboard. Compressing a large one takes seconds,
// so each file format is made when a program first asks for it; a paste here
// takes the picture itself.
class TPictureMimeData : public QMimeData {
public:
  explicit TPictureMimeData(std::shared_ptr<const TBitmap> picture) : FPicture(std::move(picture)) {}
  const std::shared_ptr<const TBitmap>& Picture() const { return FPicture; }
  // The formats set with setData, beside the picture's.
  QStringList StoredFormats() const { return QMimeData::formats(); }

  QStringList formats() const override {
    QStringList all = StoredFormats();
    for (const char* type : {"image/png", "image/bmp", TQtClipboard::OwnMimeType})
      if (!all.contains(type)) all << type;
    return all;
  }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
  QVariant retrieveData(const QString& type, QMetaType preferred) const override {
    if (StoredFormats().contains(type) || !formats().contains(type)) return QMimeData::retrieveData(type, preferred);
    const bool png = type == "image/png";
    QByteArray& bytes = png ? FPng : FBmp;
    if (bytes.isEmpty()) {
      try {
        bytes = png ? PngBytes(ToQImage(*FPicture)) : BmpBytes(*FPicture);
      } catch (const std::exception&) {
        // Asked for from Qt's event handling, where nothing may be thrown:
        // the asking program gets no data, as for a format not offered.
        return {};
      }
    }
    return bytes;
  }

private:
  std::shared_ptr<const TBitmap> FPicture;
  mutable QByteArray FPng, FBmp;  // made on the first request
};

// A copy of what the clipboard holds now, so a format can be added to it.
QMimeData* CopyOf(const QMimeData* from) {
  const auto* picture = dynamic_cast<const TPictureMimeData*>(from);
  QMimeData* copy = picture ? new TPictureMimeData(picture->Picture()) : new QMimeData;
  if (!from) return copy;
  for (const QString& format : picture ? picture->StoredFormats() : from->formats())
    copy->setData(format, from->data(format));
  if (!picture && from->hasImage()) copy->setImageData(from->imageData());
  return copy;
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
  auto data = std::make_unique<TPictureMimeData>(ClipboardCopy(bitmap));
  Board().setMimeData(data.release());  // the clipboard takes it
}

std::unique_ptr<TBitmap> TQtClipboard::GetBitmap() {
  const QMimeData* data = Board().mimeData();
  if (!data) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  // Still our own copy: its pixels are shared until the paste changes them.
  if (const auto* picture = dynamic_cast<const TPictureMimeData*>(data)) {
    bitmap->Assign(*picture->Picture());
    return bitmap;
  }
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
