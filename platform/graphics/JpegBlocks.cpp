// An edited JPEG saved from its file's own 8 x 8 blocks: those the edits did
// not reach stay as the file coded them, the rest are coded anew from the
// picture with the file's tables and sampling; a rotation or mirror moves
// the blocks instead of coding them again. A sequential file is read as the
// writer takes its rows (TBlockStream); others are read whole first.
#include <algorithm>
#include <cstring>

#include "platform/graphics/JpegLib.h"
#include "platform/system/Exceptions.h"

namespace plat::jpeg {

namespace {

// The pixels an MCU covers and how many there are across and down.
struct TGrid {
  int McuWidth = 8, McuHeight = 8, Columns = 0, Rows = 0;
  int64_t Count() const { return int64_t(Columns) * Rows; }
};

TGrid GridOf(const TJpegCoding& k) {
  TGrid g;
  // A lone component is coded a block at a time, whatever its sampling says.
  if (k.Components.size() > 1)
    for (const auto& c : k.Components) {
      g.McuWidth = std::max(g.McuWidth, 8 * c.H);
      g.McuHeight = std::max(g.McuHeight, 8 * c.V);
    }
  g.Columns = (k.Width + g.McuWidth - 1) / g.McuWidth;
  g.Rows = (k.Height + g.McuHeight - 1) / g.McuHeight;
  return g;
}

// The MCUs the area reaches, in pixels, within the picture.
TRect McusOf(const TRect& area, const TGrid& g, int width, int height) {
  if (area.IsEmpty()) return {};
  return Rect(std::max(0, area.Left) / g.McuWidth * g.McuWidth, std::max(0, area.Top) / g.McuHeight * g.McuHeight,
              std::min(width, (area.Right + g.McuWidth - 1) / g.McuWidth * g.McuWidth),
              std::min(height, (area.Bottom + g.McuHeight - 1) / g.McuHeight * g.McuHeight));
}

// Reads the coefficients of a whole file; the decoder keeps them.
jvirt_barray_ptr* ReadBlocks(TDecoder& d, const uint8_t* data, size_t size) {
  jvirt_barray_ptr* blocks = nullptr;
  const bool ok = Guarded(d.Err, [&] {
    jpeg_create_decompress(&d.Info);
    d.Info.mem->max_memory_to_use = long(kMaxBytes);
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.Info, TRUE);
    blocks = jpeg_read_coefficients(&d.Info);
  });
  if (!ok) Fail(d.Err);
  return blocks;
}

// Every row of a component's blocks: libjpeg holds them all in memory.
std::vector<JBLOCKROW> BlockRows(jpeg_decompress_struct& d, jvirt_barray_ptr blocks, int component) {
  std::vector<JBLOCKROW> rows(d.comp_info[component].height_in_blocks);
  for (JDIMENSION y = 0; y < rows.size(); ++y)
    rows[y] = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), blocks, y, 1, TRUE)[0];
  return rows;
}

