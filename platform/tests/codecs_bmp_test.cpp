// BMP reading and writing: header kinds, depths, RLE, bit fields, row order,
// round trips and refused files.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Palette.h"
#include "platform/system/Exceptions.h"
#include "testsupport/CodecsTestUtil.h"

using namespace plat;
using namespace codecs_test;

namespace {

// Short names for the colours used in every picture below; W and K are the platform's white and
// black constants.
constexpr TColor R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), W = clWhite, K = clBlack;

// Pads a row with zero bytes up to the next multiple of four, as BMP rows require: 3 bytes become
// 4, 9 become 12, and 4 stays 4 because (4 + 3) & ~3 is 4.
Bytes Pad4(Bytes row) {
  row.resize((row.size() + 3) & ~size_t(3), 0);
  return row;
}
// Joins byte blocks in the order given, so the caller lists rows in file order, which for
// bottom-up files means the bottom row first.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// One padded row of 16-bit pixels, each written with Put16; three pixels take 6 bytes and are
// padded to 8.
Bytes Words(std::initializer_list<uint16_t> ws) {
  Bytes b;
  for (uint16_t w : ws) Put16(b, w);
  return Pad4(b);
}
// 32-bit pixels already fill whole four-byte groups, so the values are concatenated without
// padding and one call can hold several rows.
Bytes Dwords(std::initializer_list<uint32_t> ds) {
  Bytes b;
  for (uint32_t d : ds) Put32(b, d);
  return b;
}
// 24-bit row of colour values.
Bytes Row24(std::initializer_list<TColor> cs) {
  // Stores each pixel as blue, green, red bytes, the 24-bit BMP order; three pixels give 9 bytes,
  // padded to 12.
  Bytes b;
  for (TColor c : cs) {
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
  }
  return Pad4(b);
}

// Parses a whole file from memory into a fresh bitmap; an EInvalidGraphic from ReadBmp reaches the
// caller.
std::unique_ptr<TBitmap> Load(const Bytes& file) {
  TMemoryStream s = StreamOf(file);
  auto b = std::make_unique<TBitmap>();
  ReadBmp(s, *b);
  return b;
}

