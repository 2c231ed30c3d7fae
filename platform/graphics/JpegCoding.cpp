// The coding a JPEG file was read with, and an encoding that follows it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/graphics/JpegLib.h"

namespace plat::jpeg {

namespace {

bool HasTable(const std::array<unsigned, 64>& t) {
  return std::any_of(t.begin(), t.end(), [](unsigned v) { return v != 0; });
}

// The quality whose standard tables, as libjpeg scales them for baseline
// files, come nearest the luminance and chrominance tables; files of other
// coders get the closest one.
int NearestQuality(const TJpegCoding& k) {
  TErrorManager err;
  InitErrors(err);
  jpeg_compress_struct c{};
  c.err = &err.Pub;
  int best = 90;
  long bestError = -1;
  Guarded(err, [&] {
    jpeg_create_compress(&c);
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    for (int q = 1; q <= 100; ++q) {
      jpeg_set_quality(&c, q, TRUE);
      long error = 0;
      for (int t = 0; t < 2; ++t)
        if (HasTable(k.Tables[size_t(t)]))
          for (int i = 0; i < 64; ++i) error += std::labs(long(c.quant_tbl_ptrs[t]->quantval[i]) - long(k.Tables[size_t(t)][size_t(i)]));
      if (bestError < 0 || error < bestError) {
        best = q;
        bestError = error;
      }
    }
  });
  jpeg_destroy_compress(&c);
  return best;
}

bool IsApp(const TJpegCoding::TMarker& m, int code, const char* id, size_t idLength) {
  return m.Code == code && m.Data.size() >= idLength && std::memcmp(m.Data.data(), id, idLength) == 0;
}
bool IsJfif(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0, "JFIF", 5); }
bool IsJfxx(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0, "JFXX", 5); }
bool IsAdobe(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 14, "Adobe", 5); }
bool IsIcc(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 2, "ICC_PROFILE", 12); }
bool IsExif(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 1, "Exif\0", 6); }
bool IsPhotoshop(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 13, "Photoshop 3.0", 14); }

// Photoshop's resources without its thumbnails (0x0409, 0x040C) of the old
// pixels: "8BIM", the id, a name of even length, the size and the data,
// padded to even. Damaged resources are kept as they stand.
void DropPhotoshopThumbnails(std::vector<uint8_t>& data) {
  std::vector<uint8_t> kept(data.begin(), data.begin() + 14);
  size_t at = 14;
  while (at + 7 <= data.size() && std::memcmp(&data[at], "8BIM", 4) == 0) {
    const unsigned id = unsigned(data[at + 4]) << 8 | data[at + 5];
    const size_t sizeAt = at + 6 + ((size_t(data[at + 6]) + 2) & ~size_t(1));
    if (sizeAt + 4 > data.size()) break;
    const size_t size = size_t(data[sizeAt]) << 24 | size_t(data[sizeAt + 1]) << 16 | size_t(data[sizeAt + 2]) << 8 |
                        data[sizeAt + 3];
    const size_t end = sizeAt + 4 + size + (size & 1);
    if (end > data.size()) break;
    if (id != 0x0409 && id != 0x040C) kept.insert(kept.end(), data.begin() + long(at), data.begin() + long(end));
    at = end;
  }
  kept.insert(kept.end(), data.begin() + long(at), data.end());
  data = std::move(kept);
}

// The colour space an ICC profile describes ("RGB ", "GRAY", "CMYK" ...),
// from its first chunk; empty without one.
std::string ProfileSpace(const std::vector<TJpegCoding::TMarker>& markers) {
  constexpr size_t kHeader = 14, kSpaceAt = 16;  // "ICC_PROFILE\0", chunk number and count
  for (const auto& m : markers)
    if (IsIcc(m) && m.Data.size() >= kHeader + kSpaceAt + 4 && m.Data[12] == 1)
      return std::string(reinterpret_cast<const char*>(m.Data.data()) + kHeader + kSpaceAt, 4);
  return {};
}

