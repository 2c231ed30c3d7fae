/*
 * Tests the GIF stream reader and writer with small hand-built byte sequences that are loaded into
 * a test picture and saved back to bytes. The builders below put together the header, logical
 * screen, colour table, image descriptor and pixel data, so each case changes only the bytes it is
 * about. Fatal faults must throw GIFException with an exact message, while recoverable ones must
 * appear in the picture's Warnings, in order. Further cases cover frame bounds, pixel access, the
 * pixel-memory bound, how deleted items leave their lists, text sub-blocks and palette caching.
 */
#include <gtest/gtest.h>

#include "gif/tests/stream_helpers.h"

namespace {

// A 2 x 2 frame coded with code size 2: clear, 0, 1, 2, 3, end.
const TBytes kPixelData2x2 = Bytes({0x02, 0x03, 0x44, 0x34, 0x05, 0x00});

// The seven logical-screen bytes, with width and height stored low byte first: w = 300 gives 0x2C,
// 0x01. Packed 0x81 sets the global-table flag 0x80 and size field 1, which means 2^(1+1) = 4
// colours.
TBytes Screen(int w, int h, int packed, int background = 0, int aspect = 0) {
  return Bytes({w & 0xFF, w >> 8, h & 0xFF, h >> 8, packed, background, aspect});
}

// Ten bytes: the separator 0x2C, then left, top, width and height, each low byte first, then the
// packed byte.
TBytes Descriptor(int l, int t, int w, int h, int packed) {
  return Bytes({0x2C, l & 0xFF, l >> 8, t & 0xFF, t >> 8, w & 0xFF, w >> 8, h & 0xFF, h >> 8, packed});
}

// Four RGB triples, 12 bytes, matching the 4 colours that packed 0x81 declares.
const TBytes kGlobal4 = Bytes({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});

// Signature, a 2 x 2 screen with a 4-colour table and one frame of 2 x 2.
TBytes SmallGif(const std::string& signature = "GIF89a") {
  return Concat({Text(signature), Screen(2, 2, 0x81), kGlobal4, Descriptor(0, 0, 2, 2, 0), kPixelData2x2,
                 Bytes({0x3B})});
}

// The three bytes after "GIF", such as "89a".
std::string Version(const TBytes& file) { return std::string(file.begin() + 3, file.begin() + 6); }

}  // namespace