// Reads a raw palette index rather than a colour. At 4 bits an even x sits in the high nibble (x =
// 2 reads row[1] >> 4); any other format is read as 1 bit, most significant bit first, so x = 3
// reads bit 4 of row[0].
int Index(const TBitmap& b, int x, int y) {
  const uint8_t* row = b.ScanLine(y);
  if (b.PixelFormat() == pf8bit) return row[x];
  if (b.PixelFormat() == pf4bit) return (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}
// Indices in row order starting from ScanLine(0), matching the top-row-first lists of the
// run-length cases.
std::vector<int> Indices(const TBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(Index(b, x, y));
  return out;
}

// Every direct-colour case below shows this 3 x 2 picture (top row first);
// the last colour depends on the channel widths of the format.
std::vector<TColor> Picture(TColor last) { return {R, G, B, W, K, last}; }
// A colour with full 8-bit channels, used as the last pixel wherever the format keeps 8 bits per
// channel.
const TColor O = RGB(200, 100, 50);

// One read case: the file to build, the pixel format the reader must pick, the colours expected
// top row first, and how many palette entries the loaded bitmap must have (0 for direct colour).
struct VariantCase {
  const char* Name;
  BmpSpec Spec;
  TPixelFormat Format;
  std::vector<TColor> Expected;
  int PaletteCount;
};

// Every case describes 3 x 2 pixels; s = {} resets the spec between cases, so each field not set
// keeps the BmpSpec default.
std::vector<VariantCase> VariantCases() {
  std::vector<VariantCase> v;
  BmpSpec s;

  s = {};
  s.HeaderSize = 12; s.Width = 3; s.Height = 2; s.Bits = 1; s.Table = {K, W};
  s.Pixels = Cat({Pad4({0x60}), Pad4({0xA0})});  // bottom 0,1,1; top 1,0,1
  // With table {K, W} the stored bottom row 0, 1, 1 shows K, W, W and the top row 1, 0, 1 shows W,
  // K, W, which gives the expected list top row first.
  v.push_back({"core header, 1 bit", s, pf1bit, {W, K, W, K, W, W}, 2});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 4; s.ColorsUsed = 3; s.Table = {R, G, B};
  s.Pixels = Cat({Pad4({0x22, 0x70}), Pad4({0x01, 0x20})});  // index 7 lies beyond the table
  // The stored bottom row holds indices 2, 2, 7 and the top row 0, 1, 2; index 7 comes out black,
  // and the palette keeps only the 3 entries ColorsUsed names.
  v.push_back({"short table, 4 bits", s, pf4bit, {R, G, B, B, B, K}, 3});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 8; s.ColorsUsed = 256; s.Important = 3;
  s.Table.assign(256, 0);
  s.Table[0] = R; s.Table[1] = G; s.Table[2] = B;
  s.Pixels = Cat({Pad4({2, 1, 255}), Pad4({0, 1, 2})});
  // All 256 used entries stay in the palette even though only 3 are important; index 255 reads the
  // zero entry, which is black.
  v.push_back({"256 colours used, 3 important", s, pf8bit, {R, G, B, B, G, K}, 256});

  s = {};
  s.HeaderSize = 64; s.Width = 3; s.Height = 2; s.Bits = 8; s.ColorsUsed = 3; s.Table = {R, G, B};
  s.Pixels = Cat({Pad4({1, 1, 1}), Pad4({0, 1, 2})});
  // A 64-byte header must still be followed by a colour table; the bottom row is index 1 three
  // times, so it reads G, G, G.
  v.push_back({"OS/2 2.x header, 8 bits", s, pf8bit, {R, G, B, G, G, G}, 3});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 16;
  s.Pixels = Cat({Words({0x7FFF, 0, 0x6586}), Words({0x7C00, 0x03E0, 0x001F})});
  // Without bit fields 16 bits mean 5-5-5. The last pixel 0x6586 splits into 25, 12 and 6, and
  // each 5-bit value widens by repeating its top bits: (25 << 3) | (25 >> 2) = 206, then 99 and
  // 49.
  v.push_back({"16 bits RGB as 5-5-5", s, pf15bit, Picture(RGB(206, 99, 49)), 0});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 16; s.Compression = 3; s.Masks = {0xF800, 0x07E0, 0x001F};
  s.Pixels = Cat({Words({0xFFFF, 0, 0xCB26}), Words({0xF800, 0x07E0, 0x001F})});
  // With 5-6-5 masks, 0xCB26 gives red 25 (206), a 6-bit green of 25 widened as (25 << 2) | (25 >>
  // 4) = 101, and blue 6 (49); the format must come back as pf16bit.
  v.push_back({"16 bits bit fields 5-6-5", s, pf16bit, Picture(RGB(206, 101, 49)), 0});

  s = {};
  s.HeaderSize = 108; s.Width = 3; s.Height = 2; s.Bits = 16; s.Compression = 3;
  s.Masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
  s.Pixels = Cat({Words({0xFFFF, 0x8000, 0x6586}), Words({0x7C00, 0x03E0, 0x001F})});
  // The alpha mask 0x8000 does not enter the colour: 0x8000 alone still reads black, 0xFFFF reads
  // white, and the format stays pf15bit.
  v.push_back({"V4 header, 16 bits bit fields 5-5-5", s, pf15bit, Picture(RGB(206, 99, 49)), 0});

  s = {};
  s.HeaderSize = 52; s.Width = 3; s.Height = 2; s.Bits = 16; s.Compression = 3;
  s.Masks = {0x0F00, 0x00F0, 0x000F};
  s.Pixels = Cat({Words({0x0FFF, 0, 0x0C63}), Words({0x0F00, 0x00F0, 0x000F})});
  // Masks that are neither 5-5-5 nor 5-6-5 load as pfCustom; 4-bit channels widen by multiplying
  // by 17, so 0x0C63 becomes 204, 102, 51.
  v.push_back({"16 bits bit fields 4-4-4", s, pfCustom, Picture(RGB(204, 102, 51)), 0});

  s = {};
  // Gap puts 6 extra bytes before the pixels and OffBits points past them, so the reader must seek
  // to the offset instead of reading straight after the header.
  s.Width = 3; s.Height = 2; s.Bits = 24; s.Gap = 6; s.OffBits = 54 + 6;
  s.Pixels = Cat({Row24({W, K, O}), Row24({R, G, B})});
  v.push_back({"24 bits, pixels where the offset says", s, pf24bit, Picture(O), 0});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 24; s.OffBits = 0;
  s.Pixels = Cat({Row24({W, K, O}), Row24({R, G, B})});
  // An offset of 0 points inside the header; the reader must still find the pixels right after the
  // header.
  v.push_back({"24 bits, bogus offset", s, pf24bit, Picture(O), 0});

  s = {};
  s.HeaderSize = 124; s.Width = 3; s.Height = -2; s.Bits = 24;
  s.Pixels = Cat({Row24({R, G, B}), Row24({W, K, O})});
  // A negative height stores rows top first, so here the R, G, B row comes first and the picture
  // is still 2 rows high.
  v.push_back({"V5 header, 24 bits top-down", s, pf24bit, Picture(O), 0});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 32;
  s.Pixels = Dwords({0x80FFFFFF, 0x80000000, 0x80C86432, 0x80FF0000, 0x8000FF00, 0x800000FF});
  // Rows are bottom first; every top byte is 0x80 and must not disturb the colours, and 0x80C86432
  // carries O's 200, 100, 50.
  v.push_back({"32 bits RGB", s, pf32bit, Picture(O), 0});

  s = {};
  s.Width = 3; s.Height = 2; s.Bits = 32; s.Compression = 6; s.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  s.Pixels = Dwords({0xFFFFFFFF, 0xFF000000, 0xFFC86432, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  // Compression 6 with an alpha mask in the usual byte order still loads as plain pf32bit.
  v.push_back({"32 bits alpha bit fields", s, pf32bit, Picture(O), 0});

  s = {};
  s.HeaderSize = 56; s.Width = 3; s.Height = 2; s.Bits = 32; s.Compression = 3;
  s.Masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
  s.Pixels = Dwords({0xFFFFFF00, 0x00000000, 0xC8643200, 0xFF000000, 0x00FF0000, 0x0000FF00});
  // With red in the top byte this layout loads as pfCustom; each word is shifted by 8, so
  // 0xC8643200 still gives O.
  v.push_back({"32 bits bit fields R-G-B-A", s, pfCustom, Picture(O), 0});
  return v;
}

}  // namespace

// An ASSERT failure returns from the whole test, skipping later cases; SCOPED_TRACE puts the case
// name into every failure message.
TEST(CodecsBmpRead, HeaderKindsDepthsAndRowOrders) {
  for (const VariantCase& c : VariantCases()) {
    SCOPED_TRACE(c.Name);
    auto p = Load(MakeBmp(c.Spec));
    const TBitmap& b = *p;
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), c.Format);
    EXPECT_EQ(Colors(b), c.Expected);
    EXPECT_EQ(PaletteEntryCount(b.Palette()), c.PaletteCount);
  }
}