// The TIFF structure inside an EXIF segment, bounds-checked: offsets count
// from the TIFF header, after "Exif\0\0".
class TExif {
public:
  explicit TExif(std::vector<uint8_t>& data) : B(data) {
    Motorola = B.size() >= kBase + 8 && B[kBase] == 'M';
  }
  bool In(size_t at, size_t n) const { return kBase + at <= B.size() && n <= B.size() - kBase - at; }
  uint32_t Get(size_t at, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(B[kBase + at + size_t(Motorola ? n - 1 - i : i)]) << (8 * i);
    return v;
  }
  void Put(size_t at, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) B[kBase + at + size_t(Motorola ? n - 1 - i : i)] = uint8_t(v >> (8 * i));
  }
  // The first IFD's offset, 0 when the header is not TIFF's.
  size_t FirstIfd() const { return In(0, 8) && Get(2, 2) == 42 ? Get(4, 4) : 0; }
  int Entries(size_t ifd) const { return ifd && In(ifd, 2) && In(ifd, 2 + 12 * size_t(Get(ifd, 2)) + 4) ? int(Get(ifd, 2)) : 0; }
  size_t Entry(size_t ifd, int i) const { return ifd + 2 + 12 * size_t(i); }
  size_t Next(size_t ifd) const { return Entry(ifd, Entries(ifd)); }

  // Where a picture dimension is stored (SHORT or LONG, one value): its new value.
  void SetDimension(size_t entry, uint32_t v) {
    const uint32_t type = Get(entry + 2, 2);
    if (Get(entry + 4, 4) != 1) return;
    if (type == 4) Put(entry + 8, 4, v);
    if (type == 3 && v <= 0xFFFF) Put(entry + 8, 2, v);
  }
  void SetDimensions(size_t ifd, uint32_t width, uint32_t height, uint32_t widthTag, uint32_t heightTag) {
    for (int i = 0; i < Entries(ifd); ++i) {
      const size_t e = Entry(ifd, i);
      if (Get(e, 2) == widthTag) SetDimension(e, width);
      if (Get(e, 2) == heightTag) SetDimension(e, height);
    }
  }
  size_t SubIfd(size_t ifd, uint32_t tag) const {
    for (int i = 0; i < Entries(ifd); ++i)
      if (Get(Entry(ifd, i), 2) == tag) return Get(Entry(ifd, i) + 8, 4);
    return 0;
  }
  void SetShort(size_t ifd, uint32_t tag, uint32_t v) {
    for (int i = 0; i < Entries(ifd); ++i)
      if (Get(Entry(ifd, i), 2) == tag && Get(Entry(ifd, i) + 2, 2) == 3) Put(Entry(ifd, i) + 8, 2, v);
  }
  size_t Size() const { return B.size() - std::min(B.size(), kBase); }

  // The bytes an IFD takes: its entries and the values stored outside them.
  struct TRange {
    size_t From, To;
  };
  void AddRanges(size_t ifd, std::vector<TRange>& to) const {
    static constexpr uint8_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    if (!Entries(ifd)) return;
    to.push_back({ifd, Next(ifd) + 4});
    for (int i = 0; i < Entries(ifd); ++i) {
      const size_t e = Entry(ifd, i);
      const uint32_t type = Get(e + 2, 2);
      const uint64_t bytes = type < sizeof kTypeBytes ? uint64_t(Get(e + 4, 4)) * kTypeBytes[type] : 0;
      if (bytes > 4 && In(Get(e + 8, 4), size_t(bytes))) to.push_back({Get(e + 8, 4), Get(e + 8, 4) + size_t(bytes)});
    }
  }
  uint8_t* At(size_t at) { return B.data() + kBase + at; }
  void Resize(size_t size) { B.resize(kBase + size); }

private:
  static constexpr size_t kBase = 6;
  std::vector<uint8_t>& B;
  bool Motorola = false;
};

// The thumbnail (the second IFD and the picture it points to) shows the old
// pixels: it goes with its bytes. The segment ends before them where nothing
// the other IFDs use lies after; otherwise they become zeros.
void DropExifThumbnail(TExif& exif, size_t ifd0) {
  const size_t ifd1 = exif.Get(exif.Next(ifd0), 4);
  exif.Put(exif.Next(ifd0), 4, 0);
  std::vector<TExif::TRange> kept, thumbnail;
  exif.AddRanges(ifd0, kept);
  const size_t ifdExif = exif.SubIfd(ifd0, 0x8769);
  exif.AddRanges(ifdExif, kept);
  exif.AddRanges(exif.SubIfd(ifd0, 0x8825), kept);     // GPS
  exif.AddRanges(exif.SubIfd(ifdExif, 0xA005), kept);  // interoperability
  exif.AddRanges(ifd1, thumbnail);
  const size_t at = exif.SubIfd(ifd1, 0x0201), length = exif.SubIfd(ifd1, 0x0202);
  if (at && length && exif.In(at, length)) thumbnail.push_back({at, at + length});
  size_t keptEnd = 8, cut = exif.Size();
  for (const auto& r : kept) keptEnd = std::max(keptEnd, r.To);
  for (const auto& r : thumbnail) cut = std::min(cut, r.From);
  if (cut >= keptEnd) {
    exif.Resize(cut);
    return;
  }
  for (const auto& r : thumbnail) std::fill(exif.At(r.From), exif.At(r.To), uint8_t(0));
}