// The region coded anew as the file would code it (its tables, sampling and
// colour space). The region starts on an MCU and ends on one or at the
// picture's edge, so its blocks are the picture's.
void CodeRegion(const jpeg_decompress_struct& d, const TBitmap& picture, const TRect& region, const TGrid& grid,
                TFreshBlocks& fresh) {
  std::vector<uint8_t> coded;
  {
    auto e = std::make_unique<TEncoder>();
    e->Create(coded);
    const bool wide = picture.PixelFormat() == pf32bit;
    e->Info.image_width = JDIMENSION(region.Width());
    e->Info.image_height = JDIMENSION(region.Height());
    e->Info.input_components = wide ? 4 : 3;
    e->Info.in_color_space = wide ? JCS_EXT_BGRX : JCS_EXT_BGR;
    std::vector<JSAMPROW> rows(size_t(region.Height()));
    for (int y = 0; y < region.Height(); ++y)
      rows[size_t(y)] = const_cast<JSAMPROW>(picture.ScanLine(region.Top + y)) + size_t(region.Left) * (wide ? 4 : 3);
    const bool ok = Guarded(e->Err, [&] {
      jpeg_compress_struct& c = e->Info;
      jpeg_set_defaults(&c);
      jpeg_set_colorspace(&c, d.jpeg_color_space);
      for (int t = 0; t < NUM_QUANT_TBLS; ++t)
        if (const JQUANT_TBL* q = d.quant_tbl_ptrs[t]) {
          unsigned table[DCTSIZE2];
          for (int i = 0; i < DCTSIZE2; ++i) table[i] = q->quantval[i];
          jpeg_add_quant_table(&c, t, table, 100, FALSE);
        }
      for (int i = 0; i < c.num_components; ++i) {
        c.comp_info[i].h_samp_factor = d.comp_info[i].h_samp_factor;
        c.comp_info[i].v_samp_factor = d.comp_info[i].v_samp_factor;
        c.comp_info[i].quant_tbl_no = d.comp_info[i].quant_tbl_no;
      }
      c.write_JFIF_header = FALSE;
      c.write_Adobe_marker = FALSE;
      jpeg_start_compress(&c, TRUE);
      while (c.next_scanline < c.image_height)
        jpeg_write_scanlines(&c, &rows[c.next_scanline], c.image_height - c.next_scanline);
      jpeg_finish_compress(&c);
    });
    if (!ok) Fail(e->Err);
  }
  TDecoder& r = fresh.Reader;
  jvirt_barray_ptr* blocks = ReadBlocks(r, coded.data(), coded.size());
  const auto place = [&] {
    for (int ci = 0; ci < d.num_components; ++ci) {
      const jpeg_component_info& to = d.comp_info[ci];
      const jpeg_component_info& from = r.Info.comp_info[ci];
      const int h = d.num_components > 1 ? to.h_samp_factor : 1, v = d.num_components > 1 ? to.v_samp_factor : 1;
      TFreshBlocks::TPart& part = fresh.Parts[size_t(ci)];
      part.X = JDIMENSION(region.Left / grid.McuWidth * h);
      part.Y = JDIMENSION(region.Top / grid.McuHeight * v);
      part.Columns = std::min(from.width_in_blocks, to.width_in_blocks - part.X);
      part.Rows.resize(std::min(from.height_in_blocks, to.height_in_blocks - part.Y));
      for (JDIMENSION y = 0; y < part.Rows.size(); ++y)
        part.Rows[y] =
            (*r.Info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&r.Info), blocks[ci], y, 1, FALSE)[0];
    }
  };
  if (!Guarded(r.Err, place)) Fail(r.Err);
}

// The fresh blocks put in place of the file's, all held in memory.
void PlaceFresh(TDecoder& file, jvirt_barray_ptr* blocks, const TFreshBlocks& fresh) {
  jpeg_decompress_struct& d = file.Info;
  const auto copy = [&] {
    for (int ci = 0; ci < d.num_components; ++ci) {
      const TFreshBlocks::TPart& part = fresh.Parts[size_t(ci)];
      for (JDIMENSION y = part.Y; y < part.Y + part.Rows.size(); ++y)
        fresh.Patch(ci, y, (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), blocks[ci], y, 1, TRUE)[0]);
    }
  };
  if (!Guarded(file.Err, copy)) Fail(file.Err);
}

// One block turned: its coefficients transposed, then the odd frequencies of
// a mirrored axis negated.
void TurnBlock(const JCOEF* from, JCOEF* to, uint8_t turn) {
  for (int v = 0; v < DCTSIZE; ++v)
    for (int u = 0; u < DCTSIZE; ++u) {
      JCOEF c = turn & trTranspose ? from[u * DCTSIZE + v] : from[v * DCTSIZE + u];
      if (((turn & trMirrorX) && (u & 1)) != ((turn & trMirrorY) && (v & 1))) c = JCOEF(-c);
      to[v * DCTSIZE + u] = c;
    }
}

