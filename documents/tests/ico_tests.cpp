// Icon documents: sub-icon rules, the ICO bytes, round trips and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "documents/FrameGroups.h"
#include "documents/tests/IcoFixtures.h"

using namespace fixtures;

TEST(IcoFrame, MarkersAndFixedTransparency) {
  TIconGroup g;
  TIconFrame& f = AddSubIcon(g, {"kk"}, 8);
  // Icon transparency cannot be switched off or recoloured: after both setters the frame is still
  // transparent and its colour is still the marker.
  f.SetTransparent(false);
  f.SetTransparentColor(plat::clRed);
  EXPECT_TRUE(f.GetTransparent());
  EXPECT_EQ(f.GetTransparentColor(), clMarkTransparent);
  EXPECT_EQ(f.GetInvColor(), clMarkInverting);
  // The markers are in no built-in palette and are kept all the same.
  f.SetForeColor(clMarkInverting);
  f.SetBackColor(clMarkTransparent);
  EXPECT_EQ(f.GetForeColor(), clMarkInverting);
  EXPECT_EQ(f.GetBackColor(), clMarkTransparent);
  // One above the inverting marker is an ordinary colour, so it is replaced by the frame's nearest
  // colour, and the next check shows that this is not the value given.
  f.SetForeColor(clMarkInverting + 1);
  EXPECT_EQ(f.GetForeColor(), f.NearestColor(clMarkInverting + 1));
  EXPECT_NE(f.GetForeColor(), clMarkInverting + 1);
  // A sub-icon keeps its own size and depth; the group only remembers its values.
  g.SetWidth(48);
  g.SetBitsPerPixel(24);
  EXPECT_EQ(f.Width, 2);
  EXPECT_EQ(f.GetBitsPerPixel(), 8);
  EXPECT_EQ(f.GetColorModes(), ColorModesText({1, 4, 8, 16, 24, 32}));
  EXPECT_EQ(g.GetColorModes(), ColorModesText({1, 4, 8, 16, 24}));
}

TEST(IcoWriter, ByteLayoutOfA4BitSubIcon) {
  TIconGroup g;
  Rows rows(16, std::string(16, 'k'));
  rows[15][0] = 't';  // bottom-left: the first pixel in the file
  rows[15][1] = 'r';
  rows[0][15] = 'i';  // top-right: the last pixel of the last row
  AddSubIcon(g, rows, 4);
  const std::vector<uint8_t> b = WriteIconFile(g);
  // 318 bytes = 6 of file header + 16 of directory + 40 of bitmap header + 16 palette entries of 4
  // (64) + 16 colour rows of 8 bytes (128) + 16 mask rows of 2 bytes padded to 4 (64). The entry
  // data is 318 - 22 = 296 bytes.
  ASSERT_EQ(b.size(), 318u);
  // Reserved 0, type 1 for an icon, one image.
  EXPECT_EQ(Le16(b, 0), 0);
  EXPECT_EQ(Le16(b, 2), 1);
  EXPECT_EQ(Le16(b, 4), 1);
  // Directory entry.
  EXPECT_EQ(b[6], 16);
  EXPECT_EQ(b[7], 16);
  EXPECT_EQ(b[8], 16);
  EXPECT_EQ(b[9], 0);
  EXPECT_EQ(Le16(b, 10), 1);
  EXPECT_EQ(Le16(b, 12), 4);
  EXPECT_EQ(Le32(b, 14), 296u);
  EXPECT_EQ(Le32(b, 18), 22u);
  // Bitmap header: the height counts colour and mask rows.
  const uint32_t header[] = {40, 16, 32};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Le32(b, 22 + 4 * size_t(i)), header[i]);
  EXPECT_EQ(Le16(b, 34), 1);
  EXPECT_EQ(Le16(b, 36), 4);
  // Compression, image size, both resolutions, colours used and colours important, six zero fields
  // from 38 to 62.
  for (size_t at = 38; at < 62; ++at) EXPECT_EQ(b[at], 0) << at;
  // Palette blue, green, red, 0: entry 4 is maroon, entry 12 red.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 62 + 16, b.begin() + 66 + 16), (std::vector<uint8_t>{0, 0, 128, 0}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 62 + 48, b.begin() + 66 + 48), (std::vector<uint8_t>{0, 0, 255, 0}));
  // Colour rows from 126, bottom row first: transparent is black (0), red is 12.
  EXPECT_EQ(b[126], 0x0C);
  EXPECT_EQ(b[126 + 15 * 8 + 7], 0x0F);  // inverting: white, index 15
  // Mask rows from 254: 1 for the markers only.
  EXPECT_EQ(b[254], 0x80);
  EXPECT_EQ(b[254 + 15 * 4], 0x00);
  EXPECT_EQ(b[254 + 15 * 4 + 1], 0x01);
  EXPECT_EQ(b[254 + 4], 0x00);
}