TEST(StreamHeader, SignatureInAnyCaseAtStartOrFourBytesOn) {
  // Upper case, lower case, an unknown version and four leading bytes before the signature must
  // all load. kPixelData2x2 decodes to 0, 1, 2, 3 in row order, so pixel (1, 1) is the fourth and
  // reads 3.
  for (const TBytes& file : {SmallGif(), SmallGif("gif87a"), SmallGif("GiFxyz"), Concat({Text("RIFF"), SmallGif()})}) {
    TTestPicture pic;
    LoadPicture(pic, file);
    ASSERT_EQ(pic.Frames.ItemCount(), 1);
    EXPECT_EQ(pic.Frames.FrameAt(0)->PixelAt(1, 1), 3);
    EXPECT_EQ(pic.ScreenHeader.ColorMap.Count(), 4);
    EXPECT_TRUE(pic.Warnings.empty());
  }
  // The explicit length keeps the embedded zero in the second entry. The last entry declares a
  // 4-colour table but supplies only 3 of its 12 bytes.
  struct Bad {
    TBytes data;
    const char* message;
  } bad[] = {{Concat({Text("GIX89a"), Screen(2, 2, 0), Bytes({0x3B})}), "Invalid GIF signature"},
             {Concat({Text(std::string("G\0F89a", 6)), Screen(2, 2, 0)}), "Invalid GIF signature"},
             {Text("GIF8"), "Premature end of data"},
             {Concat({Text("GIF89a"), Screen(2, 2, 0x81), Bytes({1, 2, 3})}), "Premature end of data"}};
  for (const Bad& b : bad) {
    TTestPicture pic;
    try {
      LoadPicture(pic, b.data);
      // Reached only when loading did not throw.
      ADD_FAILURE() << b.message;
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(StreamHeader, WrittenDescriptorAndVersionRule) {
  TTestPicture pic;
  pic.ScreenHeader.SetScreenWidth(300);
  pic.ScreenHeader.SetScreenHeight(2);
  // Byte 5 of the screen descriptor is the background index, which appears as 1 in the expected
  // screen bytes below.
  pic.ScreenHeader.ScreenDescriptor[5] = 1;
  SetColors(pic.ScreenHeader.ColorMap, {plat::clRed, plat::clLime, plat::clBlue});
  try {
    // A picture without frames is refused on save.
    SavePicture(pic);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }

  TGIFSubImage* f = AddFrame(pic, 0, 0, 2, 2, Bytes({0, 1, 2}));
  TBytes out = SavePicture(pic);
  // Nothing in this picture needs 89a features, so the older version is written.
  EXPECT_EQ(Version(out), "87a");
  // 3 colours are written as 4: size field 1, resolution 1.
  EXPECT_EQ(TBytes(out.begin() + 6, out.begin() + 13), Screen(300, 2, 0x91, 1));

  // The sort flag 0x08 needs 89a and turns packed 0x91 into 0x99.
  pic.ScreenHeader.ColorMap.SetSorted(true);
  EXPECT_EQ(Version(SavePicture(pic)), "89a");
  EXPECT_EQ(SavePicture(pic)[10], 0x99);
  pic.ScreenHeader.ColorMap.SetSorted(false);
  // A non-zero aspect byte needs 89a as well.
  pic.ScreenHeader.ScreenDescriptor[6] = 49;
  EXPECT_EQ(Version(SavePicture(pic)), "89a");
  pic.ScreenHeader.ScreenDescriptor[6] = 0;
  // So does any extension on a frame.
  f->ExtensionList.Append(new TGIFCommentExtension(f));
  EXPECT_EQ(Version(SavePicture(pic)), "89a");
}

TEST(StreamHeader, PackedBytesWithGlobalAndLocalTables) {
  TTestPicture pic;
  for (int i = 0; i < 16; ++i) pic.ScreenHeader.ColorMap.AddColor(plat::TColor(i));
  TGIFSubImage* f = AddFrame(pic, 0, 0, 2, 1, Bytes({0, 255}));
  for (int i = 0; i < 256; ++i) f->LocalColorMap.AddColor(plat::TColor(i));
  f->SetInterlacedFlag(true);
  TBytes out = SavePicture(pic);
  // 0x80 is the global flag, 0x70 is resolution 7 (the 256-colour local table needs 8 bits), and 3
  // is the size field for 16 colours.
  EXPECT_EQ(out[10], 0x80 | 0x70 | 3);
  // 6 signature bytes + 7 screen bytes = 13, followed by 48 bytes of global table.
  size_t desc = 13 + 16 * 3;
  ASSERT_EQ(out[desc], 0x2C);
  // 0x80 is the local flag, 0x40 the interlace bit and 7 the size field for 256 entries.
  EXPECT_EQ(out[desc + 9], 0x80 | 0x40 | 7);

  // Without a local table the interlace bit stays, the table bits go.
  f->LocalColorMap.Reset();
  f->PixelAt(1, 0) = 0;
  // The stored packed byte is overwritten with all ones to test which bits the writer rebuilds.
  f->Descriptor[9] = 0xFF;
  out = SavePicture(pic);
  // 0x58 is the interlace bit 0x40 plus the two reserved bits 0x18 kept from the 0xFF. The table
  // flag, the sort bit 0x20 and the size field are cleared.
  EXPECT_EQ(out[desc + 9], 0x58);

  // No table anywhere: resolution 7 and the size field from the deepest table (none).
  pic.ScreenHeader.ColorMap.Reset();
  out = SavePicture(pic);
  // The global flag 0x80 is now clear.
  EXPECT_EQ(out[10], 0x77);
}

TEST(StreamFrames, BlocksZerosTrailerAndEmptyFrames) {
  // A comment extension (0x21 0xFE) with one 3-byte sub-block and its zero terminator.
  const TBytes comment = Concat({Bytes({0x21, 0xFE, 3}), Text("abc"), Bytes({0})});
  // No global table, zero bytes between blocks, a comment after the image and no trailer.
  TBytes file = Concat({Text("GIF89a"), Screen(2, 2, 0), Bytes({0, 0}), Descriptor(0, 0, 2, 2, 0), kPixelData2x2,
                        Bytes({0, 0, 0}), comment});
  TTestPicture pic;
  LoadPicture(pic, file);
  // A missing trailer is only a warning.
  EXPECT_EQ(pic.Warnings, std::vector<std::string>{"Data ends before the trailer"});
  // The second item is an empty frame that carries the comment found after the image.
  ASSERT_EQ(pic.Frames.ItemCount(), 2);
  TGIFSubImage* image = pic.Frames.FrameAt(0);
  // No table anywhere: the frame shows the greys of its code size.
  EXPECT_EQ(&image->ActiveColorMap(), &image->GreyRamp);
  // Code size 2 gives 2^2 = 4 greys.
  EXPECT_EQ(image->ActiveColorMap().Count(), 4);
  TGIFSubImage* tail = pic.Frames.FrameAt(1);
  EXPECT_TRUE(tail->IsEmpty());
  ASSERT_EQ(tail->ExtensionList.ItemCount(), 1);

  // The trailing extensions are written back before the trailer, without zeros.
  pic.ScreenHeader.ColorMap.AddColor(plat::clBlack);
  for (int i = 0; i < 3; ++i) pic.ScreenHeader.ColorMap.AddColor(plat::clWhite);
  TBytes out = SavePicture(pic);
  // The last comment.size() + 1 bytes of the saved file.
  TBytes end(out.end() - int(comment.size()) - 1, out.end());
  EXPECT_EQ(end, Concat({comment, Bytes({0x3B})}));
}

TEST(StreamFrames, StrayBytesBetweenFramesAreSteppedOverUpToTheNextBlock) {
  const TBytes frame = Concat({Descriptor(0, 0, 2, 2, 0), kPixelData2x2});
  struct TCase {
    const char* Name;
    TBytes After;  // what follows the first frame
    int Frames;
    std::vector<std::string> Warnings;
  };
  const TCase cases[] = {
      {"a stray byte, the trailer", Bytes({0x2A, 0x3B}), 1, {"Stray bytes between blocks"}},
      {"a stray byte, a frame", Concat({Bytes({0x99}), frame, Bytes({0x3B})}), 2, {"Stray bytes between blocks"}},
      {"stray bytes to the end", Bytes({0x2A, 0x99}), 1, {"Unknown GIF block type"}},
      {"a stray byte, a block that cannot be read", Bytes({0x99, 0x21, 0x02, 0x01, 0x00, 0x3B}), 1,
       {"Stray bytes between blocks", "Unknown GIF block type", "Invalid Image trailer"}},
  };
  for (const TCase& c : cases) {
    TTestPicture pic;
    // Each case's bytes follow one complete frame, and the warnings must match exactly, in order.
    LoadPicture(pic, Concat({Text("GIF89a"), Screen(2, 2, 0x81), kGlobal4, frame, c.After}));
    EXPECT_EQ(pic.Frames.ItemCount(), c.Frames) << c.Name;
    EXPECT_EQ(pic.Warnings, c.Warnings) << c.Name;
  }
}

TEST(StreamFrames, AStrayByteBeforeADescriptorIsWrittenBackAsASeparator) {
  // A graphic control extension, then 'X' where the image separator belongs.
  const TBytes control = Bytes({0x21, 0xF9, 4, 0, 0, 0, 0, 0});
  TBytes descriptor = Descriptor(0, 0, 2, 2, 0);
  // The introducer byte of the descriptor is replaced, so the reader has to recognise the
  // descriptor without its 0x2C.
  descriptor[0] = 'X';
  TBytes file = Concat({Text("GIF89a"), Screen(2, 2, 0x91), kGlobal4, control, descriptor, kPixelData2x2,
                        Bytes({0x3B})});
  TTestPicture pic;
  LoadPicture(pic, file);
  ASSERT_EQ(pic.Frames.ItemCount(), 1);
  EXPECT_EQ(pic.Frames.FrameAt(0)->PixelAt(1, 1), 3);
  EXPECT_EQ(pic.Warnings, std::vector<std::string>{"Invalid extension introducer"});
  TBytes expected = file;
  // 6 header + 7 screen + 12 table + 8 control-extension bytes = 33, the position of the replaced
  // byte. The saved file differs from the input only there.
  expected[6 + 7 + 12 + 8] = 0x2C;
  EXPECT_EQ(SavePicture(pic), expected);
}

TEST(StreamFrames, ZeroSizedDescriptorTakesTheScreen) {
  TBytes file = Concat({Text("GIF89a"), Screen(2, 2, 0x81), kGlobal4, Descriptor(0, 0, 0, 2, 0), kPixelData2x2,
                        Bytes({0x3B})});
  TTestPicture pic;
  LoadPicture(pic, file);
  ASSERT_EQ(pic.Frames.ItemCount(), 1);
  // A zero width is replaced by the screen's 2 x 2, and a warning is recorded.
  EXPECT_EQ(pic.Frames.FrameAt(0)->BoundsRect(), plat::Rect(0, 0, 2, 2));
  EXPECT_EQ(pic.Warnings, std::vector<std::string>{"Image exceeds Logical Screen size"});
}

TEST(StreamFrames, InterlacedRoundTripKeepsBytes) {
  TTestPicture pic;
  SetColors(pic.ScreenHeader.ColorMap, {plat::clBlack, plat::clWhite, plat::clRed, plat::clBlue});
  TBytes rows;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 3; ++x) rows.push_back(uint8_t((x + y) % 4));
  TGIFSubImage* f = AddFrame(pic, 0, 0, 3, 9, rows);
  f->SetInterlacedFlag(true);
  TBytes first = SavePicture(pic);

  TTestPicture back;
  LoadPicture(back, first);
  ASSERT_EQ(back.Frames.ItemCount(), 1);
  TGIFSubImage* g = back.Frames.FrameAt(0);
  EXPECT_TRUE(g->IsInterlaced());
  // After loading, the buffer holds the rows in display order, not in the interlaced pass order of
  // the file.
  EXPECT_EQ(TBytes(g->PixelBuffer.get(), g->PixelBuffer.get() + g->PixelBufferSize), rows);
  // Saving the reloaded picture reproduces the first save byte for byte.
  EXPECT_EQ(SavePicture(back), first);
}

TEST(StreamFrames, BoundsPixelsAndScreenGrowth) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 20, 10, Bytes({7}));
  EXPECT_EQ(pic.Width(), 20);
  EXPECT_EQ(pic.Height(), 10);
  EXPECT_TRUE(pic.Warnings.empty());  // a 0 x 0 screen grows silently

  f->SetBoundValue(1, 0);  // same size: pixels kept
  EXPECT_EQ(f->PixelAt(19, 9), 7);
  f->SetBoundValue(3, 15);
  // 150 = 15 x 10 one-byte pixels. Pixel (14, 9) then reads 0, although the frame was filled with
  // 7 before the resize.
  EXPECT_EQ(f->PixelBufferSize, 150);
  EXPECT_EQ(f->PixelAt(14, 9), 0);

  TTestPicture screen;
  screen.ScreenHeader.SetScreenWidth(40);
  screen.ScreenHeader.SetScreenHeight(100);
  // 10 + 50 = 60 exceeds the screen width of 40, so the screen widens to 60 and two warnings are
  // recorded. The height of 20 fits within 100.
  AddFrame(screen, 10, 0, 50, 20, {});
  EXPECT_EQ(screen.Width(), 60);
  EXPECT_EQ(screen.Height(), 100);
  EXPECT_EQ(screen.Warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                       "Image exceeds Logical Screen size"}));
  // Any width below 60 would cut off the frame.
  EXPECT_THROW(screen.SetWidth(59), GIFException);
  screen.SetWidth(60);
  // 65000 + 1000 is larger than the 16-bit maximum of 65535.
  EXPECT_THROW(screen.Frames.FrameAt(0)->SetBounds(65000, 0, 1000, 1), GIFException);
}

