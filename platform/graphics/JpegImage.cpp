/*
 * Loads and saves the JPEG graphic. A load reads the rest of a stream and decodes it with
 * jpeg::Decode, then keeps the file's bytes and the coding it was read with. A save writes those
 * bytes back unchanged until SetQuality, SetCoding, KeepBlocks or a bitmap Assign clears them.
 * After that it first tries RecodeBlocks on the kept file, and otherwise codes the whole bitmap
 * with EncodeAs. libjpeg's errors longjmp out through ErrorExit to Guarded, and Fail turns them
 * into EJpegError; the encoder's output reaches a vector through a 64 KiB destination buffer.
 */
#include "platform/graphics/JpegImage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <jerror.h>

#include "platform/graphics/JpegLib.h"
#include "platform/system/Exceptions.h"

namespace plat {

namespace jpeg {

namespace {

// Formats the message before jumping, because Fail(err) reads Message only after Guarded has
// returned false; the cast holds because Pub is TErrorManager's first member.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// What libjpeg can decode is shown: warnings (stray bytes, damaged codes,
// data that ends early) are not printed; a file cut short is remembered, and
// libjpeg fills the rows its data does not reach. The size rules checked
// before decoding keep a few bytes from claiming a huge picture.
void EmitMessage(j_common_ptr cinfo, int level) {
  // Negative levels are warnings; trace messages (level 0 and up) are dropped without being
  // counted.
  if (level >= 0) return;
  ++cinfo->err->num_warnings;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<TErrorManager*>(cinfo->err)->CutShort = true;
}
void OutputMessage(j_common_ptr) {}

}  // namespace

// jpeg_std_error fills every field of Pub, so the handlers must be installed after it.
void InitErrors(TErrorManager& err) {
  jpeg_std_error(&err.Pub);
  err.Pub.error_exit = ErrorExit;
  err.Pub.emit_message = EmitMessage;
  err.Pub.output_message = OutputMessage;
  err.Message[0] = 0;
  err.CutShort = false;
}

void Fail(const std::string& message) { throw EJpegError("JPEG error: " + message); }
void Fail(const TErrorManager& err) { Fail(std::string(err.Message)); }

}  // namespace jpeg

namespace {

using namespace jpeg;

// noexcept, so that a bad_alloc never unwinds through libjpeg's C frames; callers turn false into
// ERREXIT, which longjmps to Guarded.
bool Append(TDestination& d, size_t n) noexcept {
  try {
    d.Out->insert(d.Out->end(), d.Buffer, d.Buffer + n);
    return true;
  } catch (...) {
    return false;
  }
}

// Offers the whole buffer again, both at the start and after each flush.
void InitDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDestination*>(c->dest);
  d->Pub.next_output_byte = d->Buffer;
  d->Pub.free_in_buffer = sizeof d->Buffer;
}

// libjpeg calls this only when the buffer is full, so all 65536 bytes are appended whatever
// free_in_buffer says.
boolean EmptyOutput(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDestination*>(c->dest);
  if (!Append(*d, sizeof d->Buffer)) ERREXIT(c, JERR_OUT_OF_MEMORY);
  InitDestination(c);
  return TRUE;
}

// Appends only the used part: if 1000 bytes were written, 64536 are still free and 65536 - 64536 =
// 1000 are appended.
void TermDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDestination*>(c->dest);
  if (!Append(*d, sizeof d->Buffer - d->Pub.free_in_buffer)) ERREXIT(c, JERR_OUT_OF_MEMORY);
}

}  // namespace