// The EXIF of an edited picture: no thumbnail of the old pixels, the
// picture's new size, and shown as it stands once the user turned it.
void ReviseExif(std::vector<uint8_t>& data, bool samePicture, bool turned, int width, int height) {
  TExif exif(data);
  const size_t ifd0 = exif.FirstIfd();
  if (!exif.Entries(ifd0)) return;
  exif.SetDimensions(ifd0, uint32_t(width), uint32_t(height), 0x0100, 0x0101);
  exif.SetDimensions(exif.SubIfd(ifd0, 0x8769), uint32_t(width), uint32_t(height), 0xA002, 0xA003);
  if (turned) exif.SetShort(ifd0, 0x0112, 1);
  if (!samePicture) DropExifThumbnail(exif, ifd0);
}

bool IsXmp(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 1, "http://ns.adobe.com/xap/1.0/", 29); }

// An XMP property holding a number, as an attribute (name="12") or an
// element (<name>12</name>): its new value.
void SetXmpNumber(std::string& xmp, const std::string& name, uint32_t value) {
  for (size_t at = xmp.find(name); at != std::string::npos; at = xmp.find(name, at + 1)) {
    size_t from = at + name.size();
    if (from + 1 < xmp.size() && xmp.compare(from, 2, "=\"") == 0) from += 2;
    else if (from < xmp.size() && xmp[from] == '>' && at > 0 && xmp[at - 1] == '<') from += 1;
    else continue;
    size_t to = from;
    while (to < xmp.size() && xmp[to] >= '0' && xmp[to] <= '9') ++to;
    if (to > from) xmp.replace(from, to - from, std::to_string(value));
  }
}

void ReviseXmp(std::vector<uint8_t>& data, bool turned, int width, int height) {
  std::string xmp(data.begin(), data.end());
  SetXmpNumber(xmp, "tiff:ImageWidth", uint32_t(width));
  SetXmpNumber(xmp, "tiff:ImageLength", uint32_t(height));
  SetXmpNumber(xmp, "exif:PixelXDimension", uint32_t(width));
  SetXmpNumber(xmp, "exif:PixelYDimension", uint32_t(height));
  if (turned) SetXmpNumber(xmp, "tiff:Orientation", 1);
  data.assign(xmp.begin(), xmp.end());
}

// Whether a Huffman table the file defined is none of the standard ones
// libjpeg codes with unless asked to make its own.
bool OwnHuffmanTables(const jpeg_decompress_struct& d) {
  static const UINT8 kStandard[4][17] = {{0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                         {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                         {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                                         {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};
  const auto standard = [](const JHUFF_TBL* t) {
    for (const auto& bits : kStandard)
      if (std::memcmp(t->bits, bits, sizeof bits) == 0) return true;
    return false;
  };
  for (int i = 0; i < NUM_HUFF_TBLS; ++i)
    if ((d.dc_huff_tbl_ptrs[i] && !standard(d.dc_huff_tbl_ptrs[i])) ||
        (d.ac_huff_tbl_ptrs[i] && !standard(d.ac_huff_tbl_ptrs[i])))
      return true;
  return false;
}

// What the decompressor read or the compressor wrote: both keep it in fields of the same names.
template <class Info>
TJpegCoding CodingOf(const Info& info) {
  TJpegCoding k;
  for (size_t t = 0; t < NUM_QUANT_TBLS; ++t)
    if (const JQUANT_TBL* q = info.quant_tbl_ptrs[t])
      for (size_t i = 0; i < 64; ++i) k.Tables[t][i] = q->quantval[i];
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& c = info.comp_info[i];
    k.Components.push_back({c.component_id, c.h_samp_factor, c.v_samp_factor, c.quant_tbl_no});
  }
  k.ColorSpace = info.jpeg_color_space;
  k.Progressive = info.progressive_mode;
  k.Arithmetic = info.arith_code;
  k.RestartInterval = int(info.restart_interval);
  k.JfifMajor = info.JFIF_major_version;
  k.JfifMinor = info.JFIF_minor_version;
  k.DensityUnit = info.density_unit;
  k.XDensity = info.X_density;
  k.YDensity = info.Y_density;
  k.Width = int(info.image_width);
  k.Height = int(info.image_height);
  return k;
}

}  // namespace

void SaveMarkers(jpeg_decompress_struct& d) {
  jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
  for (int n = 0; n < 16; ++n) jpeg_save_markers(&d, JPEG_APP0 + n, 0xFFFF);
}

TJpegCoding ReadCoding(const jpeg_decompress_struct& d) {
  TJpegCoding k = CodingOf(d);
  k.Jfif = d.saw_JFIF_marker;
  k.Adobe = d.saw_Adobe_marker;
  k.Quality = NearestQuality(k);
  return k;
}

void ReadMarkers(const jpeg_decompress_struct& d, const TScanWatch& watch, TJpegCoding& coding) {
  size_t n = 0;
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next, ++n) {
    const auto after = std::upper_bound(watch.MarkersBefore.begin(), watch.MarkersBefore.end(), n);
    coding.Markers.push_back({m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length),
                              int(after - watch.MarkersBefore.begin())});
  }
  coding.Scans = watch.Scans;
  coding.Optimized = d.progressive_mode || OwnHuffmanTables(d);
}

