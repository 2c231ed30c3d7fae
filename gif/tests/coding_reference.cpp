// Plain LZW coders written apart from the ones in gif/, sharing no code with
// them: the oracle those must match byte for byte, on good data and bad. The
// decoder is the textbook one; the encoder is the frame encoder as it was
// before it was rebuilt for speed. Keep both as they are.
#include "gif/tests/coding_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coding_reference {
namespace {

// Skips data sub-blocks up to and including the terminator (or the stream's end).
void SkipSubBlocks(plat::TStream& stream) {
  for (;;) {
    uint8_t size;
    if (stream.Read(&size, 1) != 1 || size == 0) return;
    const int64_t left = std::max<int64_t>(0, stream.Size() - stream.Position());
    stream.Seek(std::min<int64_t>(size, left), plat::soCurrent);
  }
}

// The data bytes of the sub-blocks, read one block at a time as codes need
// them, as a bit string read least significant bit first.
class TBitSource {
 public:
  TBitSource(plat::TStream& stream, const TGIFWarningEvent& warning) : Stream(stream), Warn(warning) {}

  // The next code of width bits, or -1 when the data holds no more. A code
  // that the terminator cuts is completed with zero bits.
  int Next(int width) {
    while (Position + width > 8 * Data.size()) {
      if (Terminated) {
        if (Position >= 8 * Data.size()) Warning("Decoder bit buffer under-run");
        return -1;
      }
      if (!ReadBlock()) return -1;
      if (Terminated) {
        if (Position >= 8 * Data.size()) {
          Warning("Decoder bit buffer under-run");
          return -1;
        }
        break;
      }
    }
    int code = 0;
    for (int bit = 0; bit < width; ++bit, ++Position) {
      const size_t byte = Position / 8;
      if (byte < Data.size() && (Data[byte] >> (Position % 8) & 1)) code |= 1 << bit;
    }
    return code;
  }
  // Whether the terminator has been read.
  bool Terminated = false;

 private:
  void Warning(const char* message) {
    if (Warn) Warn(1, message);
  }
  // Appends the next sub-block; false when the stream has ended.
  bool ReadBlock() {
    uint8_t size;
    if (Stream.Read(&size, 1) != 1) {
      // Warned once: the frame's data stops between two sub-blocks.
      if (!Cut) Warning("Premature end of data");
      Cut = true;
      return false;
    }
    if (size == 0) {
      Terminated = true;
      return true;
    }
    int64_t n = size;
    const int64_t left = std::max<int64_t>(0, Stream.Size() - Stream.Position());
    if (left < n) {
      Warning("Premature end of data");
      Cut = true;
      n = left;
    }
    const size_t at = Data.size();
    Data.resize(at + size_t(n));
    if (n > 0 && Stream.Read(Data.data() + at, n) != n) throw GIFException("Premature end of data");
    return true;
  }

  plat::TStream& Stream;
  const TGIFWarningEvent& Warn;
  std::vector<uint8_t> Data;
  size_t Position = 0;
  bool Cut = false;
};

// Welch's decoder: a table of (prefix code, last value) pairs, each string
// spelled backwards along its prefixes. Values are handed out one at a time
// from the string of the last code read.
class TDecoder {
 public:
  TDecoder(plat::TStream& stream, int codeSize, const TGIFWarningEvent& warning)
      : Stream(stream), Bits(stream, warning), Clear(1 << codeSize), End(Clear + 1), CodeSize(codeSize) {
    Reset();
  }

  // The next value, or -1 once the data has no more.
  int Value() {
    if (!Pending.empty()) {
      const int v = Pending.back();
      Pending.pop_back();
      return v;
    }
    if (Stopped) return -1;
    int code = Bits.Next(Width);
    if (code == Clear || AtStart) {
      AtStart = false;
      Reset();
      while (code == Clear) code = Bits.Next(Width);
      if (code == End) return Stop();
      // Missing codes stop nothing: a later request reads on.
      if (code < 0) return -1;
      // The first code after a clear stands for itself, defined or not.
      Previous = First = code;
      return code & 0xFF;
    }
    if (code == End) return Stop();
    if (code < 0) return -1;
    Spell(code);
    if (Size < 4096) {
      Prefix[size_t(Size)] = Previous;
      Last[size_t(Size)] = First;
      if (++Size >= 1 << Width && Width < 12) ++Width;
    }
    Previous = code;
    return Value();
  }

  // After the last pixel: the sub-blocks left, unless the data has ended.
  void SkipRest() {
    if (!Stopped && !Bits.Terminated) SkipSubBlocks(Stream);
  }

 private:
  void Reset() {
    Width = CodeSize + 1;
    Size = Clear + 2;
    for (int c = 0; c < 4096; ++c) {
      Prefix[size_t(c)] = 0;
      Last[size_t(c)] = c < Clear ? c : 0;
    }
  }
  // The end code: the sub-blocks after it are skipped.
  int Stop() {
    Stopped = true;
    if (!Bits.Terminated) SkipSubBlocks(Stream);
    return -1;
  }
  // Pending receives code's string, last value first. A code not yet in the
  // table is the previous string plus its own first value.
  void Spell(int code) {
    Pending.clear();
    if (code >= Size) {
      Push(First);
      code = Previous;
    }
    while (code >= Clear) {
      Push(Last[size_t(code)]);
      if (Prefix[size_t(code)] == code) throw GIFException("Circular decoder table entry");
      code = Prefix[size_t(code)];
    }
    First = Last[size_t(code)];
    Push(First);
  }
  void Push(int value) {
    // No string is longer than the table; more means its prefixes loop.
    if (Pending.size() >= 8192) throw GIFException("Circular decoder table entry");
    Pending.push_back(uint8_t(value));
  }

  plat::TStream& Stream;
  TBitSource Bits;
  const int Clear, End, CodeSize;
  int Width = 0, Size = 0, Previous = 0, First = 0;
  bool AtStart = true, Stopped = false;
  std::vector<int> Prefix = std::vector<int>(4096), Last = std::vector<int>(4096);
  std::vector<uint8_t> Pending;
};

std::vector<int> RowsInOrder(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

void ReadFramePixels(plat::TStream& stream, uint8_t* pixels, int width, int height, bool interlaced,
                     uint8_t fillValue, const TGIFWarningEvent& warning) {
  if (!pixels || width <= 0 || height <= 0) width = height = 0;
  if (pixels) std::memset(pixels, fillValue, size_t(width) * size_t(height));
  uint8_t codeSize;
  if (stream.Read(&codeSize, 1) != 1) return;
  if (codeSize >= 12) {
    // Roots would lie beyond the 12-bit table: the frame stays filled.
    SkipSubBlocks(stream);
    return;
  }
  TDecoder decoder(stream, codeSize, warning);
  try {
    bool more = true;
    for (int y : RowsInOrder(height, interlaced))
      for (int x = 0; x < width && more; ++x) {
        const int v = decoder.Value();
        more = v >= 0;
        if (more) pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(v);
      }
  } catch (...) {
    // A reader asks once more after an error, for what that does to the stream.
    try {
      decoder.Value();
    } catch (...) {  // the first error is the one reported
    }
    throw;
  }
  // Well-formed data: this reads the end code and skips what is left.
  decoder.Value();
  decoder.SkipRest();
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
