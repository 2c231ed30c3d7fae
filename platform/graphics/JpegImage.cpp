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
  if (level >= 0) return;
  ++cinfo->err->num_warnings;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<TErrorManager*>(cinfo->err)->CutShort = true;
}
void OutputMessage(j_common_ptr) {}

}  // namespace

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

// Huffman coding spends at least a bit on every 8 x 8 block of the most
// finely sampled component, so the scans of a file hold at most 512 pixels
// per byte. Arithmetic coding can pack more; such pictures are refused beyond that.
constexpr int64_t kMaxPixelsPerByte = 512;
// Progressive files may hold any number of scans, each a pass over its
// components' 8 x 8 blocks. libjpeg-turbo's own tools stop at 500 scans; the
// blocks of all scans together are held to some 16 passes over the largest
// picture, which leaves room for every common progression there.
constexpr int64_t kMaxScanBlocks = int64_t(1) << 26;

std::string TooManyScans() { return "the picture has more than " + std::to_string(kMaxScans) + " scans"; }

void NoteScan(jpeg_decompress_struct& d, TScanWatch& w) {
  if (w.Scans.size() == w.Scans.capacity()) return;
  TJpegCoding::TScan scan;
  scan.Count = std::min(d.comps_in_scan, MAX_COMPS_IN_SCAN);
  for (int k = 0; k < scan.Count; ++k) scan.Components[size_t(k)] = int(d.cur_comp_info[k] - d.comp_info);
  scan.Ss = d.Ss;
  scan.Se = d.Se;
  scan.Ah = d.Ah;
  scan.Al = d.Al;
  w.Scans.push_back(scan);
  size_t markers = 0;
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next) ++markers;
  w.MarkersBefore.push_back(markers);
}

// Stops libjpeg at a scan past the limit that the count before decoding
// missed; notes each new scan.
void CheckScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    std::snprintf(err->Message, JMSG_LENGTH_MAX, "%s", TooManyScans().c_str());
    std::longjmp(err->Jump, 1);
  }
  auto* w = reinterpret_cast<TScanWatch*>(d->progress);
  if (d->input_scan_number > w->Seen) {
    w->Seen = d->input_scan_number;
    NoteScan(*d, *w);
  }
}

bool IsMarker(uint8_t b) { return b != 0x00 && b != 0xFF && (b < 0xD0 || b > 0xD7); }

// The scans from the first one's coded data on, where libjpeg stopped
// reading the headers, found as libjpeg goes on to read them: coded data runs
// to the next marker (restart markers are part of it), segments are skipped
// by their length. Only the coded data justifies pixels.
struct TScanWork {
  int Scans = 1;
  int64_t Blocks = 0;
  int64_t Bytes = 0;
};

int64_t ScanBlocks(const jpeg_component_info& c) { return int64_t(c.width_in_blocks) * c.height_in_blocks; }

TScanWork CountScans(const uint8_t* data, size_t size, const jpeg_decompress_struct& info) {
  TScanWork work;
  for (int k = 0; k < info.comps_in_scan; ++k) work.Blocks += ScanBlocks(*info.cur_comp_info[k]);
  bool coded = true;
  size_t i = 0;
  while (i < size) {
    if (data[i] != 0xFF || i + 1 == size || !IsMarker(data[i + 1])) {
      work.Bytes += coded;
      ++i;
      continue;
    }
    const uint8_t marker = data[i + 1];
    if (marker == 0xD9) break;
    coded = false;
    if (marker == 0x01 || marker == 0xD8 || i + 3 >= size) {
      i += 2;
      continue;
    }
    const size_t length = size_t(data[i + 2]) << 8 | data[i + 3];
    if (marker == 0xDA && i + 4 < size) {
      ++work.Scans;
      coded = true;
      for (size_t k = 0; k < data[i + 4] && i + 5 + 2 * k < size; ++k)
        for (int c = 0; c < info.num_components; ++c)
          if (info.comp_info[c].component_id == data[i + 5 + 2 * k]) work.Blocks += ScanBlocks(info.comp_info[c]);
    }
    i += 2 + std::max<size_t>(length, 2);
  }
  return work;
}

