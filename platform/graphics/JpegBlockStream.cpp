// The file's blocks read as the writer codes them. libjpeg's reader takes
// the file a window at a time and stops (suspends) at the window's end; its
// rows of blocks live in arrays of ours, held from its decoding them until
// the writer has coded them, so a save holds some rows, not the whole
// file's coefficients. A writer that goes over the blocks again (a pass
// for optimised Huffman tables) has the file read again from its start.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "platform/graphics/JpegLib.h"

namespace plat::jpeg {

namespace {

TBlockStream& StreamOf(j_common_ptr cinfo) { return *static_cast<TBlockStream*>(cinfo->client_data); }
TBlockStream& WriterStreamOf(j_common_ptr cinfo) { return *static_cast<TWriterClients*>(cinfo->client_data)->Blocks; }

// An error met while serving libjpeg, reported as cinfo's own.
[[noreturn]] void Raise(j_common_ptr cinfo, const char* message) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  std::snprintf(err->Message, JMSG_LENGTH_MAX, "%s", message);
  std::longjmp(err->Jump, 1);
}

}  // namespace

// libjpeg's callbacks reach the stream's private parts through these.
struct TBlockStream::THooks {
  static void InitSource(j_decompress_ptr) {}
  static void TermSource(j_decompress_ptr) {}

  // The window's end: the reader suspends, and the writer widens the window
  // when it needs more rows. Past the file's last byte, an end of image.
  static boolean FillInput(j_decompress_ptr cinfo) {
    TBlockStream& s = StreamOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (s.FAllowed < s.FSize) return FALSE;
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s.FAtEnd = true;
    s.FSource.next_input_byte = kEnd;
    s.FSource.bytes_in_buffer = 2;
    return TRUE;
  }

  // Segments are skipped within the file's bytes, whatever the window.
  static void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    TBlockStream& s = StreamOf(reinterpret_cast<j_common_ptr>(cinfo));
    jpeg_source_mgr& src = s.FSource;
    if (size_t(count) <= src.bytes_in_buffer || s.FAtEnd) {
      // Past the file's end only the end marker is left to skip.
      const size_t n = std::min(size_t(count), src.bytes_in_buffer);
      src.next_input_byte += n;
      src.bytes_in_buffer -= n;
      return;
    }
    const size_t at = s.Offset();
    const size_t to = at + std::min(size_t(count), s.FSize - std::min(at, s.FSize));
    s.FAllowed = std::max(s.FAllowed, to);
    src.next_input_byte = s.FData + to;
    src.bytes_in_buffer = s.FAllowed - to;
  }

  static jvirt_barray_ptr Request(j_common_ptr cinfo, int, boolean, JDIMENSION width, JDIMENSION rows, JDIMENSION) {
    TBlockStream& s = StreamOf(cinfo);
    if (s.FRequested >= MAX_COMPONENTS) Raise(cinfo, "too many components");
    TRows& r = s.FRows[s.FRequested];
    if (r.Width != 0 && (r.Width != width || r.Row.size() != rows)) Raise(cinfo, "the file changed under the reader");
    if (r.Width == 0) {
      try {
        r.Row.assign(rows, nullptr);
      } catch (...) {
        Raise(cinfo, "out of memory");
      }
      r.Width = width;
    }
    s.FArrays[s.FRequested] = reinterpret_cast<jvirt_barray_ptr>(&r);
    return s.FArrays[s.FRequested++];
  }

  static void Realize(j_common_ptr cinfo) { StreamOf(cinfo).FRealize(cinfo); }

  // The reader's access: rows it reaches the first time come zeroed, as
  // its Huffman decoder needs; those before it are whole.
  static JBLOCKARRAY ReaderAccess(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                                  boolean) {
    TBlockStream& s = StreamOf(cinfo);
    TRows& r = *reinterpret_cast<TRows*>(array);
    if (start + count > r.Row.size() || start < r.Done) Raise(cinfo, "bad access to the blocks");
    s.Hold(cinfo, r, start + count);
    r.Done = start;
    return r.Row.data() + start;
  }

  // The writer's access: the reader goes on until the rows are whole.
  static JBLOCKARRAY WriterAccess(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                                  boolean) {
    TBlockStream& s = WriterStreamOf(cinfo);
    TRows& r = *reinterpret_cast<TRows*>(array);
    const int ci = int(&r - s.FRows);
    if (start + count > r.Row.size()) Raise(cinfo, "bad access to the blocks");
    if (start < r.Dropped) s.Restart(cinfo);
    while (!s.FBlank && !s.FFinished && r.Done < start + count) s.ReadOn(cinfo);
    s.Hold(cinfo, r, start + count);  // rows the reader never reached stay zero
    for (JDIMENSION y = start; y < start + count; ++y)
      if (s.FFresh) s.FFresh->Patch(ci, y, r.Row[y]);
    s.Drop(r, start);
    return r.Row.data() + start;
  }
};