TEST(StreamFrames, PixelAccessErrors) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 3, 2, {});
  struct Case {
    int x, y;
  } outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}};
  // Each coordinate lies one step outside the 3 x 2 frame.
  for (const Case& c : outside) EXPECT_THROW(f->PixelAt(c.x, c.y), GIFException);
  // Rows lie 3 bytes apart, the frame width, with no padding.
  EXPECT_EQ(f->PixelRow(1) - f->PixelRow(0), 3);

  TGIFSubImage* empty = AddFrame(pic, 0, 0, 0, 0, {});
  EXPECT_TRUE(empty->IsEmpty());
  try {
    empty->PixelRow(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid pixel coordinates");
  }
  try {
    empty->NeedPixels();
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image is empty");
  }
}

TEST(StreamFrames, PixelMemoryIsBounded) {
  TTestPicture pic;
  int64_t saved = MaxGIFPixelBytes;
  // The bound is global, so it is saved here and restored below.
  MaxGIFPixelBytes = 1000;
  AddFrame(pic, 0, 0, 20, 40, {});
  EXPECT_THROW(AddFrame(pic, 0, 0, 20, 20, {}), GIFException);  // 800 + 400 over the bound
  // A declared size is refused before anything is allocated for it.
  TBytes file = Concat({Text("GIF89a"), Screen(2, 2, 0x81), kGlobal4, Descriptor(0, 0, 65535, 65535, 0),
                        kPixelData2x2, Bytes({0x3B})});
  TTestPicture big;
  // A 65535 x 65535 descriptor would need about 4.3e9 bytes, far above 1000.
  EXPECT_THROW(LoadPicture(big, file), GIFException);
  MaxGIFPixelBytes = saved;
  pic.Frames.Clear();
  // Clearing the frames returns the picture's pixel byte count to 0.
  EXPECT_EQ(pic.PixelBytes, 0);
}