// After the headers, before anything is allocated for the picture.
void CheckScanWork(const uint8_t* data, size_t size, const jpeg_decompress_struct& info) {
  const int64_t w = info.image_width, h = info.image_height;
  if (w * h > MaxPicturePixels) Fail(PictureTooLarge(w, h));
  const size_t headers = size - info.src->bytes_in_buffer;
  const TScanWork work = CountScans(data + headers, size - headers, info);
  if (w * h > SmallPicturePixels && w * h > kMaxPixelsPerByte * work.Bytes)
    Fail(PictureTooLarge(w, h) + " for its " + std::to_string(work.Bytes) + " bytes of scan data");
  if (work.Scans > kMaxScans) Fail(TooManyScans());
  if (work.Blocks > kMaxScanBlocks)
    Fail("a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels in " +
         std::to_string(work.Scans) + " scans is too much work");
}

// Adobe writes CMYK inverted; plain CMYK holds ink amounts. In place: a
// CMYK pixel becomes B, G, R, 0.
void CmykToBgr(uint8_t* p, int width, bool inverted) {
  for (int x = 0; x < width; ++x, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
    }
    p[0] = uint8_t((y * k + 127) / 255);
    p[1] = uint8_t((m * k + 127) / 255);
    p[2] = uint8_t((c * k + 127) / 255);
    p[3] = 0;
  }
}

// libjpeg fills the fourth byte with 255: drawn pixels have 0 there.
void ClearFourthBytes(uint8_t* p, int width) {
  auto* q = reinterpret_cast<uint32_t*>(p);
  for (int x = 0; x < width; ++x) q[x] &= 0x00FFFFFFu;
}

// The picture and the coding libjpeg read: tables, sampling and markers;
// for a colour space a save can keep blocks of, the decoder with the file's
// coefficients.
std::unique_ptr<TBitmap> Decode(const uint8_t* data, size_t size, TJpegCoding& coding, bool& cutShort,
                                std::shared_ptr<TKeptBlocks>& kept) {
  if (size == 0) Fail("the file is empty");
  auto decoder = std::make_unique<TDecoder>();
  TDecoder& d = *decoder;
  bool ok = Guarded(d.Err, [&] {
    jpeg_create_decompress(&d.Info);
    d.Info.mem->max_memory_to_use = long(kMaxBytes);
    WatchScans(d.Info, d.Watch);
    SaveMarkers(d.Info);
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.Info, TRUE);
    NoteFirstScan(d.Info, d.Watch);
  });
  if (!ok) Fail(d.Err);

  const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
  d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  const int64_t w = d.Info.image_width, h = d.Info.image_height;
  CheckScanWork(data, size, d.Info);
  coding = ReadCoding(d.Info);
  // Sequential files with every component in their first scan: the
  // coefficients of others are read again when a save needs them.
  const bool keep = CanKeepBlocks(coding) && !d.Info.progressive_mode && d.Info.comps_in_scan == d.Info.num_components;

  // 32 bits, as the document holds it: it takes these pixels as they are.
  auto bmp = std::make_unique<TBitmap>();
  bmp->AllocateUnfilled(int(w), int(h), pf32bit);
  std::vector<JSAMPROW> rows(static_cast<size_t>(h));
  for (int y = 0; y < int(h); ++y) rows[size_t(y)] = bmp->ScanLine(y);
  const bool inverted = d.Info.saw_Adobe_marker;
  jvirt_barray_ptr* blocks = nullptr;

  ok = Guarded(d.Err, [&] {
    // Kept blocks: the whole file read first, its pixels from its coefficients.
    d.Info.buffered_image = keep;
    jpeg_start_decompress(&d.Info);
    if (keep) {
      for (int r = 0; r != JPEG_REACHED_EOI && r != JPEG_SUSPENDED;) {
        CheckScans(reinterpret_cast<j_common_ptr>(&d.Info));
        r = jpeg_consume_input(&d.Info);
      }
      jpeg_start_output(&d.Info, d.Info.input_scan_number);
    }
    while (d.Info.output_scanline < d.Info.output_height) {
      const JDIMENSION y = d.Info.output_scanline;
      const JDIMENSION got = jpeg_read_scanlines(&d.Info, &rows[y], d.Info.output_height - y);
      if (got == 0) return;  // cannot happen with a memory source; never spin
      // The few rows libjpeg gave, while they are in the cache.
      for (JDIMENSION r = y; r < y + got; ++r)
        if (cmyk) CmykToBgr(rows[r], int(w), inverted);
        else ClearFourthBytes(rows[r], int(w));
    }
    if (keep) {
      jpeg_finish_output(&d.Info);
      blocks = jpeg_read_coefficients(&d.Info);
    } else {
      // On to the end, for the markers after the scans.
      for (int r = 0; r != JPEG_REACHED_EOI && r != JPEG_SUSPENDED;) r = jpeg_consume_input(&d.Info);
    }
  });
  if (!ok) Fail(d.Err);
  // Before finishing: that frees the saved markers.
  ReadMarkers(d.Info, d.Watch, coding);
  cutShort = d.Err.CutShort;
  if (keep && blocks) {
    kept = std::make_shared<TKeptBlocks>();
    kept->Blocks = blocks;
    kept->Decoder = std::move(decoder);
  } else if (!Guarded(d.Err, [&] { jpeg_finish_decompress(&d.Info); })) {
    Fail(d.Err);
  }
  return bmp;
}

