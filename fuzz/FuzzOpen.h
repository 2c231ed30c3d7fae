#pragma once
// What the document fuzz targets share: the input as a file, the way a user
// opens one, and what the main window then shows of a document: a copy in
// the edit buffer, rendered zoomed with its grid and transparency.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"
#include "platform/system/Stream.h"
#include "testsupport/CaseBounds.h"

namespace fuzz {

// One file per process and extension, rewritten for every input.
class TInputFile {
public:
  explicit TInputFile(const char* extension)
      : Path("/tmp/brixel-fuzz-" + std::to_string(::getpid()) + extension) {}
  ~TInputFile() { std::remove(Path.c_str()); }
  const std::string& Write(const uint8_t* data, size_t size) {
    plat::TFileStream file(Path, plat::fmCreate);
    if (size) file.WriteBuffer(data, int64_t(size));
    return Path;
  }
  const std::string Path;
};

// What a reader may answer bad bytes with; running out of memory is no answer.
inline bool Refusal(const plat::Exception& e) {
  return dynamic_cast<const plat::EInvalidGraphic*>(&e) || dynamic_cast<const plat::EStreamError*>(&e);
}

// Warnings an opened file raises are answered at once and not kept.
class TSilentMessages : public plat::TMessageService {
public:
  plat::TMsgResult Show(plat::TMsgKind, const std::string&, const std::string&, plat::TMsgButtons) override {
    return plat::mrOk;
  }
};

// One input's run, with the program's own picture limit; a document may
// take the fuzzer's share of memory, as on a small machine. What the input
// justifies is the pictures of the documents it opened as (Holds), in the
// few copies that reading and showing make; the run fails when the process
// grew by more than the bad-input bound beyond that.
class TRun {
public:
  static constexpr int64_t kDocumentBytes = int64_t(256) << 20;
  // The reader's picture, the document's and the edit buffer's.
  static constexpr int kCopies = 3;
  TRun() {
    static TSilentMessages quiet;
    plat::Services::Install(&quiet);
    plat::MaxDocumentBytes = kDocumentBytes;
  }
  ~TRun() {
    const long grown = casecost::StatusKilobytes("VmHWM:") - StartKilobytes;
    if (StartKilobytes < 0 || grown <= long(kCopies * Justified >> 10) + kBadInputKilobytes) return;
    std::fprintf(stderr, "one input took %ld MB, its pictures %lld MB\n", grown >> 10, (long long)(Justified >> 20));
    std::abort();
  }
  // An opened picture of the document.
  void Holds(const TSelectBitmap& picture) {
    Justified += int64_t(picture.Image->Height()) * plat::BytesPerRow(picture.Image->Width(), 32);
  }

private:
  const long StartKilobytes = casecost::ResetPeak() ? casecost::StatusKilobytes("VmRSS:") : -1;
  int64_t Justified = 0;
};

// The edit buffer's copy of an opened image, drawn at two zooms.
inline void Show(TRun& run, const TSelectBitmap& image) {
  run.Holds(image);
  TSelectBitmap buffer;
  buffer.Assign(image);
  plat::TBitmap view(49, 49, plat::pf32bit);
  for (int zoom : {1, 8})
    DrawZoomed(*buffer.Image, view, plat::Point(0, 0), plat::Rect(0, 0, 48, 48), zoom, buffer.GetTransparent(),
               buffer.GetTransparentColor(), true, plat::clSilver, true, plat::clGray);
}

}  // namespace fuzz
