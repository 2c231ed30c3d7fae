#pragma once
// Private to the JPEG graphic: libjpeg's error handling and the coding kept
// between a load and a save.
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics/JpegImage.h"

namespace plat::jpeg {

// libjpeg must never exit the process nor have C++ exceptions unwind through
// it: its error handler longjmps back into Guarded(), which reports failure.
struct TErrorManager {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  bool CutShort;
};

void InitErrors(TErrorManager& err);

// Runs f with libjpeg's errors caught; false when libjpeg raised one. f must
// hold no objects with destructors across libjpeg calls.
template <class F>
bool Guarded(TErrorManager& err, F&& f) {
  if (setjmp(err.Jump)) return false;
  f();
  return true;
}

[[noreturn]] void Fail(const std::string& message);
[[noreturn]] void Fail(const TErrorManager& err);

// No pixel of r has colour: B, G and R alike (24 or 32 bits).
bool AllGray(const TBitmap& bmp, const TRect& r);

// Bound on libjpeg's own buffers (a progressive picture's coefficients).
constexpr int64_t kMaxBytes = int64_t(1) << 30;
// libjpeg-turbo's own tools stop at this many scans.
constexpr int kMaxScans = 500;

// Watches the scans as libjpeg reads them: refuses too many, and records
// each one and how many markers came before it.
struct TScanWatch {
  jpeg_progress_mgr Pub{};
  std::vector<TJpegCoding::TScan> Scans;  // reserved: libjpeg must not meet a throw
  std::vector<size_t> MarkersBefore;
  int Seen = 0;
};
void WatchScans(jpeg_decompress_struct& d, TScanWatch& watch);
// After jpeg_read_header: the first scan.
void NoteFirstScan(jpeg_decompress_struct& d, TScanWatch& watch);

// The structs start zeroed, so destroying is safe even when creating failed.
struct TDecoder {
  TErrorManager Err{};
  jpeg_decompress_struct Info{};
  TScanWatch Watch;
  TDecoder() {
    InitErrors(Err);
    Info.err = &Err.Pub;
    Watch.Scans.reserve(kMaxScans + 1);
    Watch.MarkersBefore.reserve(kMaxScans + 1);
  }
  ~TDecoder() { jpeg_destroy_decompress(&Info); }
};

// Collects libjpeg's output in a vector; growing it is the only thing that can
// throw, and that is turned into a libjpeg error before it reaches libjpeg.
struct TDestination {
  jpeg_destination_mgr Pub;
  std::vector<uint8_t>* Out;
  uint8_t Buffer[65536];
};

struct TEncoder {
  TErrorManager Err{};
  jpeg_compress_struct Info{};
  TDestination Dest{};
  TEncoder() {
    InitErrors(Err);
    Info.err = &Err.Pub;
  }
  ~TEncoder() { jpeg_destroy_compress(&Info); }
  // jpeg_create_compress with the output going to out.
  void Create(std::vector<uint8_t>& out);
};

// The picture (32 bits) and the coding of a file.
std::unique_ptr<TBitmap> Decode(const uint8_t* data, size_t size, TJpegCoding& coding, bool& cutShort);

// Markers libjpeg keeps for the coding: every APPn and COM segment.
void SaveMarkers(jpeg_decompress_struct& d);
// What the decompressor read from the headers; the markers, scans and
// Huffman tables once it has read the whole file.
TJpegCoding ReadCoding(const jpeg_decompress_struct& d);
void ReadMarkers(const jpeg_decompress_struct& d, const TScanWatch& watch, TJpegCoding& coding);

// An encoding: the colour space coded, whether the coding's tables are used,
// and the markers written after libjpeg's own, prepared before libjpeg runs.
struct TPlan {
  J_COLOR_SPACE Space = JCS_YCbCr;
  bool CodingTables = false;
  std::vector<TJpegCoding::TMarker> Markers;
  std::vector<jpeg_scan_info> Script;  // the file's scans, when the encoding can follow them
};
// turned: the picture was rotated or mirrored since (it is shown as it stands).
TPlan PlanEncoding(const TJpegCoding* coding, int quality, bool samePicture, bool turned, bool gray, int width,
                   int height);
// The file's progression and Huffman coding; the script is the plan's, kept
// until the encoding ends. libjpeg may refuse a script that a decoder took:
// the caller then codes again without it.
void ApplyScans(jpeg_compress_struct& c, const TJpegCoding& coding, const TPlan& plan);
// Segments revised for an edited picture (samePicture: its pixels are
// still those the file held; turned: rotated or mirrored since).
void ReviseExif(std::vector<uint8_t>& data, bool samePicture, bool turned, int width, int height);
void ReviseXmp(std::vector<uint8_t>& data, bool turned, int width, int height);
void DropPhotoshopThumbnails(std::vector<uint8_t>& data);
// The markers that stood after a scan, put after the same scan of out.
void PlaceMarkersAfterScans(std::vector<uint8_t>& out, const TPlan& plan);
// Between jpeg_set_defaults and jpeg_start_compress; then the markers after it.
void ApplyPlan(jpeg_compress_struct& c, const TJpegCoding* coding, const TPlan& plan, int quality);
void WriteMarkers(jpeg_compress_struct& c, const TPlan& plan);
// What an encoding wrote, to code the next one as it.
TJpegCoding WrittenCoding(const jpeg_compress_struct& c, const TPlan& plan, int quality);

// The blocks of an edited region coded anew, and where they go among the
// file's.
struct TFreshBlocks {
  TDecoder Reader;  // holds them
  struct TPart {
    JDIMENSION X = 0, Y = 0, Columns = 0;
    std::vector<JBLOCKROW> Rows;
  };
  std::array<TPart, MAX_COMPONENTS> Parts;
  // Those of the file's row y of component ci put in place.
  void Patch(int ci, JDIMENSION y, JBLOCKROW row) const {
    const TPart& p = Parts[size_t(ci)];
    if (y >= p.Y && y - p.Y < p.Rows.size())
      std::memcpy(row + p.X, p.Rows[y - p.Y], p.Columns * sizeof(JBLOCK));
  }
};

inline JDIMENSION RoundUp(JDIMENSION n, int by) { return (n + JDIMENSION(by) - 1) / JDIMENSION(by) * JDIMENSION(by); }

// Where the blocks of a file's one scan come in its MCUs.
struct TMcuShape {
  int Blocks = 0;                   // in an MCU
  JDIMENSION Across = 0, Down = 0;  // MCUs
  struct TBlock {
    int Component = 0, X = 0, Y = 0;  // block offsets within the MCU
  };
  TBlock Block[D_MAX_BLOCKS_IN_MCU];
};
// After jpeg_read_header: the shape of the first scan.
TMcuShape ShapeOf(const jpeg_decompress_struct& d);

class TBlockStream;
class TScanSplice;
// What a writer's replaced calls serve it from: its client_data.
struct TWriterClients {
  TBlockStream* Blocks = nullptr;
  TScanSplice* Splice = nullptr;
};

// A Huffman table's codes, to read and to write them.
struct THuffCodes {
  static constexpr int kLook = 9, kSkip = 12;
  uint16_t Look[1 << kLook];  // by the next kLook bits: length << 8 | symbol, 0 for a longer code
  // The AC codes and values that fit whole in the next kSkip bits, skipped
  // at once up to an end of block: their bits (low 5), the coefficients
  // passed (next 6), an end of block (1 << 11); 0 where none fits.
  uint16_t Skip[1 << kSkip];
  int First[17] = {}, Last[17] = {}, Index[17] = {};
  uint8_t Values[256] = {};
  uint16_t Code[256] = {};
  uint8_t Length[256] = {};  // 0: no code
  bool Make(const JHUFF_TBL* t);
};

// A sequential Huffman-coded file's scan written again from its own bits
// (see JpegSplice.cpp).
class TScanSplice {
public:
  // d: the file's reader past its headers, whose scan data starts at
  // scanStart; edited: the MCUs coded anew (columns and rows of MCUs).
  TScanSplice(const uint8_t* data, size_t size, size_t scanStart, const jpeg_decompress_struct& d,
              const TRect& edited);
  // Whether the file's tables and scan can be copied.
  bool Ready() const { return FReady; }
  // After ApplyScans: the file's Huffman tables and restarts, no optimising.
  void Prepare(jpeg_compress_struct& c, const jpeg_decompress_struct& d) const;
  // After jpeg_write_coefficients: the writer's entropy coder replaced.
  // An MCU the copy cannot make is a libjpeg error of the writer's.
  void Attach(jpeg_compress_struct& c, TWriterClients& clients);

private:
  struct THooks;
  bool ReadMcu(JCOEF (*mcu)[DCTSIZE2]);
  void Put(j_compress_ptr c, uint32_t bits, int n);
  void Emit(j_compress_ptr c, uint8_t byte);
  void Pad(j_compress_ptr c);
  void Copy(j_compress_ptr c, uint64_t from, uint64_t to);
  void Flush(j_compress_ptr c);  // the pending copy
  void Code(j_compress_ptr c, const JCOEF* block, int component);