bool Append(TDestination& d, size_t n) noexcept {
  try {
    d.Out->insert(d.Out->end(), d.Buffer, d.Buffer + n);
    return true;
  } catch (...) {
    return false;
  }
}

void InitDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDestination*>(c->dest);
  d->Pub.next_output_byte = d->Buffer;
  d->Pub.free_in_buffer = sizeof d->Buffer;
}

boolean EmptyOutput(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDestination*>(c->dest);
  if (!Append(*d, sizeof d->Buffer)) ERREXIT(c, JERR_OUT_OF_MEMORY);
  InitDestination(c);
  return TRUE;
}

void TermDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<TDestination*>(c->dest);
  if (!Append(*d, sizeof d->Buffer - d->Pub.free_in_buffer)) ERREXIT(c, JERR_OUT_OF_MEMORY);
}

}  // namespace

namespace jpeg {

bool AllGray(const TBitmap& bmp, const TRect& r) {
  const size_t step = bmp.PixelFormat() == pf32bit ? 4 : 3;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const uint8_t* p = bmp.ScanLine(y) + size_t(r.Left) * step;
    for (int x = r.Left; x < r.Right; ++x, p += step)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

void WatchScans(jpeg_decompress_struct& d, TScanWatch& w) {
  w.Pub.progress_monitor = CheckScans;
  d.progress = &w.Pub;
}

void NoteFirstScan(jpeg_decompress_struct& d, TScanWatch& w) {
  w.Seen = std::max(1, d.input_scan_number);
  NoteScan(d, w);
}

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
  auto enc = std::make_unique<TEncoder>();
  TEncoder& e = *enc;
  e.Create(out);
  e.Info.image_width = JDIMENSION(bmp.Width());
  e.Info.image_height = JDIMENSION(bmp.Height());
  const bool wide = bmp.PixelFormat() == pf32bit;
  e.Info.input_components = wide ? 4 : 3;
  e.Info.in_color_space = wide ? JCS_EXT_BGRX : JCS_EXT_BGR;
  const int h = bmp.Height();
  std::vector<JSAMPROW> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = const_cast<JSAMPROW>(bmp.ScanLine(y));

  bool ok = Guarded(e.Err, [&] {
    jpeg_set_defaults(&e.Info);
    e.Info.density_unit = 0;
    e.Info.X_density = 1;
    e.Info.Y_density = 1;
    ApplyPlan(e.Info, coding, plan, quality);
    jpeg_start_compress(&e.Info, TRUE);
    WriteMarkers(e.Info, plan);
    while (e.Info.next_scanline < e.Info.image_height)
      jpeg_write_scanlines(&e.Info, &rows[e.Info.next_scanline], e.Info.image_height - e.Info.next_scanline);
    jpeg_finish_compress(&e.Info);
  });
  if (!ok) Fail(e.Err);
  PlaceMarkersAfterScans(out, plan);
  TJpegCoding written = WrittenCoding(e.Info, plan, quality);
  return written;
}

TJpegCoding Encode(const TBitmap& bmp, int quality, const TJpegCoding* coding, bool samePicture, bool turned,
                   std::vector<uint8_t>& out) {
  quality = std::clamp(quality, 1, 100);
  const bool gray = coding && coding->ColorSpace == JCS_GRAYSCALE && AllGray(bmp);
  TPlan plan = PlanEncoding(coding, quality, samePicture, turned, gray, bmp.Width(), bmp.Height());
  if (plan.Script.empty()) return EncodeAs(bmp, quality, coding, plan, out);
  try {
    return EncodeAs(bmp, quality, coding, plan, out);
  } catch (const EJpegError&) {
    // A script libjpeg takes from a file but will not write: its own progression.
    plan.Script.clear();
    out.clear();
    return EncodeAs(bmp, quality, coding, plan, out);
  }
}

}  // namespace