TEST(IcoWriter, EntrySizesAndOffsets) {
  TIconGroup g;
  AddSubIcon(g, Rows(32, std::string(32, 'r')), 24);
  AddSubIcon(g, Rows(256, std::string(256, 'b')), 1);
  const std::vector<uint8_t> b = WriteIconFile(g);
  // 24 bits: no palette, 96-byte colour rows and 4-byte mask rows.
  EXPECT_EQ(Le32(b, 6 + 8), 40u + 32 * 96 + 32 * 4);
  EXPECT_EQ(Le32(b, 6 + 12), 38u);
  EXPECT_EQ(b[6 + 2], 0);
  // 256 pixels give 0 in the directory; the second entry follows the first.
  EXPECT_EQ(b[22], 0);
  EXPECT_EQ(b[23], 0);
  EXPECT_EQ(b[24], 2);
  EXPECT_EQ(Le32(b, 22 + 12), 38u + Le32(b, 6 + 8));
  EXPECT_EQ(Le32(b, 22 + 8), 40u + 8 + 256 * 32 + 256 * 32);
  // The file ends exactly where the second entry's data ends.
  EXPECT_EQ(b.size(), Le32(b, 34) + Le32(b, 30));
}

TEST(IcoRoundTrip, EveryDepthKeepsPixelsAndMarkers) {
  const Rows rows = {"tkrgb", ".iykt", "ibgr."};
  TempDir dir;
  TIconGroup g;
  for (uint8_t bits : {1, 4, 8, 16, 24}) {
    // At one bit only black and white are in the palette.
    Rows r = rows;
    if (bits == 1)
      for (auto& row : r)
        for (char& c : row)
          if (std::string("rgby").find(c) != std::string::npos) c = 'k';
    AddSubIcon(g, r, bits);
  }
  // Pixel (0,0) is floated, turned into the inverting marker and moved to column 2. The file is
  // expected to show it merged there, while the pixel it came from stays black in the saved image.
  TIconFrame& floating = AddSubIcon(g, {"kkk", "kkk"}, 24);
  Select(floating, {"#..", "..."});
  floating.FloatSelection(false, plat::clWhite);
  floating.Floating->SetPixelColor(0, 0, clMarkInverting);
  floating.FloatX = 2;

  const std::string path = dir.File("a.ico");
  g.SaveToFile(path);
  EXPECT_EQ(g.FileName, path);
  EXPECT_FALSE(g.IsModified());
  ASSERT_TRUE(floating.Floating);  // the document keeps floating

  TIconGroup back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.FileName, path);
  EXPECT_FALSE(back.IsModified());
  ASSERT_EQ(back.Count(), g.Count());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TWorkFrame& a = *g.GetFrame(i);
    TWorkFrame& b = *back.GetFrame(i);
    EXPECT_STREQ(b.ClassName(), "TIconFrame");
    EXPECT_EQ(b.Group, &back);
    EXPECT_EQ(b.GetBitsPerPixel(), a.GetBitsPerPixel());
    EXPECT_EQ(IconRows(*b.Image), IconRows(*a.Image));
    // A loaded frame is expected to start with black foreground and white background whatever the
    // saved frame used.
    EXPECT_EQ(b.GetForeColor(), plat::clBlack);
    EXPECT_EQ(b.GetBackColor(), plat::clWhite);
    // Paletted depths must come back with exactly 1 << bits entries, byte-identical to the saved
    // palette.
    if (a.GetBitsPerPixel() <= 8) {
      EXPECT_EQ(b.GetPalette()->Count, 1 << a.GetBitsPerPixel());
      EXPECT_EQ(std::memcmp(b.GetPalette()->Entries, a.GetPalette()->Entries, 4u * b.GetPalette()->Count), 0);
    } else {
      EXPECT_EQ(b.GetPalette()->Count, 264);
    }
  }
  EXPECT_EQ(IconRows(*back.GetFrame(5)->Image), (Rows{"kki", "kkk"}));
}

