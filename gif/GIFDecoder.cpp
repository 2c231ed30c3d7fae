// The LZW decoder of one frame's pixel data.
//
// A table entry defined from earlier output is that output again: the previous
// string plus the first value of the current one, which lie side by side. Such
// entries are copied from where they were first written, whole. Entries built on
// codes that did not exist yet (damaged data) are walked value by value through
// their prefix chain, as a plain LZW decoder does, with the same results.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "gif/GIFCoding.h"

namespace {

constexpr int kTableSize = 4096;
constexpr int kStackSize = 8192;
constexpr size_t kChunk = 16;

const uint32_t kCodeMasks[16] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F,
                                 0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF};

// Root code c's string is the byte c (its low 8 bits for wide code sizes),
// copied like any other string, with room for a whole chunk after it.
// Built by the compiler: frames may be read while other files' statics start.
struct TRootBytes {
  constexpr TRootBytes() : Bytes{} {
    for (int i = 0; i < kTableSize + int(kChunk); ++i) Bytes[i] = uint8_t(i);
  }
  uint8_t Bytes[kTableSize + kChunk];
};
constexpr TRootBytes kRoots;

int64_t RemainingBytes(plat::TStream& stream) {
  int64_t left = stream.Size() - stream.Position();
  return left > 0 ? left : 0;
}

// Skips data sub-blocks up to and including the terminator (or the stream's end).
void SkipBlocks(plat::TStream& stream) {
  for (;;) {
    uint8_t size;
    if (stream.Read(&size, 1) != 1 || size == 0) return;
    stream.Seek(std::min<int64_t>(size, RemainingBytes(stream)), plat::soCurrent);
  }
}

// Copies len bytes from out + src to out + dst (src < dst). Only bytes before
// dst are needed, so a forward copy in whole chunks is right even when the two
// overlap; the chunks may write up to kChunk - 1 bytes past the string, which
// later strings overwrite.
inline void CopyChunks(uint8_t* d, const uint8_t* s, size_t len) {
  uint8_t* const end = d + len;
  do {
    uint8_t chunk[kChunk];
    std::memcpy(chunk, s, kChunk);
    std::memcpy(d, chunk, kChunk);
    d += kChunk;
    s += kChunk;
  } while (d < end);
}

inline void CopyString(uint8_t* out, size_t dst, const uint8_t* src, size_t len, size_t count) {
  if (dst + len + kChunk <= count) {
    CopyChunks(out + dst, src, len);
    return;
  }
  const size_t n = std::min(len, count - dst);
  for (size_t i = 0; i < n; ++i) out[dst + i] = src[i];
}

class TLZWDecoder {
 public:
  TLZWDecoder(plat::TStream& stream, uint8_t codeSize, const TGIFWarningEvent& warning)
      : Stream(stream), Warn(warning), CodeSize(codeSize) {
    ClearCode = 1 << CodeSize;
    EndCode = ClearCode + 1;
    CodeWidth = CodeSize + 1;
    GrowAt = 2 * ClearCode;
    NextCode = ClearCode + 2;
  }

  // Decodes into out[0, count); returns how many bytes the data filled.
  // Filled counts them as it goes, so it holds after an error too.
  void Decode(uint8_t* out, size_t count) {
    while (Filled < count) {
      DecodeRun(out, count);
      if (Filled >= count) break;
      size_t n = Step<false>(out, Filled, count);
      if (n == 0) break;
      Filled += n;
    }
  }
  size_t Filled = 0;

  // One more request for a value, as after the last pixel or after an error:
  // takes a held value, else decodes the next code (for its stream effects and
  // errors only).
  void Request() {
    if (Held > 0) {
      --Held;
      return;
    }
    Step<true>(nullptr, 0, 0);
  }

  // Skips the sub-blocks that are left when the frame ended without its end code
  // being read, so the frame reader finds the next block.
  void SkipRemainingBlocks() {
    if (!Ended && !Finished) SkipBlocks(Stream);
  }

 private:
  void Warning(const char* message) {
    if (Warn) Warn(1, message);
  }

  int64_t Remaining() { return RemainingBytes(Stream); }