TPlan PlanEncoding(const TJpegCoding* coding, int quality, bool samePicture, bool turned, bool gray, int width,
                   int height) {
  TPlan plan;
  if (!coding) return plan;
  const auto file = J_COLOR_SPACE(coding->ColorSpace);
  plan.Space = file == JCS_RGB ? JCS_RGB : file == JCS_GRAYSCALE && gray ? JCS_GRAYSCALE : JCS_YCbCr;
  plan.CodingTables = quality == coding->Quality;
  // A profile stays where it describes the colours coded.
  const std::string space = ProfileSpace(coding->Markers);
  const bool keepProfile = plan.Space == file || space == (plan.Space == JCS_GRAYSCALE ? "GRAY" : "RGB ");
  bool jfif = false, adobe = false;
  for (const auto& m : coding->Markers) {
    // libjpeg writes JFIF's and Adobe's marker itself, as the new coding
    // needs them: in the place of the first of each; any more stay.
    if ((IsJfif(m) && !std::exchange(jfif, true)) || (IsAdobe(m) && !std::exchange(adobe, true))) continue;
    if ((IsJfxx(m) && !samePicture) || (IsIcc(m) && !keepProfile)) continue;
    plan.Markers.push_back(m);
    if (IsExif(m)) ReviseExif(plan.Markers.back().Data, samePicture, turned, width, height);
    if (IsXmp(m)) ReviseXmp(plan.Markers.back().Data, turned, width, height);
    if (IsPhotoshop(m) && !samePicture) DropPhotoshopThumbnails(plan.Markers.back().Data);
  }
  // A script names components by their place: it fits a coding of as many.
  const size_t components = plan.Space == JCS_GRAYSCALE ? 1 : 3;
  if (coding->Scans.size() > 1 && coding->Components.size() == components)
    for (const auto& scan : coding->Scans) {
      jpeg_scan_info info{};
      info.comps_in_scan = scan.Count;
      for (int k = 0; k < scan.Count && k < MAX_COMPS_IN_SCAN; ++k) info.component_index[k] = scan.Components[size_t(k)];
      info.Ss = scan.Ss;
      info.Se = scan.Se;
      info.Ah = scan.Ah;
      info.Al = scan.Al;
      plan.Script.push_back(info);
    }
  return plan;
}

void ApplyScans(jpeg_compress_struct& c, const TJpegCoding& coding, const TPlan& plan) {
  c.optimize_coding = coding.Optimized && !coding.Arithmetic;
  if (!plan.Script.empty()) {
    c.scan_info = plan.Script.data();
    c.num_scans = int(plan.Script.size());
  } else if (coding.Progressive) {
    jpeg_simple_progression(&c);
  }
}

namespace {

// Where the scan that starts at at ends: its coded data runs to the next
// marker but a restart.
size_t ScanEnd(const std::vector<uint8_t>& b, size_t at) {
  at += 2 + (size_t(b[at + 2]) << 8 | b[at + 3]);
  while (at + 1 < b.size()) {
    const auto* p = static_cast<const uint8_t*>(std::memchr(b.data() + at, 0xFF, b.size() - at - 1));
    if (!p) return b.size();
    at = size_t(p - b.data());
    const uint8_t next = b[at + 1];
    if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
    at += next == 0xFF ? 1 : 2;
  }
  return b.size();
}

void AppendSegment(std::vector<uint8_t>& to, const TJpegCoding::TMarker& m) {
  const size_t n = m.Data.size() + 2;
  to.insert(to.end(), {0xFF, uint8_t(m.Code), uint8_t(n >> 8), uint8_t(n)});
  to.insert(to.end(), m.Data.begin(), m.Data.end());
}

}  // namespace

