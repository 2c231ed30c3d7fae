// The coding a JPEG file was read with, and an encoding that follows it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/graphics/JpegLib.h"

namespace plat::jpeg {

namespace {

// A table that is all zeros counts as not defined, so the callers below skip table slots the file
// never filled.
bool HasTable(const std::array<unsigned, 64>& t) {
  return std::any_of(t.begin(), t.end(), [](unsigned v) { return v != 0; });
}

// The quality whose standard tables, as libjpeg scales them for baseline
// files, come nearest the luminance and chrominance tables; files of other
// coders get the closest one. The standard tables are quality 50's, which
// libjpeg scales by jpeg_quality_scaling's percentage.
int NearestQuality(const TJpegCoding& k) {
  // A throwaway compressor is built only to read libjpeg's quality-50 tables. Quality 50 scales by
  // 100%, and baseline forcing clamps values to 1..255. If libjpeg fails here, the estimate falls
  // back to 90.
  TErrorManager err;
  InitErrors(err);
  jpeg_compress_struct c{};
  c.err = &err.Pub;
  unsigned standard[2][DCTSIZE2] = {};
  const bool ok = Guarded(err, [&] {
    jpeg_create_compress(&c);
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < DCTSIZE2; ++i) standard[t][i] = c.quant_tbl_ptrs[t]->quantval[i];
  });
  jpeg_destroy_compress(&c);
  if (!ok) return 90;
  // Every quality from 1 to 100 is tried, summing the absolute differences over the defined
  // tables. Because only a strictly smaller error wins, ties keep the lower quality, and a coding
  // with no tables gets 1.
  int best = 90;
  long bestError = -1;
  for (int q = 1; q <= 100; ++q) {
    const long scale = jpeg_quality_scaling(q);
    long error = 0;
    for (int t = 0; t < 2; ++t)
      if (HasTable(k.Tables[size_t(t)]))
        for (int i = 0; i < DCTSIZE2; ++i) {
          // This matches libjpeg's scaling. For example, quality 75 gives scale 50, so a standard
          // 16 becomes (800 + 50) / 100 = 8; quality 25 gives scale 200, so 16 becomes 32.
          const long v = std::clamp((long(standard[t][i]) * scale + 50) / 100, 1L, 255L);
          error += std::labs(v - long(k.Tables[size_t(t)][size_t(i)]));
        }
    if (bestError < 0 || error < bestError) {
      best = q;
      bestError = error;
    }
  }
  return best;
}

// The size check comes before memcmp, so a short marker is never read past. The lengths given
// count the identifier's terminating zero bytes.
bool IsApp(const TJpegCoding::TMarker& m, int code, const char* id, size_t idLength) {
  return m.Code == code && m.Data.size() >= idLength && std::memcmp(m.Data.data(), id, idLength) == 0;
}
bool IsJfif(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0, "JFIF", 5); }
bool IsJfxx(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0, "JFXX", 5); }
bool IsAdobe(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 14, "Adobe", 5); }
bool IsIcc(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 2, "ICC_PROFILE", 12); }
bool IsExif(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 1, "Exif\0", 6); }
bool IsPhotoshop(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 13, "Photoshop 3.0", 14); }

// The colour space an ICC profile describes ("RGB ", "GRAY", "CMYK" ...),
// from its first chunk; empty without one.
std::string ProfileSpace(const std::vector<TJpegCoding::TMarker>& markers) {
  // The ICC header's colour-space field sits 16 bytes into the profile, which starts after the 14
  // identifier and chunk bytes. Byte 12 is the chunk number, and only chunk 1 is read.
  constexpr size_t kHeader = 14, kSpaceAt = 16;  // "ICC_PROFILE\0", chunk number and count
  for (const auto& m : markers)
    if (IsIcc(m) && m.Data.size() >= kHeader + kSpaceAt + 4 && m.Data[12] == 1)
      return std::string(reinterpret_cast<const char*>(m.Data.data()) + kHeader + kSpaceAt, 4);
  return {};
}

bool IsXmp(const TJpegCoding::TMarker& m) { return IsApp(m, JPEG_APP0 + 1, "http://ns.adobe.com/xap/1.0/", 29); }