  // Reads the next sub-block into the buffer; false when the stream ended.
  bool Refill() {
    Buffer[0] = Buffer[ByteFill - 2];
    Buffer[1] = Buffer[ByteFill - 1];
    uint8_t size;
    if (Stream.Read(&size, 1) != 1) {
      // The data ends between two sub-blocks, before the frame's last one.
      if (!CutShort) Warning("Premature end of data");
      CutShort = true;
      return false;
    }
    int n = size;
    if (n == 0) {
      Finished = true;
    } else {
      int64_t left = Remaining();
      if (left < n) {
        Warning("Premature end of data");
        CutShort = true;
        n = int(left);
      }
      if (n > 0 && Stream.Read(Buffer + 2, n) != n) throw GIFException("Premature end of data");
    }
    ByteFill = n + 2;
    // Bytes past the fill take part in a code only at the very end of damaged
    // data; keep them zero so that code's value does not depend on old data.
    std::memset(Buffer + ByteFill, 0, 3);
    BitPos = BitPos - BitEnd + 16;
    BitEnd = 8 * ByteFill;
    return true;
  }

  // Refills until the code is wholly held (sub-blocks may be shorter than a
  // code); -1 when the data has no more codes.
  int FetchSlow(int width) {
    while (BitPos + width > BitEnd) {
      if (Finished) {
        if (BitPos >= BitEnd) Warning("Decoder bit buffer under-run");
        return -1;
      }
      if (!Refill()) return -1;
      if (Finished) {
        // Nothing held: no code. A partial code is completed with zero bits.
        if (BitPos >= BitEnd) {
          Warning("Decoder bit buffer under-run");
          return -1;
        }
        break;
      }
    }
    return TakeCode(width);
  }

  int TakeCode(int width) {
    int first = BitPos >> 3;
    uint32_t raw = uint32_t(Buffer[first]) | uint32_t(Buffer[first + 1]) << 8 |
                   uint32_t(Buffer[first + 2]) << 16;
    int code = int((raw >> (BitPos & 7)) & kCodeMasks[width]);
    BitPos += width;
    return code;
  }

  int FetchCode(int width) {
    if (BitPos + width <= BitEnd) [[likely]]
      return TakeCode(width);
    if (FirstRequest) {
      FirstRequest = false;
      return ClearCode;
    }
    return FetchSlow(width);
  }

  void EndOfData() {
    Ended = true;
    if (!Finished) SkipBlocks(Stream);
  }

  // Roots never change and entries are only ever written at NextCode, so after
  // the first reset only the entries defined since the last clear need zeroing.
  // Whole blocks: a file of many tiny frames resets a table for each.
  void ZeroEntries(int from, int to) {
    if (to <= from) return;
    std::memset(Prefix + from, 0, sizeof Prefix[0] * size_t(to - from));
    std::memset(Suffix + from, 0, size_t(to - from));
  }

  void ResetTable() {
    if (!TableReady) {
      for (int code = 0; code < ClearCode; ++code) {
        Prefix[code] = 0;
        Suffix[code] = uint8_t(code);
        Source[code] = kRoots.Bytes + code;
        Length[code] = 1;
      }
      Length[ClearCode] = Length[EndCode] = 0;
      ZeroEntries(ClearCode, kTableSize);
      TableReady = true;
    } else {
      ZeroEntries(ClearCode + 2, NextCode);
    }
    CodeWidth = CodeSize + 1;
    GrowAt = 2 * ClearCode;
    NextCode = ClearCode + 2;
    Held = 0;
  }

  void Push(uint8_t value) {
    // A valid string is at most 4097 values long; more means a prefix loop.
    if (Top >= kStackSize) Circular();
    Stack[Top++] = value;
  }

  [[noreturn]] void Circular() {
    Held = Top;
    throw GIFException("Circular decoder table entry");
  }

  // The string of code (after FirstValue when the code is not defined yet),
  // built backwards through the prefix chain; room bytes of it go to dst.
  size_t Walk(int code, bool undefined, uint8_t* dst, size_t room) {
    Top = 0;
    if (undefined) {
      Push(uint8_t(FirstValue));
      code = PrevCode;
    }
    while (code >= ClearCode) {
      Push(Suffix[code]);
      if (Prefix[code] == code) Circular();
      code = Prefix[code];
    }
    FirstValue = Suffix[code];
    Push(uint8_t(FirstValue));
    const size_t len = size_t(Top);
    const size_t n = std::min(len, room);
    for (size_t i = 0; i < n; ++i) dst[i] = Stack[--Top];
    return len;
  }