TEST(IcoRoundTrip, SixteenBitsAreFiveFiveFive) {
  TIconGroup g;
  TIconFrame& f = AddSubIcon(g, {"rt"}, 16);
  // Each channel keeps its top 5 bits: 0x84 >> 3 = 0x10, 0x42 >> 3 = 0x08, 0x21 >> 3 = 0x04, with
  // red in bits 10 to 14. Reading repeats the high bits below, as in 0x10 << 3 | 0x10 >> 2 = 0x84,
  // so the colour returns exactly.
  f.Image->SetPixelColor(0, 0, plat::RGB(0x84, 0x42, 0x21));  // exact in 5-5-5
  const std::vector<uint8_t> b = WriteIconFile(g);
  // At 16 bits there is no palette, so the first stored pixel sits right after the 40-byte header
  // at 62.
  EXPECT_EQ(Le16(b, 62), (0x10 << 10) | (0x08 << 5) | 0x04);
  TIconGroup back;
  ReadIconFile(back, b.data(), b.size());
  EXPECT_EQ(back.GetFrame(0)->Image->PixelColor(0, 0), plat::RGB(0x84, 0x42, 0x21));
  EXPECT_EQ(back.GetFrame(0)->Image->PixelColor(1, 0), clMarkTransparent);
}

TEST(IcoReader, MaskAndColourCombine) {
  const plat::TColor c = plat::RGB(1, 2, 3);
  TIconGroup g;
  // Mask 0 keeps the colour. Mask 1 over black gives the transparent marker, over white the
  // inverting marker, and over any other colour c the transparent marker XOR c.
  const std::vector<uint8_t> b = Ico24(5, {{plat::clRed, plat::clBlack, plat::clWhite, c, plat::clWhite}}, {"01110"});
  ReadIconFile(g, b.data(), b.size());
  ASSERT_EQ(g.Count(), 1);
  const plat::TBitmap& image = *g.GetFrame(0)->Image;
  EXPECT_EQ(image.PixelColor(0, 0), plat::clRed);
  EXPECT_EQ(image.PixelColor(1, 0), clMarkTransparent);
  EXPECT_EQ(image.PixelColor(2, 0), clMarkInverting);
  EXPECT_EQ(image.PixelColor(3, 0), clMarkTransparent ^ c);
  EXPECT_EQ(image.PixelColor(4, 0), plat::clWhite);
  EXPECT_EQ(g.GetFrame(0)->GetBitsPerPixel(), 24);
}

