#pragma once
// Private to the JPEG graphic: libjpeg's error handling and the coding kept
// between a load and a save.
#include <csetjmp>
#include <cstdio>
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

// Markers libjpeg keeps for the coding: every APPn and COM segment.
void SaveMarkers(jpeg_decompress_struct& d);
// What the decompressor read from the headers; the markers once it has read the whole file.
TJpegCoding ReadCoding(const jpeg_decompress_struct& d);
void ReadMarkers(const jpeg_decompress_struct& d, TJpegCoding& coding);

// An encoding: the colour space coded, whether the coding's tables are used,
// and the markers written after libjpeg's own, prepared before libjpeg runs.
struct TPlan {
  J_COLOR_SPACE Space = JCS_YCbCr;
  bool CodingTables = false;
  std::vector<TJpegCoding::TMarker> Markers;
};
TPlan PlanEncoding(const TJpegCoding* coding, int quality, bool samePicture, bool gray, int width, int height);
// Between jpeg_set_defaults and jpeg_start_compress; then the markers after it.
void ApplyPlan(jpeg_compress_struct& c, const TJpegCoding* coding, const TPlan& plan, int quality);
void WriteMarkers(jpeg_compress_struct& c, const TPlan& plan);
// What an encoding wrote, to code the next one as it.
TJpegCoding WrittenCoding(const jpeg_compress_struct& c, const TPlan& plan, int quality);

}  // namespace plat::jpeg