  // The common case in a tight loop on local copies of the state (stores to
  // the output could alias the members): codes wholly in the buffer whose
  // strings are copies and fit with a chunk to spare. Anything else is left
  // to Step.
  void DecodeRun(uint8_t* out, size_t count) {
    int bitPos = BitPos, width = CodeWidth, next = NextCode, prevCode = PrevCode;
    const int bitEnd = BitEnd;
    uint32_t mask = kCodeMasks[width];
    size_t pos = Filled, prevStart = PrevStart;
    // The length of the entry the next code defines; 0 while the previous
    // string rests on undefined codes. After one code here it never is.
    size_t entry = PrevCopied ? PrevLength + 1 : 0;
    const uint8_t* const buffer = Buffer;
    while (bitPos + width <= bitEnd) {
      uint32_t raw;
      std::memcpy(&raw, buffer + (bitPos >> 3), 4);
      const int code = int((raw >> (bitPos & 7)) & mask);
      size_t len;
      uint8_t first;
      // The clear and end codes have no length.
      if (code < next) {
        len = Length[code];
        if (len == 0 || pos + len + kChunk > count) break;
        const uint8_t* src = Source[code];
        first = *src;
        CopyChunks(out + pos, src, len);
      } else if (code == next && entry != 0 && next < kTableSize) {
        len = entry;
        if (pos + len + kChunk > count) break;
        first = out[prevStart];
        CopyChunks(out + pos, out + prevStart, len - 1);
        out[pos + len - 1] = first;
      } else {
        break;
      }
      bitPos += width;
      if (next < kTableSize) {
        Prefix[next] = uint16_t(prevCode);
        Suffix[next] = first;
        Source[next] = out + prevStart;
        Length[next] = uint16_t(entry);
        ++next;
        // GrowAt is always 1 << width: the mask plus one.
        if (next > int(mask) && width < 12) mask = kCodeMasks[++width];
      }
      prevCode = code;
      prevStart = pos;
      entry = len + 1;
      pos += len;
    }
    if (pos == Filled) return;
    BitPos = bitPos;
    CodeWidth = width;
    NextCode = next;
    GrowAt = 1 << width;
    PrevCode = prevCode;
    PrevStart = prevStart;
    PrevLength = entry - 1;
    PrevCopied = true;
    FirstValue = out[prevStart];
    Filled = pos;
  }

  // Decodes one code into out at pos (nothing is written when Discard); returns
  // the bytes written, 0 when the data stopped.
  template <bool Discard>
  size_t Step(uint8_t* out, size_t pos, size_t count) {
    if (Ended) return 0;
    int code = FetchCode(CodeWidth);
    if (code < 0) return 0;
    if (code == EndCode) {
      EndOfData();
      return 0;
    }
    if (code == ClearCode) {
      ResetTable();
      do {
        code = FetchCode(CodeWidth);
      } while (code == ClearCode);
      if (code < 0) return 0;
      if (code == EndCode) {
        EndOfData();
        return 0;
      }
      FirstValue = PrevCode = code;
      PrevStart = pos;
      PrevLength = 1;
      PrevCopied = code < ClearCode;
      if constexpr (Discard) return 0;
      out[pos] = uint8_t(code);
      return 1;
    }

    size_t len;
    const size_t room = count - pos;
    const bool defined = code < NextCode;
    if constexpr (Discard) {
      len = Walk(code, !defined, nullptr, 0);
    } else if (defined && Length[code] != 0) {
      len = Length[code];
      CopyString(out, pos, Source[code], len, count);
    } else if (!defined && PrevCopied) {
      // The entry being defined: the previous string and its own first value.
      len = PrevLength + 1;
      CopyString(out, pos, out + PrevStart, PrevLength, count);
      if (PrevLength < room) out[pos + PrevLength] = out[PrevStart];
    } else {
      len = Walk(code, !defined, out + pos, room);
    }
    if constexpr (!Discard) FirstValue = out[pos];

    if (NextCode < kTableSize) {
      Prefix[NextCode] = uint16_t(PrevCode);
      Suffix[NextCode] = uint8_t(FirstValue);
      if constexpr (!Discard) Source[NextCode] = out + PrevStart;
      Length[NextCode] = PrevCopied ? uint16_t(PrevLength + 1) : 0;
      ++NextCode;
      if (NextCode >= GrowAt && GrowAt < kTableSize) {
        GrowAt *= 2;
        ++CodeWidth;
      }
    }
    PrevCode = code;
    PrevStart = pos;
    PrevLength = len;
    PrevCopied = code < NextCode && Length[code] != 0;
    if (len > room) {
      Held = len - room;
      return room;
    }
    return len;
  }