TEST(StreamFrames, FreedItemsLeaveTheirLists) {
  TTestPicture pic;
  TGIFSubImage* a = AddFrame(pic, 0, 0, 1, 1, {});
  AddFrame(pic, 0, 0, 1, 1, {});
  auto* comment = new TGIFCommentExtension(a);
  a->ExtensionList.Append(comment);
  // Deleting an extension removes it from its list, and deleting a frame removes it from Frames.
  delete comment;
  EXPECT_EQ(a->ExtensionList.ItemCount(), 0);
  delete a;
  EXPECT_EQ(pic.Frames.ItemCount(), 1);
  EXPECT_THROW(pic.Frames.ItemAt(1), plat::EListError);
}

TEST(StreamFrames, TextBlocksSplitLongLines) {
  struct Case {
    size_t length;
    std::vector<int> blocks;
  } cases[] = {{300, {255, 45}}, {600, {255, 255, 90}}, {255, {255}}, {0, {}}};
  for (const Case& c : cases) {
    plat::TStringList lines;
    lines.Add(std::string(c.length, 'x'));
    plat::TMemoryStream s;
    WriteTextBlocks(s, lines);
    TBytes out = s.Bytes();
    size_t pos = 0;
    for (int n : c.blocks) {
      ASSERT_LT(pos, out.size());
      EXPECT_EQ(out[pos], n);
      pos += size_t(n) + 1;
    }
    // The stream ends with the single zero terminator.
    ASSERT_EQ(pos + 1, out.size());
    EXPECT_EQ(out[pos], 0);
    s.SetPosition(0);
    ReadTextBlocks(s, lines);
    // Reading back gives one line per sub-block, not one per line originally written.
    EXPECT_EQ(lines.Count(), int(c.blocks.size()));
  }
  // A zero byte inside a sub-block ends its line; a missing terminator is no error.
  TBytes raw = Bytes({3, 'a', 0, 'b', 2, 'c', 'd'});
  plat::TBufferStream s(raw.data(), int64_t(raw.size()));
  plat::TStringList lines;
  ReadTextBlocks(s, lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "cd");
}