void PlaceMarkersAfterScans(std::vector<uint8_t>& out, const TPlan& plan) {
  if (std::none_of(plan.Markers.begin(), plan.Markers.end(), [](const auto& m) { return m.AfterScan > 0; })) return;
  // The encoder's own output: segments and scans, each whole.
  std::vector<uint8_t> placed(out.begin(), out.begin() + 2);
  size_t at = 2;
  int scans = 0;
  while (at + 4 <= out.size() && !(out[at] == 0xFF && out[at + 1] == 0xD9)) {
    const bool scan = out[at + 1] == 0xDA;
    const size_t end = scan ? ScanEnd(out, at) : at + 2 + (size_t(out[at + 2]) << 8 | out[at + 3]);
    placed.insert(placed.end(), out.begin() + long(at), out.begin() + long(std::min(end, out.size())));
    at = end;
    if (!scan) continue;
    ++scans;
    for (const auto& m : plan.Markers)
      if (m.AfterScan == scans) AppendSegment(placed, m);
  }
  // Those after scans this coding lacks, before its end.
  for (const auto& m : plan.Markers)
    if (m.AfterScan > scans) AppendSegment(placed, m);
  placed.insert(placed.end(), out.begin() + long(std::min(at, out.size())), out.end());
  out = std::move(placed);
}

void ApplyPlan(jpeg_compress_struct& c, const TJpegCoding* coding, const TPlan& plan, int quality) {
  jpeg_set_colorspace(&c, plan.Space);
  jpeg_set_quality(&c, quality, TRUE);
  if (!coding) return;
  if (plan.CodingTables)
    for (int t = 0; t < NUM_QUANT_TBLS; ++t)
      if (HasTable(coding->Tables[size_t(t)])) jpeg_add_quant_table(&c, t, coding->Tables[size_t(t)].data(), 100, FALSE);
  const bool sameSpace = plan.Space == J_COLOR_SPACE(coding->ColorSpace);
  const int n = std::min(c.num_components, int(coding->Components.size()));
  for (int i = 0; i < n; ++i) {
    const auto& from = coding->Components[size_t(i)];
    jpeg_component_info& to = c.comp_info[i];
    to.h_samp_factor = from.H;
    to.v_samp_factor = from.V;
    if (sameSpace) to.component_id = from.Id;
    if (plan.CodingTables && from.Table >= 0 && from.Table < NUM_QUANT_TBLS && HasTable(coding->Tables[size_t(from.Table)]))
      to.quant_tbl_no = from.Table;
  }
  ApplyScans(c, *coding, plan);
  c.arith_code = coding->Arithmetic;
  c.restart_interval = unsigned(coding->RestartInterval);
  c.write_JFIF_header = coding->Jfif && (plan.Space == JCS_YCbCr || plan.Space == JCS_GRAYSCALE);
  c.JFIF_major_version = UINT8(coding->JfifMajor);
  c.JFIF_minor_version = UINT8(coding->JfifMinor);
  c.density_unit = UINT8(coding->DensityUnit);
  c.X_density = UINT16(coding->XDensity);
  c.Y_density = UINT16(coding->YDensity);
  if (coding->Adobe) c.write_Adobe_marker = TRUE;
}

void WriteMarkers(jpeg_compress_struct& c, const TPlan& plan) {
  for (const auto& m : plan.Markers)
    if (m.AfterScan == 0) jpeg_write_marker(&c, m.Code, m.Data.data(), unsigned(m.Data.size()));
}

TJpegCoding WrittenCoding(const jpeg_compress_struct& c, const TPlan& plan, int quality) {
  TJpegCoding k = CodingOf(c);
  k.Jfif = c.write_JFIF_header;
  k.Adobe = c.write_Adobe_marker;
  k.Quality = quality;
  k.Markers = plan.Markers;
  k.Optimized = c.optimize_coding || c.progressive_mode;
  for (int i = 0; c.scan_info && i < c.num_scans; ++i) {
    const jpeg_scan_info& from = c.scan_info[i];
    TJpegCoding::TScan scan;
    scan.Count = std::min(from.comps_in_scan, MAX_COMPS_IN_SCAN);
    for (int n = 0; n < scan.Count; ++n) scan.Components[size_t(n)] = from.component_index[n];
    scan.Ss = from.Ss;
    scan.Se = from.Se;
    scan.Ah = from.Ah;
    scan.Al = from.Al;
    k.Scans.push_back(scan);
  }
  return k;
}

}  // namespace plat::jpeg