TBlockStream::TBlockStream(const uint8_t* data, size_t size, bool blank) : FData(data), FSize(size), FBlank(blank) {
  // Small files too are read in a few windows; large ones in windows that
  // leave libjpeg's fast Huffman decoding most of the data.
  FChunk = std::clamp<size_t>(size / 16, 256, size_t(1) << 16);
  if (!Open()) Fail(FReader->Err);
  if (!blank) return;
  const jpeg_decompress_struct& d = Info();
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& k = d.comp_info[c];
    FRows[c].Width = RoundUp(k.width_in_blocks, k.h_samp_factor);
    FRows[c].Row.assign(RoundUp(k.height_in_blocks, k.v_samp_factor), nullptr);
    FArrays[c] = reinterpret_cast<jvirt_barray_ptr>(&FRows[c]);
  }
}

TBlockStream::~TBlockStream() {
  FReader.reset();
  for (TRows& r : FRows) {
    for (JBLOCKROW row : r.Row) std::free(row);
    for (JBLOCKROW row : r.Spare) std::free(row);
  }
}

bool TBlockStream::Open() {
  FReader = std::make_unique<TDecoder>();
  FRequested = 0;
  FFinished = false;
  FAtEnd = false;
  FAllowed = std::min(FSize, FChunk);
  for (TRows& r : FRows) {
    for (JBLOCKROW& row : r.Row)
      if (row) r.Spare.push_back(row), row = nullptr;  // reserved in Hold: cannot throw
    r.Done = r.Held = r.Dropped = 0;
  }
  jpeg_decompress_struct& d = FReader->Info;
  return Guarded(FReader->Err, [&] {
    jpeg_create_decompress(&d);
    d.client_data = this;
    FSource.init_source = THooks::InitSource;
    FSource.fill_input_buffer = THooks::FillInput;
    FSource.skip_input_data = THooks::SkipInput;
    FSource.resync_to_restart = jpeg_resync_to_restart;
    FSource.term_source = THooks::TermSource;
    FSource.next_input_byte = FData;
    FSource.bytes_in_buffer = FAllowed;
    d.src = &FSource;
    if (!FBlank) {
      FRealize = d.mem->realize_virt_arrays;
      d.mem->request_virt_barray = THooks::Request;
      d.mem->realize_virt_arrays = THooks::Realize;
      d.mem->access_virt_barray = THooks::ReaderAccess;
    }
    while (jpeg_read_header(&d, TRUE) == JPEG_SUSPENDED) Widen();
    // Suspension needs Huffman coding, and rows whole after one scan.
    if (d.progressive_mode || d.arith_code || d.comps_in_scan != d.num_components)
      ERREXIT(&d, JERR_NOT_COMPILED);
    FScanStart = Offset();
    if (FBlank) return;
    Note(jpeg_read_coefficients(&d) != nullptr);
  });
}

void TBlockStream::Note(bool finished) {
  FFinished = finished;
  if (finished)
    for (TRows& r : FRows) r.Done = JDIMENSION(r.Row.size());
}

void TBlockStream::Widen() {
  if (FAtEnd) return;  // the reader has had every byte and the end marker
  FAllowed = std::min(FSize, FAllowed + FChunk);
  FSource.bytes_in_buffer = FAllowed - Offset();
}

size_t TBlockStream::Offset() const { return FAtEnd ? FSize : size_t(FSource.next_input_byte - FData); }

void TBlockStream::ReadOn(j_common_ptr writer) {
  const bool ok = Guarded(FReader->Err, [&] {
    Widen();
    Note(jpeg_read_coefficients(&FReader->Info) != nullptr);
  });
  if (!ok) Raise(writer, FReader->Err.Message);
}

void TBlockStream::Restart(j_common_ptr writer) {
  if (FBlank) {
    for (TRows& r : FRows) {
      for (JBLOCKROW& row : r.Row)
        if (row) r.Spare.push_back(row), row = nullptr;  // room reserved in Hold: cannot throw
      r.Done = r.Held = r.Dropped = 0;
    }
    return;
  }
  bool ok = false;
  try {
    ok = Open();
  } catch (...) {
    Raise(writer, "out of memory");
  }
  if (!ok) Raise(writer, FReader->Err.Message);
}

void TBlockStream::Hold(j_common_ptr cinfo, TRows& r, JDIMENSION end) {
  for (; r.Held < end; ++r.Held) {
    JBLOCKROW row = nullptr;
    if (!r.Spare.empty()) {
      row = r.Spare.back();
      r.Spare.pop_back();
    } else {
      row = static_cast<JBLOCKROW>(std::malloc(r.Width * sizeof(JBLOCK)));
      // Room to take every row back without allocating.
      try {
        if (row) r.Spare.reserve(r.Allocated + 1);
      } catch (...) {
        std::free(row);
        row = nullptr;
      }
      if (row) ++r.Allocated;
    }
    if (!row) Raise(cinfo, "out of memory");
    std::memset(row, 0, r.Width * sizeof(JBLOCK));
    r.Row[r.Held] = row;
  }
}

void TBlockStream::Drop(TRows& r, JDIMENSION end) {
  for (; r.Dropped < end; ++r.Dropped) {
    if (!r.Row[r.Dropped]) continue;
    r.Spare.push_back(r.Row[r.Dropped]);
    r.Row[r.Dropped] = nullptr;
  }
}

void TBlockStream::Feed(jpeg_compress_struct& c, const TFreshBlocks* fresh, TWriterClients& clients) {
  FFresh = fresh;
  clients.Blocks = this;
  c.client_data = &clients;
  c.mem->access_virt_barray = THooks::WriterAccess;
}

}  // namespace plat::jpeg