TEST(StreamFrames, ScreenDescriptorAssign) {
  TTestPicture a, b;
  a.ScreenHeader.SetScreenWidth(5);
  SetColors(a.ScreenHeader.ColorMap, {plat::clRed});
  b.ScreenHeader.Assign(a.ScreenHeader);
  EXPECT_EQ(b.ScreenHeader.ScreenWidth(), 5);
  // The background index is 0, so the background is the copied table's first colour, red.
  EXPECT_EQ(b.ScreenHeader.BackgroundColor(), plat::clRed);
  // Assigning a bare colour table leaves the width at 0 and copies only the colours.
  b.ScreenHeader.Assign(a.ScreenHeader.ColorMap);
  EXPECT_EQ(b.ScreenHeader.ScreenWidth(), 0);
  EXPECT_EQ(b.ScreenHeader.ColorMap.Count(), 1);
}

TEST(StreamFrames, FramePaletteIsCachedAndDroppedByTableChanges) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 2, 1, {});
  EXPECT_EQ(f->FramePalette(), nullptr);  // no table anywhere: the picture's (none)
  SetColors(f->LocalColorMap, {plat::clRed, plat::clBlue});
  plat::HPALETTE p = f->FramePalette();
  ASSERT_EQ(plat::PaletteEntryCount(p), 2);
  // The second call returns the cached handle instead of building a new one.
  EXPECT_EQ(f->FramePalette(), p);

  // A bitmap rendered with that palette survives a change to the same palette only.
  f->RenewBitmap();
  f->CachedBitmap->SetPalette(p);
  f->SetFramePalette(p);
  EXPECT_TRUE(f->HasBitmap());
  int changes = pic.ChangeCount;
  // Adding a colour clears the cached palette, drops the bitmap and raises ChangeCount by exactly
  // one.
  f->LocalColorMap.AddColor(plat::clLime);  // the table's change drops the cached palette
  EXPECT_EQ(f->CachedPalette, nullptr);
  EXPECT_FALSE(f->HasBitmap());
  EXPECT_EQ(pic.ChangeCount, changes + 1);
  EXPECT_EQ(plat::PaletteEntryCount(f->FramePalette()), 3);
}