// Whether a Huffman table the file defined is none of the standard ones
// libjpeg codes with unless asked to make its own.
bool OwnHuffmanTables(const jpeg_decompress_struct& d) {
  static const UINT8 kStandard[4][17] = {{0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                         {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                         {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                                         {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};
  // Only the 17 code-length counts in bits are compared, not the symbol values. A table matching
  // any of the rows counts as standard, whichever DC or AC slot it fills.
  const auto standard = [](const JHUFF_TBL* t) {
    for (const auto& bits : kStandard)
      if (std::memcmp(t->bits, bits, sizeof bits) == 0) return true;
    return false;
  };
  // Empty slots are skipped; any one defined non-standard table is enough.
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

// libjpeg keeps markers in marker_list only if asked before jpeg_read_header. This keeps COM and
// all sixteen APPn markers whole.
void SaveMarkers(jpeg_decompress_struct& d) {
  jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
  for (int n = 0; n < 16; ++n) jpeg_save_markers(&d, JPEG_APP0 + n, 0xFFFF);
}

TJpegCoding ReadCoding(const jpeg_decompress_struct& d) {
  TJpegCoding k = CodingOf(d);
  k.Jfif = d.saw_JFIF_marker;
  k.Adobe = d.saw_Adobe_marker;
  // The estimate needs the tables that CodingOf has just filled.
  k.Quality = NearestQuality(k);
  return k;
}

void ReadMarkers(const jpeg_decompress_struct& d, const TScanWatch& watch, TJpegCoding& coding) {
  size_t n = 0;
  for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next, ++n) {
    // MarkersBefore holds, per noted scan, how many markers had been saved by then. upper_bound
    // counts the scans noted while marker n was still unsaved. With {3, 3, 5}, markers 0 to 2 get
    // 0, markers 3 and 4 get 2, and later ones get 3.
    const auto after = std::upper_bound(watch.MarkersBefore.begin(), watch.MarkersBefore.end(), n);
    coding.Markers.push_back({m->marker, std::vector<uint8_t>(m->data, m->data + m->data_length),
                              int(after - watch.MarkersBefore.begin())});
  }
  coding.Scans = watch.Scans;
  // Progressive files count as optimized outright; otherwise any Huffman table of the file's own
  // marks them.
  coding.Optimized = d.progressive_mode || OwnHuffmanTables(d);
}

TPlan PlanEncoding(const TJpegCoding* coding, int quality, bool samePicture, bool turned, bool gray, int width,
                   int height) {
  TPlan plan;
  // Without a coding, the plan keeps its defaults.
  if (!coding) return plan;
  const auto file = J_COLOR_SPACE(coding->ColorSpace);
  // RGB is kept only for RGB files, and grayscale only when the file is gray and the caller asks
  // for gray. Anything else, CMYK included, becomes YCbCr.
  plan.Space = file == JCS_RGB ? JCS_RGB : file == JCS_GRAYSCALE && gray ? JCS_GRAYSCALE : JCS_YCbCr;
  // The file's own tables are reused only at exactly the quality estimated for it.
  plan.CodingTables = quality == coding->Quality;
  // A profile stays where it describes the colours coded.
  const std::string space = ProfileSpace(coding->Markers);
  // For example, a CMYK file with an "RGB " profile, encoded as YCbCr, keeps the profile. A YCbCr
  // file encoded as gray drops its "RGB " profile.
  const bool keepProfile = plan.Space == file || space == (plan.Space == JCS_GRAYSCALE ? "GRAY" : "RGB ");
  bool jfif = false, adobe = false;
  for (const auto& m : coding->Markers) {
    // libjpeg writes JFIF's and Adobe's marker itself, as the new coding
    // needs them: in the place of the first of each; any more stay.
    if ((IsJfif(m) && !std::exchange(jfif, true)) || (IsAdobe(m) && !std::exchange(adobe, true))) continue;
    if ((IsJfxx(m) && !samePicture) || (IsIcc(m) && !keepProfile)) continue;
    plan.Markers.push_back(m);
    // The revisions change the plan's copy; the coding's markers stay as read.
    if (IsExif(m)) ReviseExif(plan.Markers.back().Data, samePicture, turned, width, height);
    if (IsXmp(m)) ReviseXmp(plan.Markers.back().Data, turned, width, height);
    if (IsPhotoshop(m) && !samePicture) DropPhotoshopThumbnails(plan.Markers.back().Data);
  }
  // A script names components by their place: it fits a coding of as many.
  const size_t components = plan.Space == JCS_GRAYSCALE ? 1 : 3;
  // A single scan needs no script. With a different component count, the indexes would name the
  // wrong components, so ApplyScans falls back instead.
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

// Huffman optimization has no meaning for arithmetic coding, so it stays off there.
void ApplyScans(jpeg_compress_struct& c, const TJpegCoding& coding, const TPlan& plan) {
  c.optimize_coding = coding.Optimized && !coding.Arithmetic;
  if (!plan.Script.empty()) {
    // scan_info points into plan.Script, so the plan must outlive the compression.
    c.scan_info = plan.Script.data();
    c.num_scans = int(plan.Script.size());
  } else if (coding.Progressive) {
    jpeg_simple_progression(&c);
  }
}

void ApplyPlan(jpeg_compress_struct& c, const TJpegCoding* coding, const TPlan& plan, int quality) {
  // jpeg_set_colorspace resets the components, so it comes first. jpeg_set_quality then installs
  // standard tables, which the coding's own tables may replace below.
  jpeg_set_colorspace(&c, plan.Space);
  jpeg_set_quality(&c, quality, TRUE);
  if (!coding) return;
  if (plan.CodingTables)
    for (int t = 0; t < NUM_QUANT_TBLS; ++t)
      if (HasTable(coding->Tables[size_t(t)])) jpeg_add_quant_table(&c, t, coding->Tables[size_t(t)].data(), 100, FALSE);
  const bool sameSpace = plan.Space == J_COLOR_SPACE(coding->ColorSpace);
  // This bounds the loop by both counts, so a mismatch never indexes past either array.
  const int n = std::min(c.num_components, int(coding->Components.size()));
  for (int i = 0; i < n; ++i) {
    const auto& from = coding->Components[size_t(i)];
    jpeg_component_info& to = c.comp_info[i];
    to.h_samp_factor = from.H;
    to.v_samp_factor = from.V;
    // Component IDs carry over only while the colour space is unchanged.
    if (sameSpace) to.component_id = from.Id;
    if (plan.CodingTables && from.Table >= 0 && from.Table < NUM_QUANT_TBLS && HasTable(coding->Tables[size_t(from.Table)]))
      to.quant_tbl_no = from.Table;
  }
  // This runs after the components are set, since jpeg_simple_progression builds its script from
  // the colour space and component count.
  ApplyScans(c, *coding, plan);
  c.arith_code = coding->Arithmetic;
  c.restart_interval = unsigned(coding->RestartInterval);
  // The JFIF header is written only for YCbCr or grayscale output.
  c.write_JFIF_header = coding->Jfif && (plan.Space == JCS_YCbCr || plan.Space == JCS_GRAYSCALE);
  c.JFIF_major_version = UINT8(coding->JfifMajor);
  c.JFIF_minor_version = UINT8(coding->JfifMinor);
  c.density_unit = UINT8(coding->DensityUnit);
  c.X_density = UINT16(coding->XDensity);
  c.Y_density = UINT16(coding->YDensity);
  // A file without the Adobe marker leaves libjpeg's own setting as it is.
  if (coding->Adobe) c.write_Adobe_marker = TRUE;
}

// libjpeg accepts jpeg_write_marker only after jpeg_start_compress and before the scanlines. Here
// only markers placed before the first scan are written; later ones are skipped.
void WriteMarkers(jpeg_compress_struct& c, const TPlan& plan) {
  for (const auto& m : plan.Markers)
    if (m.AfterScan == 0) jpeg_write_marker(&c, m.Code, m.Data.data(), unsigned(m.Data.size()));
}

// Quality records the value asked for, not an estimate. The scans come from scan_info, whether it
// came from the plan's script or from jpeg_simple_progression.
TJpegCoding WrittenCoding(const jpeg_compress_struct& c, const TPlan& plan, int quality) {
  TJpegCoding k = CodingOf(c);
  k.Jfif = c.write_JFIF_header;
  k.Adobe = c.write_Adobe_marker;
  k.Quality = quality;
  k.Markers = plan.Markers;
  // This uses the same rule as ReadMarkers, so written and read codings compare alike.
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