// The writer's copy of the file's blocks, turned; its sizes, sampling and
// tables turned with them.
jvirt_barray_ptr* TurnBlocks(jpeg_decompress_struct& d, jvirt_barray_ptr* blocks, jpeg_compress_struct& c,
                             uint8_t turn) {
  const bool swap = turn & trTranspose;
  if (swap) {
    std::swap(c.image_width, c.image_height);
    for (int i = 0; i < c.num_components; ++i) std::swap(c.comp_info[i].h_samp_factor, c.comp_info[i].v_samp_factor);
    for (int t = 0; t < NUM_QUANT_TBLS; ++t)
      if (JQUANT_TBL* q = c.quant_tbl_ptrs[t])
        for (int v = 0; v < DCTSIZE; ++v)
          for (int u = v + 1; u < DCTSIZE; ++u) std::swap(q->quantval[v * DCTSIZE + u], q->quantval[u * DCTSIZE + v]);
  }
  auto* turned = static_cast<jvirt_barray_ptr*>(
      (*c.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * size_t(d.num_components)));
  for (int ci = 0; ci < d.num_components; ++ci) {
    const jpeg_component_info& from = d.comp_info[ci];
    const JDIMENSION w = swap ? from.height_in_blocks : from.width_in_blocks;
    const JDIMENSION h = swap ? from.width_in_blocks : from.height_in_blocks;
    // The writer takes an MCU's rows of blocks at a time.
    const auto rows = JDIMENSION(c.comp_info[ci].v_samp_factor);
    turned[ci] = (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, FALSE, w, h, rows);
  }
  (*c.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&c));
  for (int ci = 0; ci < d.num_components; ++ci) {
    const jpeg_component_info& from = d.comp_info[ci];
    const std::vector<JBLOCKROW> rows = BlockRows(d, blocks[ci], ci);
    const JDIMENSION w = swap ? from.height_in_blocks : from.width_in_blocks;
    const JDIMENSION h = swap ? from.width_in_blocks : from.height_in_blocks;
    for (JDIMENSION y = 0; y < h; ++y) {
      JBLOCKROW dst = (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), turned[ci], y, 1, TRUE)[0];
      const JDIMENSION sy = turn & trMirrorY ? h - 1 - y : y;
      for (JDIMENSION x = 0; x < w; ++x) {
        const JDIMENSION sx = turn & trMirrorX ? w - 1 - x : x;
        const JBLOCK& src = swap ? rows[sx][sy] : rows[sy][sx];
        TurnBlock(src, dst[x], turn);
      }
    }
  }
  return turned;
}

// Writes the blocks coded as the file was, with the plan's markers; from
// stream, when given, with fresh's in place.
TJpegCoding WriteBlocks(jpeg_decompress_struct& d, jvirt_barray_ptr* blocks, const TJpegCoding& coding,
                        const TPlan& plan, uint8_t turn, int quality, std::vector<uint8_t>& out,
                        TBlockStream* stream = nullptr, const TFreshBlocks* fresh = nullptr,
                        TScanSplice* splice = nullptr) {
  auto e = std::make_unique<TEncoder>();
  e->Create(out);
  jpeg_compress_struct& c = e->Info;
  TWriterClients clients;
  if (stream) stream->Feed(c, fresh, clients);
  const bool ok = Guarded(e->Err, [&] {
    jpeg_copy_critical_parameters(&d, &c);
    jvirt_barray_ptr* written = turn != trNone ? TurnBlocks(d, blocks, c, turn) : blocks;
    ApplyScans(c, coding, plan);
    c.arith_code = d.arith_code;
    c.restart_interval = d.restart_interval;
    c.write_JFIF_header = coding.Jfif;
    c.write_Adobe_marker = coding.Adobe;
    if (splice) splice->Prepare(c, d);
    jpeg_write_coefficients(&c, written);
    if (splice) splice->Attach(c, clients);
    WriteMarkers(c, plan);
    jpeg_finish_compress(&c);
  });
  if (!ok) Fail(e->Err);
  PlaceMarkersAfterScans(out, plan);
  return WrittenCoding(c, plan, quality);
}

// Files a save reads as it writes (TBlockStream), writing them in one scan.
bool CanStream(const TJpegCoding& coding, const TPlan& plan) {
  return !coding.Progressive && !coding.Arithmetic && plan.Script.empty() &&
         (coding.Scans.empty() || (coding.Scans.size() == 1 && size_t(coding.Scans[0].Count) == coding.Components.size()));
}

}  // namespace