// A 1-bit file whose table is exactly black then white must load as Monochrome.
TEST(CodecsBmpRead, OneBitBlackWhiteTableIsMonochrome) {
  BmpSpec s;
  s.Width = 1; s.Height = 1; s.Bits = 1; s.Table = {K, W}; s.Pixels = Pad4({0x80});
  EXPECT_TRUE(Load(MakeBmp(s))->Monochrome());
}

TEST(CodecsBmpRead, RunLengthEncoded) {
  struct Case {
    const char* Name;
    uint16_t Bits;
    int Width, Height;
    Bytes Data;
    std::vector<int> Expected;  // indices, top row first
  };
  // In the first case 3, 1 is a run of three 1s, 0, 0 ends the line, 0, 3 starts an absolute run
  // 2, 3, 4 followed by a pad byte, and 2, 5 is a run of two 5s before 0, 1 ends the bitmap; rows
  // fill from the bottom and pixels never written stay 0.
  const Case cases[] = {
      {"RLE8 runs, absolute run, end of line, end of bitmap", 8, 4, 3,
       {3, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 0, 2, 5, 0, 1},
       {5, 5, 0, 0, 2, 3, 4, 0, 1, 1, 1, 0}},
      {"RLE8 delta, then early end of bitmap", 8, 4, 3,
       {0, 2, 1, 1, 2, 7, 0, 1},
       {0, 0, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0}},
      {"RLE8 run past the row end is clipped, not wrapped", 8, 4, 3,
       {6, 9, 0, 0, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9}},
      {"RLE8 delta below the last row ends the picture", 8, 2, 2,
       {2, 1, 0, 2, 0, 9, 2, 3},
       {0, 0, 1, 1}},
      {"RLE4 odd absolute run with padding, runs of two nibbles", 4, 8, 2,
       {0, 5, 0x12, 0x34, 0x50, 0, 3, 0x67, 0, 0, 2, 0xAB, 0, 1},
       {10, 11, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BmpSpec s;
    // Compression 1 is RLE8 and 2 is RLE4, each allowed only at its own depth.
    s.Width = c.Width; s.Height = c.Height; s.Bits = c.Bits; s.Compression = c.Bits == 8 ? 1 : 2;
    s.ColorsUsed = 16;
    // A 16-entry table covers every index the cases use; the check compares indices, not colours.
    for (int i = 0; i < 16; ++i) s.Table.push_back(RGB(uint8_t(i * 16), 0, 0));
    s.Pixels = c.Data;
    auto b = Load(MakeBmp(s));
    EXPECT_EQ(b->PixelFormat(), c.Bits == 8 ? pf8bit : pf4bit);
    EXPECT_EQ(Indices(*b), c.Expected);
  }
}

// The widened read is the stored picture converted to 32 bits, down to the
// top byte, and leaves the stream where the stored read does.
TEST(CodecsBmpRead, WidenedReadIsTheStoredPictureWidened) {
  // Each sample file from EveryBmpKind is read twice from separate streams, once as stored and
  // once widened.
  for (const BmpKind& kind : EveryBmpKind()) {
    SCOPED_TRACE(kind.Name);
    TMemoryStream a = StreamOf(kind.File), b = StreamOf(kind.File);
    TBitmap stored, widened;
    // ReadBmp returns the format it found, which must match the bitmap it filled.
    const TPixelFormat format = ReadBmp(a, stored);
    EXPECT_EQ(format, stored.PixelFormat());
    EXPECT_EQ(ReadBmp(b, widened, TBmpPixels::Widened), format);
    // Both reads must consume exactly the same number of bytes.
    EXPECT_EQ(b.Position(), a.Position());
    // Converting the stored bitmap gives the reference the widened read must match, palette and
    // all 32-bit words included.
    stored.SetPixelFormat(pf32bit);
    EXPECT_EQ(widened.PixelFormat(), pf32bit);
    EXPECT_TRUE(BitmapsEqual(widened, stored));  // and the palette
    EXPECT_EQ(Words32(widened), Words32(stored));
  }
}

// A 0 x 0 file with no pixel bytes is accepted, and the format from its header is still applied.
TEST(CodecsBmpRead, EmptyPictureWithoutPixelData) {
  BmpSpec s;
  s.Width = 0; s.Height = 0; s.Bits = 24;
  auto b = Load(MakeBmp(s));
  EXPECT_TRUE(b->Empty());
  EXPECT_EQ(b->PixelFormat(), pf24bit);
}

TEST(CodecsBmpRead, RefusedFilesLeaveTheBitmapUnchanged) {
  BmpSpec good;
  good.Width = 3; good.Height = 2; good.Bits = 24;
  good.Pixels = Cat({Row24({W, K, O}), Row24({R, G, B})});
  const Bytes valid = MakeBmp(good);
  // Copies the valid spec, applies one change and builds its file, so each such case differs from
  // the valid file in one respect.
  auto variant = [&](auto change) {
    BmpSpec s = good;
    change(s);
    return MakeBmp(s);
  };
  // Keeps only the first n bytes, for files that end too soon.
  auto cut = [](Bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  Bytes garbage(64);
  // 64 fixed bytes, so the case is the same on every run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  Bytes badHeaderSize = valid;
  // Byte 14 begins the info header's size field, after the 14-byte file header; 20 is none of the
  // header sizes used in this file.
  badHeaderSize[14] = 20;
  Bytes otherSignature = valid;
  // Keeps 'B' and changes only the second byte of the signature.
  otherSignature[1] = 'A';

  // Each entry pairs a name with complete file bytes. "masks cut" keeps the 54 header bytes plus
  // one 4-byte mask; "lowest height" is INT_MIN, whose negation overflows an int.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"signature only", {'B', 'M'}},
      {"garbage", garbage},
      {"other signature", otherSignature},
      {"header cut", cut(valid, 30)},
      {"pixels cut", cut(valid, valid.size() - 1)},
      {"unknown header size", badHeaderSize},
      {"2 bits per pixel", variant([](BmpSpec& s) { s.Bits = 2; })},
      {"JPEG compression", variant([](BmpSpec& s) { s.Compression = 4; })},
      {"RLE8 at 24 bits", variant([](BmpSpec& s) { s.Compression = 1; })},
      {"bit fields at 24 bits", variant([](BmpSpec& s) { s.Compression = 3; s.Masks = {1, 2, 4}; })},
      {"masks cut", cut(variant([](BmpSpec& s) { s.Bits = 16; s.Compression = 3; s.Masks = {0xF800}; s.Pixels = {}; }), 58)},
      {"absurd size", variant([](BmpSpec& s) { s.Width = 40000; s.Height = 40000; })},
      {"large size without the data", variant([](BmpSpec& s) { s.Width = 10000; s.Height = 10000; })},
      {"negative width", variant([](BmpSpec& s) { s.Width = -3; })},
      {"lowest height", variant([](BmpSpec& s) { s.Height = INT_MIN; })},
      {"zero width with pixel data", variant([](BmpSpec& s) { s.Width = 0; })},
      {"colour table cut", cut(variant([](BmpSpec& s) { s.Bits = 8; s.Table = {R, G}; s.OffBits = 0; s.Pixels = {}; }), 54 + 8)},
      {"RLE8 cut inside an absolute run",
       variant([](BmpSpec& s) { s.Bits = 8; s.Compression = 1; s.Pixels = {0, 5, 1, 2}; })},
      {"RLE8 ends before the end of bitmap",
       variant([](BmpSpec& s) { s.Bits = 8; s.Compression = 1; s.Pixels = {3, 1, 0, 0}; })},
  };
  for (const auto& [name, bytes] : cases) {
    // Both read modes must refuse every one of these files.
    for (TBmpPixels pixels : {TBmpPixels::AsStored, TBmpPixels::Widened}) {
      SCOPED_TRACE(std::string(name) + (pixels == TBmpPixels::Widened ? ", widened" : ""));
      // A 2 x 2 24-bit target with one red pixel; after a refused read its size, format, that red
      // pixel and the white at (0, 0) must all be unchanged.
      TBitmap dest(2, 2, pf24bit);
      dest.SetPixelColor(1, 1, R);
      TMemoryStream s = StreamOf(bytes);
      try {
        ReadBmp(s, dest, pixels);
        // Reached only when ReadBmp returns normally instead of throwing.
        ADD_FAILURE() << "no exception";
      } catch (const EInvalidGraphic& e) {
        // rfind starting at position 0 can only match there, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Bitmap image is not valid: ", 0), 0u) << e.what();
      }
      EXPECT_EQ(dest.Width(), 2);
      EXPECT_EQ(dest.Height(), 2);
      EXPECT_EQ(dest.PixelFormat(), pf24bit);
      EXPECT_EQ(dest.PixelColor(1, 1), R);
      EXPECT_EQ(dest.PixelColor(0, 0), W);
    }
  }
}

namespace {

// Builds palette entries from red, green and blue with flags 0, the same form
// back.Palette()->Entries is compared with.
std::vector<TPaletteEntry> Entries(std::initializer_list<TColor> cs) {
  std::vector<TPaletteEntry> e;
  for (TColor c : cs) e.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
  return e;
}

}  // namespace

TEST(CodecsBmpWrite, RoundTripAtEveryDepth) {
  struct Case {
    // Format is the one written and Loaded the one read back; pfDevice and pfCustom are both
    // written as 32 bits and load as pf32bit.
    TPixelFormat Format, Loaded;
    uint16_t Bits;
    uint32_t Compression;
    std::vector<TPaletteEntry> Palette;
  };
  const TColor O2 = RGB(96, 160, 32);
  const Case cases[] = {
      {pf1bit, pf1bit, 1, 0, Entries({K, W})},
      {pf4bit, pf4bit, 4, 0, Entries({K, R, G, B, W, O2})},
      {pf8bit, pf8bit, 8, 0, Entries({K, R, G, B, W, O2, O, RGB(1, 2, 3)})},
      {pf15bit, pf15bit, 16, 0, {}},
      {pf16bit, pf16bit, 16, 3, {}},
      {pf24bit, pf24bit, 24, 0, {}},
      {pf32bit, pf32bit, 32, 0, {}},
      {pfDevice, pf32bit, 32, 0, {}},
      {pfCustom, pf32bit, 32, 0, {}},
  };
  const TColor colours[] = {K, R, G, B, W, O2, O};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Format));
    TBitmap src(5, 3, c.Format);  // odd width: row padding
    if (!c.Palette.empty()) src.SetPalette(CreatePalette(c.Palette));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        // i = x + 2y: the pixel at (4, 2) gets i = 8, so colours[1] for direct colour or entry 8
        // modulo the palette size.
        size_t i = x + 2 * y;
        const auto& pal = c.Palette;
        src.SetPixelColor(x, y, pal.empty() ? colours[i % 7]
                                            : RGB(pal[i % pal.size()].peRed, pal[i % pal.size()].peGreen,
                                                  pal[i % pal.size()].peBlue));
      }
    if (StorageBits(c.Format) == 32) src.Row32(0)[0] |= 0xAB000000u;  // never written out

    TMemoryStream out;
    src.SaveToStream(out);
    const Bytes& f = out.Bytes();
    // Each table entry takes 4 bytes, and only pf16bit adds three 4-byte masks after the header.
    const size_t table = c.Palette.size() * 4, masks = c.Format == pf16bit ? 12 : 0;
    const size_t stride = size_t(BytesPerRow(5, c.Bits));
    // 54 is the 14-byte file header plus the 40-byte info header, followed by masks, table and
    // three padded rows.
    ASSERT_EQ(f.size(), 54 + masks + table + stride * 3);
    // Offset 2 holds the file size, 10 the pixel offset, 14 the header size, 22 the height, 28 the
    // bit count, 30 the compression and 46 the number of colours used.
    EXPECT_EQ(Get32(f, 2), f.size());
    EXPECT_EQ(Get32(f, 10), 54 + masks + table);
    EXPECT_EQ(Get32(f, 14), 40u);
    EXPECT_EQ(int32_t(Get32(f, 22)), 3);  // bottom-up
    EXPECT_EQ(Get16(f, 28), c.Bits);
    EXPECT_EQ(Get32(f, 30), c.Compression);
    EXPECT_EQ(Get32(f, 46), c.Palette.size());
    if (c.Format == pf16bit) {
      EXPECT_EQ(Get32(f, 54), 0xF800u);
      EXPECT_EQ(Get32(f, 58), 0x07E0u);
      EXPECT_EQ(Get32(f, 62), 0x001Fu);
    }
    if (c.Bits == 32) {
      EXPECT_EQ(f[f.size() - stride + 3], 0);  // top row, first pixel: last in the file
    }

    TBitmap back;
    out.SetPosition(0);
    back.LoadFromStream(out);
    EXPECT_EQ(back.PixelFormat(), c.Loaded);
    // Every depth must bring back each pixel's colour exactly, whether from the seven test colours
    // or from the palette.
    EXPECT_EQ(Colors(back), Colors(src));
    if (!c.Palette.empty()) {
      ASSERT_NE(back.Palette(), nullptr);
      // The palette comes back with the same entries in the same order.
      EXPECT_EQ(back.Palette()->Entries, c.Palette);
    }
  }
}