TJPEGImage::TJPEGImage() : FBitmap(std::make_unique<TBitmap>(0, 0, pf24bit)) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

const std::vector<uint8_t>& TJPEGImage::Data() const {
  static const std::vector<uint8_t> none;
  return FData ? *FData : none;
}

void TJPEGImage::SetQuality(int q) {
  if (q == FQuality) return;
  FQuality = q;
  FData.reset();  // the next save encodes with the new quality
}

void TJPEGImage::SetCoding(std::shared_ptr<const TJpegCoding> coding, bool samePicture) {
  FCoding = std::move(coding);
  FSamePicture = samePicture;
  FData.reset();
}

void TJPEGImage::KeepBlocks(std::shared_ptr<const std::vector<uint8_t>> file,
                            std::shared_ptr<jpeg::TKeptBlocks> blocks, const TPictureEdits& edits) {
  FKeptFile = std::move(file);
  FKept = std::move(blocks);
  FEdits = edits;
  FData.reset();
}

void TJPEGImage::Assign(const TPersistent& source) {
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
    if (jpeg == this) return;
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*jpeg->FBitmap);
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
    FData.reset();
    FSamePicture = false;
    FKeptFile.reset();
    FKept.reset();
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
  int64_t n = std::max<int64_t>(0, stream.Size() - stream.Position());
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n > 0) stream.ReadBuffer(data.data(), n);
  bool cutShort = false;
  auto coding = std::make_shared<TJpegCoding>();
  std::shared_ptr<jpeg::TKeptBlocks> kept;
  FBitmap = Decode(data.data(), data.size(), *coding, cutShort, kept);
  FKept = std::move(kept);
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
      kept = FKeptFile && FCoding && RecodeBlocks(*FKeptFile, FKept, *FCoding, *FBitmap, FEdits, FQuality, out, *written);
    } catch (const EJpegError&) {
      // Files libjpeg reads but will not transcode (a table redefined for
      // another component): coded whole.
      out.clear();
    }
    if (!kept) {
      FKept.reset();
      *written = Encode(*FBitmap, FQuality, FCoding.get(), FSamePicture, FEdits.Turn != trNone, out);
    }
    FKeptFile.reset();
    FEdits = {};
    stream.WriteBuffer(out.data(), int64_t(out.size()));
    FData = std::make_shared<const std::vector<uint8_t>>(std::move(out));
    FCoding = std::move(written);
    FSamePicture = true;
  } else {
    stream.WriteBuffer(FData->data(), int64_t(FData->size()));
  }
}

#define BRIXEL_STR2(x) #x
#define BRIXEL_STR(x) BRIXEL_STR2(x)
std::string JpegLibraryName() {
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