namespace jpeg {

// For pf32bit the step of 4 skips each pixel's fourth byte; rows Top..Bottom-1 and columns
// Left..Right-1 are checked.
bool AllGray(const TBitmap& bmp, const TRect& r) {
  const size_t step = bmp.PixelFormat() == pf32bit ? 4 : 3;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const uint8_t* p = bmp.ScanLine(y) + size_t(r.Left) * step;
    for (int x = r.Left; x < r.Right; ++x, p += step)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// jpeg_create_compress zeroes the struct apart from err, so dest must be set after it; on failure,
// Info started zeroed, so TEncoder's destructor can still run.
void TEncoder::Create(std::vector<uint8_t>& out) {
  if (!Guarded(Err, [&] { jpeg_create_compress(&Info); })) Fail(Err);
  Dest.Pub.init_destination = InitDestination;
  Dest.Pub.empty_output_buffer = EmptyOutput;
  Dest.Pub.term_destination = TermDestination;
  Dest.Out = &out;
  Info.dest = &Dest.Pub;
}

}  // namespace jpeg

namespace {

bool AllGray(const TBitmap& bmp) { return jpeg::AllGray(bmp, Rect(0, 0, bmp.Width(), bmp.Height())); }

// Codes the picture as plan and coding say (null: baseline JFIF at quality);
// tells what it wrote.
TJpegCoding EncodeAs(const TBitmap& bmp, int quality, const TJpegCoding* coding, const TPlan& plan,
                     std::vector<uint8_t>& out) {
  // Keeps the 64 KiB destination buffer off the stack.
  auto enc = std::make_unique<TEncoder>();
  TEncoder& e = *enc;
  e.Create(out);
  e.Info.image_width = JDIMENSION(bmp.Width());
  e.Info.image_height = JDIMENSION(bmp.Height());
  const bool wide = bmp.PixelFormat() == pf32bit;
  e.Info.input_components = wide ? 4 : 3;
  e.Info.in_color_space = wide ? JCS_EXT_BGRX : JCS_EXT_BGR;
  const int h = bmp.Height();
  // Built outside Guarded, because the lambda must hold no objects with destructors across libjpeg
  // calls.
  std::vector<JSAMPROW> rows(static_cast<size_t>(h));
  // const_cast only because JSAMPROW is non-const; the compressor reads these rows.
  for (int y = 0; y < h; ++y) rows[size_t(y)] = const_cast<JSAMPROW>(bmp.ScanLine(y));

  bool ok = Guarded(e.Err, [&] {
    jpeg_set_defaults(&e.Info);
    e.Info.density_unit = 0;
    e.Info.X_density = 1;
    e.Info.Y_density = 1;
    ApplyPlan(e.Info, coding, plan, quality);
    jpeg_start_compress(&e.Info, TRUE);
    WriteMarkers(e.Info, plan);
    // jpeg_write_scanlines may take fewer rows than offered, so each call passes the rows from
    // next_scanline onwards.
    while (e.Info.next_scanline < e.Info.image_height)
      jpeg_write_scanlines(&e.Info, &rows[e.Info.next_scanline], e.Info.image_height - e.Info.next_scanline);
    jpeg_finish_compress(&e.Info);
  });
  if (!ok) Fail(e.Err);
  // libjpeg writes markers only before the first scan, so those that stood after a scan are
  // spliced in once compression has finished.
  PlaceMarkersAfterScans(out, plan);
  TJpegCoding written = WrittenCoding(e.Info, plan, quality);
  return written;
}

TJpegCoding Encode(const TBitmap& bmp, int quality, const TJpegCoding* coding, bool samePicture, bool turned,
                   std::vector<uint8_t>& out) {
  // For example, 0 becomes 1 and 150 becomes 100.
  quality = std::clamp(quality, 1, 100);
  // Grayscale is used only when the coding asks for it and every pixel has B = G = R; otherwise
  // the picture stays in colour.
  const bool gray = coding && coding->ColorSpace == JCS_GRAYSCALE && AllGray(bmp);
  TPlan plan = PlanEncoding(coding, quality, samePicture, turned, gray, bmp.Width(), bmp.Height());
  // With no script there is nothing to retry, so errors propagate directly.
  if (plan.Script.empty()) return EncodeAs(bmp, quality, coding, plan, out);
  try {
    return EncodeAs(bmp, quality, coding, plan, out);
  } catch (const EJpegError&) {
    // A script libjpeg takes from a file but will not write: its own progression.
    plan.Script.clear();
    // The failed attempt may already have appended partial output.
    out.clear();
    return EncodeAs(bmp, quality, coding, plan, out);
  }
}

}  // namespace

// Starts as an empty 0 x 0 bitmap, so Width, Height and Empty never dereference null.
TJPEGImage::TJPEGImage() : FBitmap(std::make_unique<TBitmap>(0, 0, pf24bit)) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

const std::vector<uint8_t>& TJPEGImage::Data() const {
  // A function-local static, so the returned reference stays valid while FData is null.
  static const std::vector<uint8_t> none;
  return FData ? *FData : none;
}

void TJPEGImage::SetQuality(int q) {
  // An unchanged quality keeps the stored bytes, so the next save writes them as they are.
  if (q == FQuality) return;
  FQuality = q;
  FData.reset();  // the next save encodes with the new quality
}

void TJPEGImage::SetCoding(std::shared_ptr<const TJpegCoding> coding, bool samePicture) {
  FCoding = std::move(coding);
  FSamePicture = samePicture;
  FData.reset();
}

void TJPEGImage::KeepBlocks(std::shared_ptr<const std::vector<uint8_t>> file, const TPictureEdits& edits) {
  FKeptFile = std::move(file);
  FEdits = edits;
  FData.reset();
}

void TJPEGImage::Assign(const TPersistent& source) {
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
    if (jpeg == this) return;
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*jpeg->FBitmap);
    // The bytes are a const vector, so both images share them.
    std::shared_ptr<const std::vector<uint8_t>> data = jpeg->FData;
    FBitmap = std::move(copy);
    FData = std::move(data);
    FCoding = jpeg->FCoding;
    FSamePicture = jpeg->FSamePicture;
    FQuality = jpeg->FQuality;
    Changed();
  } else if (auto* bmp = dynamic_cast<const TBitmap*>(&source)) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*bmp);  // 32 bits stay, sharing the pixels: the coder reads them as they are
    if (copy->PixelFormat() != pf32bit) copy->SetPixelFormat(pf24bit);
    copy->SetPalette(nullptr);
    copy->SetTransparent(false);
    FBitmap = std::move(copy);
    // The coding and quality stay, so the next save follows the old coding, with samePicture
    // false.
    FData.reset();
    FSamePicture = false;
    FKeptFile.reset();
    Changed();
  } else {
    TGraphic::Assign(source);
  }
}