// An 8-bit bitmap without a palette is written with 256 entries, those of the default 8-bit
// palette, and reads back with the same colours.
TEST(CodecsBmpWrite, IndexedWithoutPaletteWritesTheDefaultPalette) {
  TBitmap src(2, 1, pf8bit);
  src.SetPixelColor(1, 0, R);
  TMemoryStream out;
  WriteBmp(out, src);
  EXPECT_EQ(Get32(out.Bytes(), 46), 256u);
  auto back = Load(out.Bytes());
  EXPECT_EQ(back->Palette()->Entries, DefaultPaletteForBits(8)->Entries);
  EXPECT_EQ(Colors(*back), Colors(src));
}

// Writing a bitmap as another format is the file of a blitted copy, byte for
// byte, over rows that span several of the writer's blocks.
TEST(CodecsBmpWrite, ConvertingWriteIsTheFileOfABlittedCopy) {
  // Large pictures span several blocks; small ones take the slow conversions.
  auto photo = [](int w, int h) {
    // 32-bit pixels mixed from x and y, each with top byte 0xAB, so both write paths start from
    // the same non-zero fourth byte.
    auto b = std::make_unique<TBitmap>(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b->Row32(y)[x] = uint32_t(x * 2654435761u ^ y * 40503u) | 0xAB000000u;
    return b;
  };
  auto indexed = [](int w, int h) {
    auto b = std::make_unique<TBitmap>(w, h, pf8bit);
    // The duplicate R makes the colour-to-index choice ambiguous, so both paths must make the same
    // choice.
    b->SetPalette(CreatePalette(Entries({K, R, G, B, W, R, RGB(1, 2, 3)})));  // R twice
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b->ScanLine(y)[x] = uint8_t((x + y) % 7);
    return b;
  };
  const auto bigPhoto = photo(1023, 700), smallPhoto = photo(61, 37);
  const auto bigIndexed = indexed(1023, 1100), smallIndexed = indexed(61, 37);
  // A three-entry grey palette used as the target palette in several cases.
  const HPALETTE grey = CreatePalette(Entries({K, RGB(128, 128, 128), W}));
  struct Case {
    const TBitmap* Source;
    TPixelFormat Format;
    HPALETTE Palette;
  };
  // Each case names the source, the target format and the target palette; HPALETTE() gives none.
  const Case cases[] = {
      {bigPhoto.get(), pf24bit, grey},           {bigPhoto.get(), pf32bit, HPALETTE()},
      {smallPhoto.get(), pf16bit, HPALETTE()},   {smallPhoto.get(), pf1bit, CreatePalette(Entries({K, W}))},
      {smallPhoto.get(), pf4bit, grey},          {smallPhoto.get(), pf8bit, grey},
      {smallPhoto.get(), pf8bit, HPALETTE()},    {bigIndexed.get(), pf24bit, HPALETTE()},
      {bigIndexed.get(), pf8bit, bigIndexed->Palette()}, {smallIndexed.get(), pf8bit, grey},
  };
  for (const Case& c : cases) {
    const int w = c.Source->Width(), h = c.Source->Height();
    SCOPED_TRACE(std::to_string(w) + " wide, " + std::to_string(StorageBits(c.Source->PixelFormat())) + " to " +
                 std::to_string(StorageBits(c.Format)));
    // Reference: a bitmap in the target format and palette, filled by SRCCOPY from the source and
    // then written as it is.
    TBitmap copy(w, h, c.Format);
    copy.SetPalette(c.Palette);
    BitBlt(copy, Rect(0, 0, w, h), *c.Source, Rect(0, 0, w, h), SRCCOPY);
    TMemoryStream expected, written;
    WriteBmp(expected, copy);
    // Same source written directly, with WriteBmp doing the conversion itself.
    WriteBmp(written, *c.Source, c.Format, c.Palette);
    // Whole files are compared, so a single differing byte fails the case.
    EXPECT_TRUE(expected.Bytes() == written.Bytes());
  }
}

namespace {

// 32-bit files with and without alpha: where each keeps it, the top bytes
// (255 - alpha) it loads, and the file written back in that layout.
TEST(CodecsBmp, ThirtyTwoBitAlphaLoadsAndSavesBack) {
  // Four pixels as alpha-red-green-blue words, with alphas 0xFF, 0x80, 0x00 and 0x01.
  const std::vector<uint32_t> argb = {0xFF102030, 0x80405060, 0x00708090, 0x01A0B0C0};
  const auto pixels = [&](uint32_t constant) {
    Bytes b;
    // Constant 1 keeps each word's own alpha; otherwise the top byte is replaced, so 0 turns
    // 0xFF102030 into 0x00102030.
    for (uint32_t v : argb) Put32(b, constant == 1 ? v : (v & 0xFFFFFF) | constant);
    return b;
  };
  struct Case {
    const char* Name;
    uint32_t HeaderSize, Compression;
    std::vector<uint32_t> Masks;
    uint32_t Constant;  // 1: the alpha above; else every fourth byte
    TBmpAlpha Alpha;
  };
  // A 40-byte 32-bit file counts as having alpha only when its fourth bytes differ; all 0 or all
  // 255 give None, as does a V5 header whose alpha mask is 0.
  const Case cases[] = {
      {"v5, alpha mask", 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 1, TBmpAlpha::Mask},
      {"v3 header, alpha bit fields", 40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 1, TBmpAlpha::Mask},
      {"v3, fourth bytes differ", 40, 0, {}, 1, TBmpAlpha::FourthByte},
      {"v3, fourth bytes all 0", 40, 0, {}, 0, TBmpAlpha::None},
      {"v3, fourth bytes all 255", 40, 0, {}, 0xFF000000, TBmpAlpha::None},
      {"v5, no alpha mask", 124, 3, {0xFF0000, 0xFF00, 0xFF, 0}, 1, TBmpAlpha::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BmpSpec s;
    s.HeaderSize = c.HeaderSize;
    s.Width = 2;
    // Negative height stores the rows top first, so the words lie in argb order.
    s.Height = -2;
    s.Bits = 32;
    s.Compression = c.Compression;
    s.Masks = c.Masks;
    s.Pixels = pixels(c.Constant);
    TMemoryStream in = StreamOf(MakeBmp(s));
    TBitmap b;
    // Starts at FourthByte so the None cases show that ReadBmp really writes the result.
    TBmpAlpha alpha = TBmpAlpha::FourthByte;
    ReadBmp(in, b, TBmpPixels::Widened, &alpha);
    EXPECT_EQ(alpha, c.Alpha);
    for (size_t i = 0; i < argb.size(); ++i) {
      const uint32_t word = Words32(b)[i];
      EXPECT_EQ(word & 0xFFFFFF, argb[i] & 0xFFFFFF) << i;
      // The loaded top byte is 255 minus alpha: 0x80 loads as 0x7F, 0xFF as 0 and 0 as 255; with
      // None it is left unchecked.
      if (alpha != TBmpAlpha::None) EXPECT_EQ(word >> 24, 255 - (argb[i] >> 24)) << i;
    }
    // Written back, the same alpha comes again from the layout read.
    TMemoryStream out;
    // Written in the layout the read reported, with no palette.
    WriteBmp(out, b, pf32bit, HPALETTE(), alpha);
    out.SetPosition(0);
    TBitmap back;
    // Starts at None so the Mask and FourthByte cases show that the second read sets it.
    TBmpAlpha again = TBmpAlpha::None;
    ReadBmp(out, back, TBmpPixels::Widened, &again);
    EXPECT_EQ(again, alpha);
    // The mask layout is written with the 124-byte V5 header, every other with the 40-byte header.
    EXPECT_EQ(Get32(out.Bytes(), 14), alpha == TBmpAlpha::Mask ? 124u : 40u);
    // Pixel words are compared only when alpha was kept, since otherwise the top bytes carry
    // nothing checked.
    if (alpha != TBmpAlpha::None) EXPECT_EQ(Words32(back), Words32(b));
  }
}

}  // namespace
