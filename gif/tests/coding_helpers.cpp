/*
 * Builds and checks GIF image data for the coding tests. TCodeWriter packs hand-chosen codes least
 * significant bit first and tracks the width a decoder would expect, and Frame wraps the packed
 * bytes in a code-size byte and length-prefixed sub-blocks. RefDecode undoes both steps on its
 * own, recording each code, its width, the table size at every clear and the block sizes. Encode
 * and Decode route pixels through WriteGIFFramePixels and ReadGIFFramePixels, while Pattern and
 * InterlaceOrder supply the pixels and expected row orders.
 */
#include "gif/tests/coding_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/system/Stream.h"

namespace coding_test {

// Whole bytes leave the accumulator as soon as eight bits are held, so AccBits stays below 8
// between calls and the 64-bit Acc cannot overflow with codes of at most 12 bits.
void TCodeWriter::Put(int code, int width) {
  Acc |= uint64_t(code) << AccBits;
  AccBits += width;
  while (AccBits >= 8) {
    Data.push_back(uint8_t(Acc));
    Acc >>= 8;
    AccBits -= 8;
  }
}

TCodeWriter& TCodeWriter::CodeAt(int code, int width) {
  Put(code, width);
  return *this;
}

// Mirrors the decoder's table growth; for code size 2 a clear sets width 3, Next 6 and GrowAt 8,
// then the second and third codes raise Next to 7 and 8, and from the fourth code on the width is
// 4.
TCodeWriter& TCodeWriter::Code(int code) {
  const int clear = 1 << CodeSize;
  Put(code, Width);
  if (code == clear) {
    Width = CodeSize + 1;
    Next = clear + 2;
    GrowAt = 2 * clear;
    AfterClear = true;
    return *this;
  }
  // The first code after a clear has no earlier string to extend, so it adds no table entry.
  if (AfterClear) {
    AfterClear = false;
    return *this;
  }
  // Once Next reaches 4096 the table is full and the width stays at 12 until a clear.
  if (Next < 4096) {
    ++Next;
    if (Next >= GrowAt && GrowAt < 4096) {
      GrowAt *= 2;
      ++Width;
    }
  }
  return *this;
}

Bytes TCodeWriter::Flushed() const {
  Bytes out = Data;
  if (AccBits > 0) out.push_back(uint8_t(Acc));
  return out;
}

Bytes TCodeWriter::Frame(int blockSize, bool terminator) const {
  return coding_test::Frame(CodeSize, Flushed(), blockSize, terminator);
}

// Empty data yields only the code-size byte and, if asked, the zero terminator.
Bytes Frame(int codeSize, const Bytes& data, int blockSize, bool terminator) {
  Bytes out{uint8_t(codeSize)};
  for (size_t i = 0; i < data.size(); i += size_t(blockSize)) {
    size_t n = std::min(data.size() - i, size_t(blockSize));
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  if (terminator) out.push_back(0);
  return out;
}

// Error strings that the tests compare against are "empty", "no terminator", "short block", "no
// end code", "bytes after the end code" and "spare bits set"; a code past the table reports its
// value.
TRefResult RefDecode(const Bytes& frame) {
  TRefResult r;
  if (frame.empty()) {
    r.Error = "empty";
    return r;
  }
  r.CodeSize = frame[0];
  Bytes data;
  size_t pos = 1;
  for (;;) {
    if (pos >= frame.size()) {
      r.Error = "no terminator";
      return r;
    }
    int n = frame[pos++];
    if (n == 0) break;
    if (pos + size_t(n) > frame.size()) {
      r.Error = "short block";
      return r;
    }
    r.BlockSizes.push_back(n);
    data.insert(data.end(), frame.begin() + long(pos), frame.begin() + long(pos) + n);
    pos += size_t(n);
  }
  r.Consumed = pos;

  const int clear = 1 << r.CodeSize, end = clear + 1;
  // Entry: the string of `prefix` followed by `last`; roots have no prefix.
  struct TEntry {
    int Prefix;
    uint8_t Last, First;
    int Length;
  };
  std::vector<TEntry> table;
  // The clear and end slots keep Length 0, so they never count as known strings.
  auto reset = [&] {
    table.assign(size_t(clear + 2), TEntry{-1, 0, 0, 0});
    for (int i = 0; i < clear; ++i) table[size_t(i)] = TEntry{-1, uint8_t(i), uint8_t(i), 1};
  };
  // Follows the prefix chain from the last byte back to the root, filling the new values from the
  // end.
  auto append = [&](int code) {
    size_t at = r.Values.size();
    r.Values.resize(at + size_t(table[size_t(code)].Length));
    for (size_t i = r.Values.size(); code >= 0; code = table[size_t(code)].Prefix)
      r.Values[--i] = table[size_t(code)].Last;
  };
  reset();
  int width = r.CodeSize + 1;
  size_t bit = 0;
  int prev = -1;
  for (;;) {
    if (bit + size_t(width) > data.size() * 8) {
      r.Error = "no end code";
      return r;
    }
    // Three bytes cover a 12-bit code at any bit offset, since 7 + 12 = 19 bits.
    uint32_t window = 0;
    for (size_t i = 0; i < 3 && bit / 8 + i < data.size(); ++i)
      window |= uint32_t(data[bit / 8 + i]) << (8 * i);
    int code = int(window >> (bit % 8) & ((1u << width) - 1));
    bit += size_t(width);
    r.Codes.push_back(code);
    r.Widths.push_back(width);
    if (code == clear) {
      r.TableSizeAtClear.push_back(int(table.size()));
      reset();
      width = r.CodeSize + 1;
      prev = -1;
      continue;
    }
    if (code == end) break;
    uint8_t first;
    // A code equal to the next free entry is the string of prev followed by its own first byte.
    bool known = code < int(table.size()) && table[size_t(code)].Length > 0;
    if (known)
      first = table[size_t(code)].First;
    else if (code == int(table.size()) && prev >= 0)
      first = table[size_t(prev)].First;
    else {
      r.Error = "code " + std::to_string(code) + " beyond table";
      return r;
    }
    // Width grows once the table holds 1 << width entries, e.g. to 4 when the eighth entry
    // appears.
    if (prev >= 0 && table.size() < 4096) {
      const TEntry& p = table[size_t(prev)];
      table.push_back(TEntry{prev, first, p.First, p.Length + 1});
      if (int(table.size()) == (1 << width) && width < 12) ++width;
    }
    append(code);
    prev = code;
  }
  // The spare bits of the last byte must be zero and no byte may follow.
  if ((bit + 7) / 8 != data.size())
    r.Error = "bytes after the end code";
  else if (bit % 8 && data.back() >> (bit % 8))
    r.Error = "spare bits set";
  return r;
}

Bytes Encode(const Bytes& pixels, int width, int height, bool interlaced, int depth,
             int compression, int colorLimit, bool lateClears) {
  plat::TMemoryStream out;
  if (colorLimit < 0) colorLimit = 1 << depth;
  WriteGIFFramePixels(out, pixels.data(), width, height, interlaced, depth, colorLimit, compression,
                      nullptr, lateClears);
  return out.Bytes();
}

TDecoded Decode(const Bytes& frame, int width, int height, bool interlaced, uint8_t fill) {
  TDecoded d;
  // The 0xEE fill shows pixels that the decoder never wrote.
  d.Pixels.assign(size_t(width) * size_t(height), 0xEE);
  plat::TBufferStream in(frame.data(), int64_t(frame.size()));
  ReadGIFFramePixels(in, d.Pixels.data(), width, height, interlaced, fill,
                     [&](int severity, const std::string& message) {
                       EXPECT_EQ(severity, 1);
                       d.Warnings.push_back(message);
                     });
  d.Position = in.Position();
  return d;
}

Bytes Pattern(const std::string& kind, int width, int height, int colors, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes p(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int v = 0;
      if (kind == "noise")
        v = int(rng() % uint32_t(colors));
      else if (kind == "runs")
        v = (x / 7 + y / 3) % colors;
      else if (kind == "stripes")
        v = (x + y) % colors;
      p[size_t(y) * size_t(width) + size_t(x)] = uint8_t(v);
    }
  return p;
}

std::vector<int> InterlaceOrder(int height) {
  std::vector<int> rows;
  // The four GIF passes; height 5 yields rows 0, 4, 2, 1, 3.
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int r = start[pass]; r < height; r += step[pass]) rows.push_back(r);
  return rows;
}

}  // namespace coding_test