  plat::TStream& Stream;
  const TGIFWarningEvent& Warn;
  uint8_t CodeSize;
  int ClearCode, EndCode, CodeWidth, GrowAt, NextCode;
  int FirstValue = 0, PrevCode = 0;
  // Where the previous string was written, its length, and whether that
  // output is the code's lasting string (false when it rests on undefined codes).
  size_t PrevStart = 0, PrevLength = 0;
  bool PrevCopied = false;
  // Values of the last string that did not fit, or were on the stack at an error.
  size_t Held = 0;
  uint16_t Prefix[kTableSize];
  uint8_t Suffix[kTableSize];
  // Where an entry's string was first written and its length; 0 when it has to
  // be walked.
  const uint8_t* Source[kTableSize];
  uint16_t Length[kTableSize];
  uint8_t Stack[kStackSize];
  int Top = 0;
  // Bytes 0 and 1 carry the end of the previous sub-block; three spare bytes
  // keep the three-byte code assembly inside the array.
  uint8_t Buffer[2 + 255 + 3] = {};
  int ByteFill = 2, BitPos = 0, BitEnd = 0;
  bool FirstRequest = true, Finished = false, Ended = false, TableReady = false, CutShort = false;
};

// Rows in the order the four interlace passes store them.
void ScatterInterlaced(const uint8_t* passes, uint8_t* pixels, int width, int height) {
  const std::vector<int> rows = GIFRowOrder(height, true);
  for (size_t n = 0; n < rows.size(); ++n)
    std::memcpy(pixels + size_t(rows[n]) * size_t(width), passes + n * size_t(width), size_t(width));
}

}  // namespace

size_t ReadGIFFramePixels(plat::TStream& stream, uint8_t* pixels, int width, int height,
                          bool interlaced, uint8_t fillValue, const TGIFWarningEvent& warning) {
  if (!pixels || width <= 0 || height <= 0) width = height = 0;
  const size_t count = size_t(width) * size_t(height);
  uint8_t codeSize = 0;
  const bool hasCodeSize = stream.Read(&codeSize, 1) == 1;
  if (!hasCodeSize || codeSize >= 12) {
    if (count) std::memset(pixels, fillValue, count);
    // Roots would lie beyond the 12-bit table: the frame stays filled.
    if (hasCodeSize) SkipBlocks(stream);
    return 0;
  }
  // Interlaced rows are decoded in stream order, then put in place.
  std::unique_ptr<uint8_t[]> passes;
  if (interlaced && height > 1) passes.reset(new uint8_t[count]);
  uint8_t* out = passes ? passes.get() : pixels;
  auto decoder = std::make_unique<TLZWDecoder>(stream, codeSize, warning);
  // Pixels the data does not reach keep the fill value.
  auto finish = [&] {
    const size_t filled = decoder->Filled;
    if (filled < count) std::memset(out + filled, fillValue, count - filled);
    if (passes) ScatterInterlaced(out, pixels, width, height);
  };
  try {
    decoder->Decode(out, count);
  } catch (...) {
    finish();
    // One more request, as a reader asking for the next value would make; its
    // own error is the same damage and is dropped.
    try {
      decoder->Request();
    } catch (...) {
    }
    throw;
  }
  finish();
  // In well-formed data this reads the end code and skips what is left.
  decoder->Request();
  decoder->SkipRemainingBlocks();
  return std::min(decoder->Filled, count);
}