bool CanKeepBlocks(const TJpegCoding& coding) {
  const auto space = J_COLOR_SPACE(coding.ColorSpace);
  return coding.Components.size() == (space == JCS_GRAYSCALE ? 1u : 3u) &&
         (space == JCS_YCbCr || space == JCS_RGB || space == JCS_GRAYSCALE);
}

bool RecodeBlocks(const std::vector<uint8_t>& file, const TJpegCoding& coding, const TBitmap& picture,
                  const TPictureEdits& edits, int quality, std::vector<uint8_t>& out, TJpegCoding& written) {
  const auto space = J_COLOR_SPACE(coding.ColorSpace);
  if (edits.Whole || quality != coding.Quality || !CanKeepBlocks(coding)) return false;
  const TGrid grid = GridOf(coding);
  const bool swap = edits.Turn & trTranspose;
  if (picture.Width() != (swap ? coding.Height : coding.Width) || picture.Height() != (swap ? coding.Width : coding.Height))
    return false;
  TRect region;
  if (edits.Turn != trNone) {
    // Blocks cut by the right or bottom edge cannot move to the left or top.
    if (!edits.Area.IsEmpty() || coding.Width % grid.McuWidth || coding.Height % grid.McuHeight) return false;
  } else {
    region = McusOf(edits.Area, grid, coding.Width, coding.Height);
    const int64_t mcus = region.IsEmpty() ? 0
                                          : int64_t(region.Width() + grid.McuWidth - 1) / grid.McuWidth *
                                                ((region.Height() + grid.McuHeight - 1) / grid.McuHeight);
    if (2 * mcus > grid.Count()) return false;
    if (space == JCS_GRAYSCALE && !region.IsEmpty() && !AllGray(picture, region)) return false;
  }

  TPlan plan = PlanEncoding(&coding, quality, false, edits.Turn != trNone, space == JCS_GRAYSCALE, picture.Width(),
                            picture.Height());
  // About the file's size: grown, the bytes would be copied on the way.
  out.reserve(file.size() + file.size() / 8 + 65536);
  if (edits.Turn == trNone && CanStream(coding, plan)) {
    // The file's bits copied where they can be, its blocks read as they go where not.
    const TRect mcus = region.IsEmpty() ? TRect{}
                                        : Rect(region.Left / grid.McuWidth, region.Top / grid.McuHeight,
                                               (region.Right + grid.McuWidth - 1) / grid.McuWidth,
                                               (region.Bottom + grid.McuHeight - 1) / grid.McuHeight);
    try {
      TBlockStream blank(file.data(), file.size(), true);
      TScanSplice splice(file.data(), file.size(), blank.ScanStart(), blank.Info(), mcus);
      if (splice.Ready()) {
        TFreshBlocks fresh;
        if (!region.IsEmpty()) CodeRegion(blank.Info(), picture, region, grid, fresh);
        written = WriteBlocks(blank.Info(), blank.Blocks(), coding, plan, trNone, quality, out, &blank,
                              region.IsEmpty() ? nullptr : &fresh, &splice);
        written.Optimized = coding.Optimized;  // the file's own tables
        return true;
      }
    } catch (const EJpegError&) {
      out.clear();
    }
    TFreshBlocks fresh;
    TBlockStream stream(file.data(), file.size());
    if (!region.IsEmpty()) CodeRegion(stream.Info(), picture, region, grid, fresh);
    written = WriteBlocks(stream.Info(), stream.Blocks(), coding, plan, trNone, quality, out, &stream,
                          region.IsEmpty() ? nullptr : &fresh);
    return true;
  }
  TFreshBlocks fresh;
  TDecoder d;
  jvirt_barray_ptr* blocks = ReadBlocks(d, file.data(), file.size());
  if (!region.IsEmpty()) {
    CodeRegion(d.Info, picture, region, grid, fresh);
    PlaceFresh(d, blocks, fresh);
  }
  try {
    written = WriteBlocks(d.Info, blocks, coding, plan, edits.Turn, quality, out);
  } catch (const EJpegError&) {
    if (plan.Script.empty()) throw;
    // A script libjpeg takes from a file but will not write: its own progression.
    plan.Script.clear();
    out.clear();
    written = WriteBlocks(d.Info, blocks, coding, plan, edits.Turn, quality, out);
  }
  return true;
}

}  // namespace plat::jpeg
