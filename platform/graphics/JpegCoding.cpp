// The coding a JPEG file was read with, and an encoding that follows it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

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

private:
  static constexpr size_t kBase = 6;
  std::vector<uint8_t>& B;
  bool Motorola = false;
};

// The EXIF of an edited picture: its thumbnail (the second IFD) shows the old
// pixels and goes; the picture's size is the new one.
void ReviseExif(std::vector<uint8_t>& data, bool samePicture, int width, int height) {
  TExif exif(data);
  const size_t ifd0 = exif.FirstIfd();
  if (!exif.Entries(ifd0)) return;
  if (!samePicture) exif.Put(exif.Next(ifd0), 4, 0);
  exif.SetDimensions(ifd0, uint32_t(width), uint32_t(height), 0x0100, 0x0101);
  exif.SetDimensions(exif.SubIfd(ifd0, 0x8769), uint32_t(width), uint32_t(height), 0xA002, 0xA003);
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

void ReadMarkers(const jpeg_decompress_struct& d, TJpegCoding& coding) {
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
    coding.Markers.push_back({m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length)});
}

TPlan PlanEncoding(const TJpegCoding* coding, int quality, bool samePicture, bool gray, int width, int height) {
  TPlan plan;
  if (!coding) return plan;
  const auto file = J_COLOR_SPACE(coding->ColorSpace);
  plan.Space = file == JCS_RGB ? JCS_RGB : file == JCS_GRAYSCALE && gray ? JCS_GRAYSCALE : JCS_YCbCr;
  plan.CodingTables = quality == coding->Quality;
  // A profile stays where it describes the colours coded.
  const std::string space = ProfileSpace(coding->Markers);
  const bool keepProfile = plan.Space == file || space == (plan.Space == JCS_GRAYSCALE ? "GRAY" : "RGB ");
  for (const auto& m : coding->Markers) {
    // libjpeg writes JFIF and Adobe's marker itself, as the new coding needs them.
    if (IsJfif(m) || IsAdobe(m) || (IsJfxx(m) && !samePicture) || (IsIcc(m) && !keepProfile)) continue;
    plan.Markers.push_back(m);
    if (IsExif(m)) ReviseExif(plan.Markers.back().Data, samePicture, width, height);
    if (IsPhotoshop(m) && !samePicture) DropPhotoshopThumbnails(plan.Markers.back().Data);
  }
  return plan;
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
  if (coding->Progressive) jpeg_simple_progression(&c);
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
  for (const auto& m : plan.Markers) jpeg_write_marker(&c, m.Code, m.Data.data(), unsigned(m.Data.size()));
}

TJpegCoding WrittenCoding(const jpeg_compress_struct& c, const TPlan& plan, int quality) {
  TJpegCoding k = CodingOf(c);
  k.Jfif = c.write_JFIF_header;
  k.Adobe = c.write_Adobe_marker;
  k.Quality = quality;
  k.Markers = plan.Markers;
  return k;
}

}  // namespace plat::jpeg