void TJPEGImage::AssignTo(TPersistent& dest) const {
  if (auto* bmp = dynamic_cast<TBitmap*>(&dest))
    bmp->Assign(*FBitmap);
  else
    TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& r) {
  if (!Empty()) FBitmap->Draw(canvas, r);
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  // Clamped to 0 when the position lies past the end.
  int64_t n = std::max<int64_t>(0, stream.Size() - stream.Position());
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n > 0) stream.ReadBuffer(data.data(), n);
  bool cutShort = false;
  auto coding = std::make_shared<TJpegCoding>();
  // Decode runs before any member changes, so a throw leaves the image as it was.
  FBitmap = jpeg::Decode(data.data(), data.size(), *coding, cutShort);
  FCutShort = cutShort;
  FData = std::make_shared<const std::vector<uint8_t>>(std::move(data));
  FQuality = coding->Quality;
  FCoding = std::move(coding);
  FSamePicture = true;
  Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) {
  if (!FData) {
    std::vector<uint8_t> out;
    auto written = std::make_shared<TJpegCoding>();
    bool kept = false;
    try {
      // RecodeBlocks runs only when both a kept file and a coding exist; a false result falls back
      // to Encode.
      kept = FKeptFile && FCoding && RecodeBlocks(*FKeptFile, *FCoding, *FBitmap, FEdits, FQuality, out, *written);
    } catch (const EJpegError&) {
      // Files libjpeg reads but will not transcode (a table redefined for
      // another component): coded whole.
      out.clear();
    }
    if (!kept) {
      *written = Encode(*FBitmap, FQuality, FCoding.get(), FSamePicture, FEdits.Turn != trNone, out);
    }
    // The edits are now part of the written bytes, so the next save must not apply them again.
    FKeptFile.reset();
    FEdits = {};
    stream.WriteBuffer(out.data(), int64_t(out.size()));
    // Stored only after WriteBuffer returns, so if the write throws, FData stays null and the next
    // save encodes again.
    FData = std::make_shared<const std::vector<uint8_t>>(std::move(out));
    FCoding = std::move(written);
    FSamePicture = true;
  } else {
    stream.WriteBuffer(FData->data(), int64_t(FData->size()));
  }
}

// The two-level macro expands LIBJPEG_TURBO_VERSION before stringizing it.
#define BRIXEL_STR2(x) #x
#define BRIXEL_STR(x) BRIXEL_STR2(x)
std::string JpegLibraryName() {
  // For example, JPEG_LIB_VERSION 80 gives "8.0" and 62 gives "6.2".
  const std::string api = std::to_string(JPEG_LIB_VERSION / 10) + "." + std::to_string(JPEG_LIB_VERSION % 10);
#ifdef LIBJPEG_TURBO_VERSION
  return "libjpeg-turbo " BRIXEL_STR(LIBJPEG_TURBO_VERSION) " (libjpeg " + api + " interface)";
#else
  return "libjpeg " + api;
#endif
}
#undef BRIXEL_STR
#undef BRIXEL_STR2

}  // namespace plat