TEST(IcoReader, ThirtyTwoBitAlphaWithOrWithoutMask) {
  // Pixels: opaque red, see-through blue, masked black, masked white.
  std::vector<uint8_t> b = Ico24(4, {{plat::clRed, plat::clBlue, plat::clBlack, plat::clWhite}}, {"0011"});
  // The directory and header of the 24-bit file are reused with the bit count set to 32. The
  // pixels are written as blue, green, red and alpha: red opaque, and the others with alpha 0.
  std::vector<uint8_t> with(b.begin(), b.begin() + 62);
  Set16(with, 36, 32);
  const uint8_t pixels[] = {0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
  with.insert(with.end(), pixels, pixels + 16);
  std::vector<uint8_t> without = with;
  // 0x30 sets the mask bits of pixels 2 and 3 (0x20 and 0x10). The file without this row has no
  // mask at all.
  with.insert(with.end(), {0x30, 0, 0, 0});
  for (bool masked : {true, false}) {
    const std::vector<uint8_t>& file = masked ? with : without;
    TIconGroup g;
    ReadIconFile(g, file.data(), file.size());
    const plat::TBitmap& image = *g.GetFrame(0)->Image;
    EXPECT_EQ(image.PixelColor(0, 0), plat::clRed);
    EXPECT_EQ(image.PixelColor(1, 0), clMarkTransparent);
    EXPECT_EQ(image.PixelColor(2, 0), clMarkTransparent);
    // With alpha 0, white becomes the inverting marker only when the mask bit is present. Black is
    // transparent either way.
    EXPECT_EQ(image.PixelColor(3, 0), masked ? clMarkInverting : clMarkTransparent);
  }
}

// Partial alpha is kept with the pixel; a drawn pixel (top byte 0) is opaque.
TEST(IcoFile, ThirtyTwoBitsKeepPartialAlphaByteForByte) {
  TIconGroup g;
  TWorkFrame& f = *g.AddFrame();
  InitImage(f, 5, 1, nullptr, 32);
  // The read-back values show the file's alpha as 255 minus the top byte: 0x7F gives 128, 0xFE
  // gives 1, and 0 gives 255. The transparent marker in the row's red-blue order gives 0.
  const uint32_t pixels[5] = {0x00FF0000, 0x7F00FF00, 0xFE0000FF, plat::SwapRB(clMarkTransparent), 0x00123456};
  std::copy(pixels, pixels + 5, f.Image->Row32(0));
  const std::vector<uint8_t> file = WriteIconFile(g);
  // At 32 bits there is no palette, and the single row starts right after the 22-byte file header
  // and the 40-byte bitmap header.
  const uint8_t* row = file.data() + 22 + 40;
  const uint8_t alpha[5] = {255, 128, 1, 0, 255};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(row[4 * x + 3], alpha[x]) << x;
  TIconGroup back;
  ReadIconFile(back, file.data(), file.size());
  for (int x = 0; x < 5; ++x) EXPECT_EQ(back.GetFrame(0)->Image->Row32(0)[x], pixels[x]) << x;
  // Rewriting what was read reproduces the file byte for byte, partial alpha included.
  EXPECT_EQ(WriteIconFile(back), file);
}

// An entry that keeps its size, depth and palette keeps its bytes but those
// of the pixels an edit changed: masks over colours that are not black, the
// file's own directory fields, an alpha channel it does not use.
TEST(IcoWriter, EntriesKeepTheirBytesWhileTheyFit) {
  const plat::TColor c = plat::RGB(1, 2, 3), d = plat::RGB(0x65, 0x43, 0x21);
  const std::vector<uint8_t> file24 = Ico24(4, {{plat::clRed, c, plat::clWhite, plat::clBlack},
                                                {plat::clLime, plat::clBlue, d, plat::clGray}},
                                            {"0111", "0010"});
  // The same at 32 bits, every alpha byte 0: the mask gives the transparency.
  std::vector<uint8_t> file32(file24.begin(), file24.begin() + 62);
  Set16(file32, 36, 32);
  for (size_t row = 0; row < 2; ++row)
    for (size_t x = 0; x < 4; ++x) {
      const uint8_t* p = &file24[62 + row * 12 + 3 * x];
      file32.insert(file32.end(), {p[0], p[1], p[2], 0});
    }
  file32.insert(file32.end(), file24.end() - 8, file24.end());
  Set32(file32, 14, uint32_t(file32.size() - 22));

  const auto pixel = [](TIconGroup& g) { g.GetFrame(0)->Image->SetPixelColor(0, 0, plat::clBlue); };
  struct TCase {
    const char* Name;
    const std::vector<uint8_t>& File;
    std::function<void(TIconGroup&)> Edit;
    int ChangedBytes;  // -1: the entry moves behind a new one
  };
  // Red to blue at pixel (0,0) changes only the blue and red bytes, leaving green equal, hence 2
  // changed bytes at either depth. The 32-bit alpha byte stays 0.
  const TCase cases[] = {
      {"unedited", file24, [](TIconGroup&) {}, 0},
      {"a pixel changed", file24, pixel, 2},
      {"32 bits without alpha, a pixel changed", file32, pixel, 2},
      {"a sub-icon added", file24, [](TIconGroup& g) { AddSubIcon(g, {"rg"}, 4); }, -1},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TIconGroup g;
    ReadIconFile(g, k.File.data(), k.File.size());
    k.Edit(g);
    const std::vector<uint8_t> out = WriteIconFile(g);
    if (k.ChangedBytes >= 0) {
      ASSERT_EQ(out.size(), k.File.size());
      int changed = 0;
      for (size_t i = 0; i < out.size(); ++i) changed += out[i] != k.File[i];
      EXPECT_EQ(changed, k.ChangedBytes);
    } else {
      // Its directory fields but size and offset, and its data, as they were.
      ASSERT_GE(out.size(), 38 + k.File.size() - 22);
      EXPECT_TRUE(std::equal(k.File.begin() + 6, k.File.begin() + 14, out.begin() + 6));
      EXPECT_EQ(Le32(out, 18), 38u);
      EXPECT_TRUE(std::equal(k.File.begin() + 22, k.File.end(), out.begin() + 38));
    }
    TIconGroup back;
    ReadIconFile(back, out.data(), out.size());
    ASSERT_EQ(back.Count(), g.Count());
    EXPECT_EQ(IconRows(*back.GetFrame(0)->Image), IconRows(*g.GetFrame(0)->Image));
    // Pixel (1,0) is c under a set mask bit, and that combined marker must survive every save.
    EXPECT_EQ(back.GetFrame(0)->Image->PixelColor(1, 0), clMarkTransparent ^ c);
  }

  // Another palette, or another depth, is an entry written anew.
  TIconGroup made;
  AddSubIcon(made, {"rgby"}, 8);
  const std::vector<uint8_t> eight = WriteIconFile(made);
  for (bool depth : {false, true}) {
    SCOPED_TRACE(depth ? "depth" : "palette");
    TIconGroup g;
    ReadIconFile(g, eight.data(), eight.size());
    TWorkFrame& f = *g.GetFrame(0);
    if (depth) f.SetBitsPerPixel(24);
    else f.GetPalette()->Entries[200] = {1, 2, 3, 0};
    const std::vector<uint8_t> out = WriteIconFile(g);
    // At 8 bits, palette entry 200 lies 800 bytes past the header end at 62.
    ASSERT_GT(out.size(), depth ? 62u : 62u + 4 * 201);
    EXPECT_EQ(Le16(out, 22 + 14), depth ? 24 : 8);
    if (!depth) {
      EXPECT_EQ(Le32(out, 62 + 4 * 200), 0x010203u);
    }
  }
}

namespace {

// One 8-bit entry of 5 x 2 as other writers lay it out: a bitmap header of
// headerSize bytes, a table of the given colours (also written as biClrUsed),
// index rows (top row first) and mask rows padded to maskStride bytes.
std::vector<uint8_t> Ico8(uint32_t headerSize, const std::vector<plat::TColor>& table,
                          const std::vector<std::vector<uint8_t>>& indices, const Rows& mask, size_t maskStride) {
  // The height field is 2 * h because the bitmap height counts colour and mask rows. Header bytes
  // past the fields set here stay zero. The colours-used field sits at 54, 32 bytes into the
  // header.
  const int w = 5, h = 2;
  std::vector<uint8_t> b(22 + headerSize);
  Set16(b, 2, 1);
  Set16(b, 4, 1);
  b[6] = w;
  b[7] = h;
  Set32(b, 18, 22);
  Set32(b, 22, headerSize);
  Set32(b, 26, w);
  Set32(b, 30, 2 * h);
  Set16(b, 34, 1);
  Set16(b, 36, 8);
  Set32(b, 54, uint32_t(table.size()));
  for (plat::TColor c : table) b.insert(b.end(), {plat::GetBValue(c), plat::GetGValue(c), plat::GetRValue(c), 0});
  for (int y = h - 1; y >= 0; --y) {
    b.insert(b.end(), indices[size_t(y)].begin(), indices[size_t(y)].end());
    b.insert(b.end(), 3, 0);  // to 8 bytes
  }
  // A stride of 4 is the 4-byte-aligned mask row. A stride of 1 is a bare byte. A stride of 0
  // writes no mask. Pixel x sets bit 0x80 >> x.
  for (int y = h - 1; y >= 0 && maskStride > 0; --y) {
    std::vector<uint8_t> row(maskStride);
    for (int x = 0; x < w; ++x)
      if (mask[size_t(y)][size_t(x)] == '1') row[0] |= uint8_t(0x80 >> x);
    b.insert(b.end(), row.begin(), row.end());
  }
  // Set last, so the size covers the palette, the index rows and the mask.
  Set32(b, 14, uint32_t(b.size() - 22));
  return b;
}

}  // namespace

TEST(IcoReader, LayoutsOfOtherWriters) {
  const std::vector<plat::TColor> three = {plat::clRed, plat::clLime, plat::clBlue};
  const std::vector<std::vector<uint8_t>> indices = {{0, 1, 2, 3, 3}, {3, 2, 1, 1, 0}};
  const Rows mask = {"00001", "10000"};
  // Index 3 lies beyond the three colours written: black.
  const Rows expected = {"rgbkt", "tbggr"};
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
  } cases[] = {
      {"full mask rows", Ico8(40, three, indices, mask, 4)},
      {"mask rows padded to bytes", Ico8(40, three, indices, mask, 1)},
      {"version 4 header", Ico8(108, three, indices, mask, 4)},
      {"version 5 header, byte mask", Ico8(124, three, indices, mask, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIconGroup g;
    ReadIconFile(g, c.File.data(), c.File.size());
    ASSERT_EQ(g.Count(), 1);
    const TWorkFrame& f = *g.GetFrame(0);
    EXPECT_EQ(f.GetBitsPerPixel(), 8);
    // Even with three colours written, the palette is read as the full 256 entries.
    EXPECT_EQ(f.GetPalette()->Count, 256);
    EXPECT_EQ(IconRows(*f.Image), expected);
  }
  // A byte mask is only taken when exactly it is left: one byte more or less is damage.
  for (int change : {-1, 1}) {
    // Two rows of 1 mask byte each, cut by a byte or given one extra.
    std::vector<uint8_t> b = Ico8(40, three, indices, mask, 1);
    b.resize(size_t(int(b.size()) + change));
    TIconGroup g;
    EXPECT_THROW(ReadIconFile(g, b.data(), b.size()), plat::EInvalidGraphic) << change;
    EXPECT_EQ(g.Count(), 0);
  }
  // The next entry's data is no mask of this one.
  std::vector<uint8_t> two = Ico8(40, three, indices, mask, 0);
  const std::vector<uint8_t> second = Ico8(40, three, indices, mask, 4);
  Set16(two, 4, 2);
  two.insert(two.begin() + 22, second.begin() + 6, second.begin() + 22);
  Set32(two, 18 + 16, uint32_t(two.size()));
  Set32(two, 18, 38);
  two.insert(two.end(), second.begin() + 22, second.end());
  TIconGroup g;
  // Those following bytes must not be taken as the first entry's mask, so the read fails.
  EXPECT_THROW(ReadIconFile(g, two.data(), two.size()), plat::EInvalidGraphic);
}

TEST(IcoWriter, AGroupWithoutSubIconsIsNotSaved) {
  TempDir dir;
  const std::string path = dir.File("old.ico");
  WriteAll(path, {1, 2, 3});
  TIconGroup g;
  AddSubIcon(g, {"r"}, 24);
  g.FileName = path;
  // Deleting the only sub-icon leaves an empty group that still has a file name.
  g.DeleteFrame(0);
  try {
    g.SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const plat::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "An icon without sub-icons cannot be saved.");
  }
  // The refused save must leave the old file's bytes untouched.
  EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(IcoReader, BadFilesRaiseAndLeaveTheGroupAlone) {
  // Rows are listed top first. The black pixel under the mask bit is transparent, as the last
  // check of this test shows.
  const std::vector<uint8_t> good = Ico24(2, {{plat::clRed, plat::clBlue}, {plat::clRed, plat::clBlack}}, {"00", "01"});
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* name;
    Edit edit;
    const char* text;
  };
  const Case cases[] = {
      {"too short", [](auto& b) { b.resize(5); }, "too short"},
      {"no images", [](auto& b) { Set16(b, 4, 0); }, "no images"},
      {"more entries than the file holds", [](auto& b) { Set16(b, 4, 9); }, "more than the file holds"},
      {"offset outside", [](auto& b) { Set32(b, 18, 5000); }, "outside the file"},
      {"header cut", [](auto& b) { b.resize(40); }, "outside the file"},
      {"PNG entry", [](auto& b) { const uint8_t png[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10}; std::memcpy(&b[22], png, 8); }, "PNG"},
      {"2 bits", [](auto& b) { Set16(b, 36, 2); }, "2 bits per pixel"},
      {"33 bits", [](auto& b) { Set16(b, 36, 33); }, "33 bits per pixel"},
      {"compressed", [](auto& b) { Set32(b, 38, 1); }, "compressed"},
      {"zero width", [](auto& b) { Set32(b, 26, 0); }, "dimensions"},
      {"negative width", [](auto& b) { Set32(b, 26, 0xFFFFFFFE); }, "dimensions"},
      {"zero height", [](auto& b) { Set32(b, 30, 1); }, "dimensions"},
      {"huge height", [](auto& b) { Set32(b, 30, 0xFFFFFFF0); }, "too large"},
      {"huge width", [](auto& b) { Set32(b, 26, 0x7FFFFFFF); }, "too large"},
      {"truncated rows", [](auto& b) { b.resize(62 + 10); }, "truncated"},
      {"truncated mask", [](auto& b) { b.resize(b.size() - 1); }, "truncated"},
      {"entries sharing data", [](auto& b) {
         // A second directory entry is copied in and both offsets point at the same 38, so the two
         // entries claim the same bytes.
         Set16(b, 4, 2);
         b.insert(b.begin() + 22, b.begin() + 6, b.begin() + 22);
         Set32(b, 18, 38);
         Set32(b, 34, 38);
       }, "overlap"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.edit(bytes);
    const std::string path = dir.File("bad.ico");
    WriteAll(path, bytes);
    TIconGroup g;
    // A group with a frame, a name and a set modified flag shows that a failed load changes none
    // of them.
    AddSubIcon(g, {"r"}, 24);
    g.FileName = "old.ico";
    try {
      g.LoadFromFile(path);
      ADD_FAILURE() << "no exception";
    } catch (const plat::EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
    EXPECT_EQ(g.Count(), 1);
    EXPECT_EQ(g.FileName, "old.ico");
    EXPECT_TRUE(g.IsModified());
  }
  TIconGroup g;
  ReadIconFile(g, good.data(), good.size());
  EXPECT_EQ(IconRows(*g.GetFrame(0)->Image), (Rows{"rb", "rt"}));
  // A missing file raises an open error rather than an invalid-graphic error.
  EXPECT_THROW(g.LoadFromFile(dir.File("missing.ico")), plat::EFOpenError);
}

TEST(IcoWriter, FailedSaveKeepsNameAndModified) {
  TempDir dir;
  TIconGroup g;
  AddSubIcon(g, {"r"}, 24);
  g.FileName = "old.ico";
  // The folder does not exist, so opening fails with a stream error before the name or the
  // modified flag can change.
  EXPECT_THROW(g.SaveToFile(dir.File("no/such/folder.ico")), plat::EStreamError);
  EXPECT_EQ(g.FileName, "old.ico");
  EXPECT_TRUE(g.IsModified());
}