  TRect FEdited;
  unsigned FInterval;
  TMcuShape FShape;
  THuffCodes FDc[MAX_COMPONENTS], FAc[MAX_COMPONENTS];
  std::vector<uint8_t> FPlain;      // the scan's bits, unstuffed
  std::vector<uint64_t> FRestarts;  // where each restart's bits start
  uint64_t FEnd = 0, FAt = 0;       // in bits
  uint64_t FSpanFrom = 0, FSpanTo = 0;  // the file's bits still to copy
  int FFilePred[MAX_COMPONENTS] = {}, FOutPred[MAX_COMPONENTS] = {};
  JDIMENSION FMcu = 0;
  uint64_t FAcc = 0;
  int FCount = 0;
  bool FReady = false;
  void (*FStartPass)(j_compress_ptr, boolean) = nullptr;
};

// A file's blocks read as a writer takes them (see JpegBlockStream.cpp),
// for sequential Huffman-coded files with every component in their scan;
// or, blank, rows of zeros for a writer whose coder copies the file's bits
// (TScanSplice), with only the fresh blocks in them.
class TBlockStream {
public:
  // Reads the file's headers; EJpegError, also for a file of another kind.
  TBlockStream(const uint8_t* data, size_t size, bool blank = false);
  // Where the first scan's data starts.
  size_t ScanStart() const { return FScanStart; }
  ~TBlockStream();
  TBlockStream(const TBlockStream&) = delete;
  TBlockStream& operator=(const TBlockStream&) = delete;
  jpeg_decompress_struct& Info() { return FReader->Info; }
  // For jpeg_write_coefficients of a writer Feed() served.
  jvirt_barray_ptr* Blocks() { return FArrays; }
  // The writer c (created, not yet writing) takes its blocks from the file,
  // with fresh's (may be null) in place.
  void Feed(jpeg_compress_struct& c, const TFreshBlocks* fresh, TWriterClients& clients);

private:
  struct THooks;
  struct TRows {
    JDIMENSION Width = 0;
    std::vector<JBLOCKROW> Row;    // by row; null where not held
    std::vector<JBLOCKROW> Spare;  // rows to use again, room for all
    size_t Allocated = 0;
    // Rows below Done the reader has left, below Held it was given, below
    // Dropped the writer has coded.
    JDIMENSION Done = 0, Held = 0, Dropped = 0;
  };
  bool Open();
  void Note(bool finished);
  void Widen();
  size_t Offset() const;  // where the reader is in the file
  void ReadOn(j_common_ptr writer);
  void Restart(j_common_ptr writer);
  void Hold(j_common_ptr cinfo, TRows& r, JDIMENSION end);
  void Drop(TRows& r, JDIMENSION end);

  const uint8_t* FData;
  size_t FSize, FChunk = 0, FAllowed = 0, FScanStart = 0;
  bool FBlank;
  std::unique_ptr<TDecoder> FReader;
  jpeg_source_mgr FSource{};
  void (*FRealize)(j_common_ptr) = nullptr;
  TRows FRows[MAX_COMPONENTS];
  jvirt_barray_ptr FArrays[MAX_COMPONENTS] = {};
  int FRequested = 0;
  bool FFinished = false;
  bool FAtEnd = false;  // the reader was given the end marker past the file
  const TFreshBlocks* FFresh = nullptr;
};

// The colour spaces whose blocks a save can keep.
bool CanKeepBlocks(const TJpegCoding& coding);

// The file coded again keeping its blocks outside the edits, or turned;
// false where that cannot be done (the caller codes the whole picture).
bool RecodeBlocks(const std::vector<uint8_t>& file, const TJpegCoding& coding, const TBitmap& picture,
                  const TPictureEdits& edits, int quality, std::vector<uint8_t>& out, TJpegCoding& written);

}  // namespace plat::jpeg
