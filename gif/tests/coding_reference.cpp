// The frame coders as they were before they were rebuilt for speed: the
// oracle that the rebuilt ones must match byte for byte, on good data and bad.
// Only the LZW path is here; the run-length encoder did not change.
#include "gif/tests/coding_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coding_reference {
namespace {

constexpr int kTableSize = 4096;
constexpr int kStackSize = 8192;

const uint32_t kCodeMasks[16] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F,
                                 0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF};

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

// Decoder state of one call; strings are built backwards on the stack and
// handed out one value per request.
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

  int NextPixelValue() {
    if (Top > 0) return Stack[--Top];
    return DecodeStep();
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

  void Push(int value) {
    // A valid string is at most 4097 values long; more means a prefix loop.
    if (Top >= kStackSize) throw GIFException("Circular decoder table entry");
    Stack[Top++] = value;
  }

  int64_t Remaining() { return RemainingBytes(Stream); }

  // Reads the next sub-block into the buffer; false when the stream ended.
  bool Refill() {
    Buffer[0] = Buffer[ByteFill - 2];
    Buffer[1] = Buffer[ByteFill - 1];
    uint8_t size;
    if (Stream.Read(&size, 1) != 1) {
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

  int FetchCode(int width) {
    if (FirstRequest) {
      FirstRequest = false;
      return ClearCode;
    }
    // Refill until the code is wholly held (sub-blocks may be shorter than a
    // code); the spare zero bytes after the fill keep the three-byte read safe.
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
    int first = BitPos >> 3;
    uint32_t raw = uint32_t(Buffer[first]) | uint32_t(Buffer[first + 1]) << 8 |
                   uint32_t(Buffer[first + 2]) << 16;
    int code = int((raw >> (BitPos & 7)) & kCodeMasks[width]);
    BitPos += width;
    return code;
  }

  int EndOfData() {
    Ended = true;
    if (!Finished) SkipBlocks(Stream);
    return -2;
  }

  // Roots never change and entries are only ever written at NextCode, so after
  // the first reset only the entries defined since the last clear need zeroing.
  void ResetTable() {
    if (!TableReady) {
      for (int code = 0; code < ClearCode; ++code) {
        Prefix[code] = 0;
        Suffix[code] = code;
      }
      for (int code = ClearCode; code < kTableSize; ++code) Prefix[code] = Suffix[code] = 0;
      TableReady = true;
    } else {
      for (int code = ClearCode + 2; code < NextCode; ++code) Prefix[code] = Suffix[code] = 0;
    }
    CodeWidth = CodeSize + 1;
    GrowAt = 2 * ClearCode;
    NextCode = ClearCode + 2;
    Top = 0;
  }

  int DecodeStep() {
    if (Ended) return -2;
    int code = FetchCode(CodeWidth);
    if (code < 0) return code;
    if (code == EndCode) return EndOfData();
    if (code == ClearCode) {
      ResetTable();
      do {
        code = FetchCode(CodeWidth);
      } while (code == ClearCode);
      if (code < 0) return code;
      if (code == EndCode) return EndOfData();
      FirstValue = PrevCode = code;
      return code;
    }
    int incoming = code;
    if (code >= NextCode) {
      Push(FirstValue);
      code = PrevCode;
    }
    while (code >= ClearCode) {
      Push(Suffix[code]);
      if (Prefix[code] == code) throw GIFException("Circular decoder table entry");
      code = Prefix[code];
    }
    FirstValue = Suffix[code];
    Push(FirstValue);
    if (NextCode < kTableSize) {
      Prefix[NextCode] = PrevCode;
      Suffix[NextCode] = FirstValue;
      ++NextCode;
      if (NextCode >= GrowAt && GrowAt < kTableSize) {
        GrowAt *= 2;
        ++CodeWidth;
      }
    }
    PrevCode = incoming;
    return Stack[--Top];
  }

  plat::TStream& Stream;
  const TGIFWarningEvent& Warn;
  uint8_t CodeSize;
  int ClearCode, EndCode, CodeWidth, GrowAt, NextCode;
  int FirstValue = 0, PrevCode = 0;
  int Prefix[kTableSize];
  int Suffix[kTableSize];
  int Stack[kStackSize];
  int Top = 0;
  // Bytes 0 and 1 carry the end of the previous sub-block; three spare bytes
  // keep the three-byte code assembly inside the array.
  uint8_t Buffer[2 + 255 + 3] = {};
  int ByteFill = 2, BitPos = 0, BitEnd = 0;
  bool FirstRequest = true, Finished = false, Ended = false, TableReady = false, CutShort = false;
};

// Stores the decoded values; false when the data ran out or ended early.
bool DecodeRows(TLZWDecoder& decoder, uint8_t* pixels, int width, int height, bool interlaced) {
  if (!interlaced) {
    size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
      int value = decoder.NextPixelValue();
      if (value < 0) return false;
      pixels[i] = uint8_t(value);
    }
    return true;
  }
  int row = 0, pass = 0, step = 8;
  for (int n = 0; n < height; ++n) {
    uint8_t* line = pixels + size_t(row) * size_t(width);
    for (int x = 0; x < width; ++x) {
      int value = decoder.NextPixelValue();
      if (value < 0) return false;
      line[x] = uint8_t(value);
    }
    row += step;
    while (row >= height) {
      if (pass > 0) step /= 2;
      ++pass;
      row = step / 2;
    }
  }
  return true;
}

}  // namespace

