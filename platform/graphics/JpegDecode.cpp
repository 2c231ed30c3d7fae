// Reading a JPEG file: what its scans justify, checked before libjpeg
// allocates for the picture, and the decoding into 32-bit pixels.
#include <algorithm>
#include <cstring>
#include <string>

#include <jerror.h>

#include "platform/graphics/JpegLib.h"
#include "platform/system/Exceptions.h"




namespace plat::jpeg {

namespace {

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
      // On to the next 0xFF: the bytes before it are all data.
      const void* next = data[i] == 0xFF ? nullptr : std::memchr(data + i, 0xFF, size - i);
      const size_t to = next ? size_t(static_cast<const uint8_t*>(next) - data) : data[i] == 0xFF ? i + 1 : size;
      work.Bytes += coded ? int64_t(to - i) : 0;
      i = to;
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

constexpr int kScratchRows = 4;

// libjpeg fills the fourth byte with 255: drawn pixels have 0 there.
void CopyClearingFourthBytes(uint8_t* to, const uint8_t* from, int width) {
  for (int x = 0; x < width; ++x) {
    uint32_t v;
    std::memcpy(&v, from + size_t(x) * 4, 4);
    v &= 0x00FFFFFFu;
    std::memcpy(to + size_t(x) * 4, &v, 4);
  }
}

}  // namespace

void WatchScans(jpeg_decompress_struct& d, TScanWatch& w) {
  w.Pub.progress_monitor = CheckScans;
  d.progress = &w.Pub;
}

void NoteFirstScan(jpeg_decompress_struct& d, TScanWatch& w) {
  w.Seen = std::max(1, d.input_scan_number);
  NoteScan(d, w);
}

// The picture and the coding libjpeg read: tables, sampling and markers.
// Decoded straight to pixels: a save reads the coefficients it keeps from
// the file again, as it goes.
std::unique_ptr<TBitmap> Decode(const uint8_t* data, size_t size, TJpegCoding& coding, bool& cutShort) {
  if (size == 0) Fail("the file is empty");
  TDecoder d;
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

  // 32 bits, as the document holds it: it takes these pixels as they are.
  auto bmp = std::make_unique<TBitmap>();
  bmp->AllocateUnfilled(int(w), int(h), pf32bit);
  std::vector<JSAMPROW> rows(static_cast<size_t>(h));
  for (int y = 0; y < int(h); ++y) rows[size_t(y)] = bmp->ScanLine(y);
  const bool inverted = d.Info.saw_Adobe_marker;
  // libjpeg's colour conversion stores past the cache into rows on 16 bytes,
  // and the fourth bytes would be read back from memory: it writes to a few
  // rows off that (in the cache), which are copied to the picture.
  std::vector<uint8_t> room;
  JSAMPROW scratch[kScratchRows] = {};
  if (!cmyk) {
    const size_t stride = (size_t(w) * 4 + 127) / 64 * 64;
    room.resize(stride * kScratchRows + 64);
    uint8_t* const base = room.data() + (64 - reinterpret_cast<uintptr_t>(room.data()) % 64) % 64 + 4;
    for (size_t i = 0; i < size_t(kScratchRows); ++i) scratch[i] = base + stride * i;
  }

  ok = Guarded(d.Err, [&] {
    jpeg_start_decompress(&d.Info);
    const JDIMENSION batch = JDIMENSION(std::clamp(d.Info.rec_outbuf_height, 1, kScratchRows));
    while (d.Info.output_scanline < d.Info.output_height) {
      const JDIMENSION y = d.Info.output_scanline;
      if (cmyk) {
        const JDIMENSION got = jpeg_read_scanlines(&d.Info, &rows[y], d.Info.output_height - y);
        if (got == 0) return;  // cannot happen with a memory source; never spin
        // The few rows libjpeg gave, while they are in the cache.
        for (JDIMENSION r = y; r < y + got; ++r) CmykToBgr(rows[r], int(w), inverted);
        continue;
      }
      const JDIMENSION got = jpeg_read_scanlines(&d.Info, scratch, batch);
      if (got == 0) return;
      for (JDIMENSION r = 0; r < got; ++r) CopyClearingFourthBytes(rows[y + r], scratch[r], int(w));
    }
    // On to the end, for the markers after the scans.
    for (int r = 0; r != JPEG_REACHED_EOI && r != JPEG_SUSPENDED;) r = jpeg_consume_input(&d.Info);
  });
  if (!ok) Fail(d.Err);
  // Before finishing: that frees the saved markers.
  ReadMarkers(d.Info, d.Watch, coding);
  cutShort = d.Err.CutShort;
  if (!Guarded(d.Err, [&] { jpeg_finish_decompress(&d.Info); })) Fail(d.Err);
  return bmp;
}

}  // namespace plat::jpeg