void ReadFramePixels(plat::TStream& stream, uint8_t* pixels, int width, int height,
                        bool interlaced, uint8_t fillValue, const TGIFWarningEvent& warning) {
  if (!pixels || width <= 0 || height <= 0) width = height = 0;
  if (pixels) std::memset(pixels, fillValue, size_t(width) * size_t(height));
  uint8_t codeSize;
  if (stream.Read(&codeSize, 1) != 1) return;
  if (codeSize >= 12) {
    // Roots would lie beyond the 12-bit table: the frame stays filled.
    SkipBlocks(stream);
    return;
  }
  TLZWDecoder decoder(stream, codeSize, warning);
  try {
    DecodeRows(decoder, pixels, width, height, interlaced);
  } catch (...) {
    try {
      decoder.NextPixelValue();
    } catch (...) {
    }
    throw;
  }
  // In well-formed data this reads the end code and skips what is left.
  decoder.NextPixelValue();
  decoder.SkipRemainingBlocks();
}

namespace {

class TEncoder {
 public:
  TEncoder(plat::TStream& target, int codeSize) : Target(target), CodeSize(codeSize) {
    StartWidth = CodeWidth = codeSize + 1;
    WidthLimit = (1 << CodeWidth) - 1;
    ClearCode = 1 << codeSize;
    EndCode = ClearCode + 1;
  }
  ~TEncoder() {
    try {
      Flush();
    } catch (...) {  // the tests only read what got out
    }
  }
  void Emit(int code) {
    Bits = PendingCount > 0 ? (uint32_t(code) << PendingCount) | (Bits & ((1u << PendingCount) - 1))
                            : uint32_t(code);
    PendingCount += CodeWidth;
    while (PendingCount >= 8) {
      Put(uint8_t(Bits));
      Bits >>= 8;
      PendingCount -= 8;
    }
    if (code == EndCode) {
      while (PendingCount > 0) {
        Put(uint8_t(Bits));
        Bits >>= 8;
        PendingCount -= 8;
      }
      PendingCount = 0;
    }
    if (NextFree > WidthLimit || JustCleared) {
      if (JustCleared) {
        CodeWidth = StartWidth;
        JustCleared = false;
        WidthLimit = (1 << CodeWidth) - 1;
      } else {
        ++CodeWidth;
        WidthLimit = CodeWidth == 12 ? 4096 : (1 << CodeWidth) - 1;
      }
    }
  }
  void EmitClear() {
    JustCleared = true;
    Emit(ClearCode);
    Strings.Clear();
    NextFree = ClearCode + 2;
  }
  void Flush() {
    if (Fill <= 1) return;
    Block[0] = uint8_t(Fill - 1);
    int n = Fill;
    Fill = 1;
    Target.WriteBuffer(Block, n);
  }
  TTable Strings;
  int NextFree = 0, EndCode;

 private:
  void Put(uint8_t b) {
    Block[Fill++] = b;
    if (Fill == 256) Flush();
  }
  plat::TStream& Target;
  int CodeSize, StartWidth, CodeWidth, WidthLimit, ClearCode;
  uint32_t Bits = 0;
  int PendingCount = 0;
  bool JustCleared = false;
  uint8_t Block[256];
  int Fill = 1;
};

}  // namespace

void WriteFramePixelsLZW(plat::TStream& stream, const uint8_t* pixels, int width, int height,
                         bool interlaced, int depth, int colorLimit) {
  const uint8_t codeSize = uint8_t(std::clamp(depth, 2, 8));
  colorLimit = std::min(colorLimit, 1 << codeSize);
  stream.WriteBuffer(&codeSize, 1);
  std::vector<int> rows;
  if (interlaced) {
    static const int kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kFirst[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) rows.push_back(y);
  }
  {
    TEncoder e(stream, codeSize);
    if (pixels && width > 0 && height > 0) {
      e.EmitClear();
      int match = -1;
      for (int y : rows)
        for (int x = 0; x < width; ++x) {
          int p = pixels[size_t(y) * size_t(width) + size_t(x)];
          if (p >= colorLimit) throw GIFException("Color not in color table");
          if (match < 0) {
            match = p;
            continue;
          }
          uint32_t key = uint32_t(match) << 8 | uint32_t(p);
          int slot = e.Strings.Probe(key);
          if (slot >= 0 && e.Strings.Occupied(slot)) {
            match = e.Strings.CodeAt(slot);
            continue;
          }
          e.Emit(match);
          match = p;
          if (e.NextFree < 4095) {
            if (slot >= 0) e.Strings.Put(slot, key, e.NextFree);
            ++e.NextFree;
          } else {
            e.EmitClear();
          }
        }
      e.Emit(match);
    }
    e.Emit(e.EndCode);
    e.Flush();
  }
  const uint8_t terminator = 0;
  stream.WriteBuffer(&terminator, 1);
}

}  // namespace coding_reference
