// BMP and JPEG documents: load, save, depths, quality and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Exceptions.h"
#include "testsupport/CodecsTestUtil.h"

using namespace fixtures;

namespace {

// Writes the value low byte first, the byte order of every BMP field.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Two 16-bit halves, low half first, so the 32-bit field is little-endian too.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

// A 16-bit BMP of 2 x 1 pixels; with masks, BI_BITFIELDS.
std::vector<uint8_t> Bmp16(uint16_t p0, uint16_t p1, const std::vector<uint32_t>& masks = {}) {
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per mask;
  // with three masks that is 14 + 40 + 12 = 66.
  const uint32_t offset = 14 + 40 + uint32_t(masks.size() * 4);
  std::vector<uint8_t> b = {'B', 'M'};
  // The file size is the offset plus the 4 bytes of two 16-bit pixels; one 4-byte row needs no
  // padding.
  Put32(b, offset + 4);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, 1);
  // One plane at 16 bits per pixel; the loader sees 5-5-5 unless masks say otherwise.
  Put16(b, 1);
  Put16(b, 16);
  // Compression 3 when masks follow, otherwise 0.
  Put32(b, masks.empty() ? 0 : 3);
  Put32(b, 4);
  // The last four info header fields, resolutions and colour counts, are left zero.
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (uint32_t m : masks) Put32(b, m);
  Put16(b, p0);
  Put16(b, p1);
  return b;
}

// Bytes 28 and 29 hold the info header's bits-per-pixel field (14 + 14); -1 marks a file too short
// to have one.
int FileBits(const std::string& path) {
  const auto bytes = ReadAll(path);
  return bytes.size() > 30 ? bytes[28] | bytes[29] << 8 : -1;
}

// Each test gets its own temporary folder, so files from one case never reach another.
class FileDocuments : public ::testing::Test {
protected:
  TempDir Dir;
};

TEST_F(FileDocuments, BitmapRoundTripAtEveryDepth) {
  for (uint8_t bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(int(bits));
    // A 1-bit file holds only two colours, so that depth gets a black and white picture.
    const Rows picture = bits == 1 ? Rows{"k..", ".kk"} : Rows{"rgb", "ky."};
    auto doc = Picture<TWorkBitmap>(picture, bits);
    doc->Modified = true;
    const std::string path = Dir.File("d" + std::to_string(bits) + ".bmp");
    doc->SaveToFile(path);
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(doc->FileName, path);
    EXPECT_EQ(FileBits(path), bits);

    TWorkBitmap loaded;
    loaded.Modified = true;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.GetBitsPerPixel(), bits);
    EXPECT_EQ(RowsOf(*loaded.Image), picture);
    EXPECT_EQ(loaded.Image->PixelFormat(), plat::pf32bit);
    // Indexed depths expect a palette of 2^bits entries; deeper ones expect 264.
    EXPECT_EQ(loaded.GetPalette()->Count, bits <= 8 ? 1 << bits : 264);
    EXPECT_FALSE(loaded.Modified);
    EXPECT_EQ(loaded.GetFileName(), path);
    EXPECT_EQ(loaded.GetForeColor(), plat::clBlack);
    EXPECT_EQ(loaded.GetBackColor(), plat::clWhite);
  }
}

TEST_F(FileDocuments, FiveBitDocumentSavesAsEightBitsWithItsColours) {
  TWorkBitmap doc;
  // The last argument makes a five-bit document, whose palette has 32 entries.
  InitImage(doc, 16, 4, nullptr, 5);
  // The gradient gives more colours than the palette holds, so saving must map each to a palette
  // entry.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) doc.Image->SetPixelColor(x, y, plat::RGB(uint8_t(x * 16), uint8_t(y * 60), 200));
  const std::string path = Dir.File("five.bmp");
  doc.SaveToFile(path);
  EXPECT_EQ(FileBits(path), 8);

  plat::TBitmap raw;
  raw.LoadFromFile(path);
  ASSERT_EQ(raw.PixelFormat(), plat::pf8bit);
  ASSERT_EQ(plat::PaletteEntryCount(raw.Palette()), 32);
  const TWorkPalette& pal = *doc.GetPalette();
  for (int i = 0; i < 32; ++i) EXPECT_EQ((*raw.Palette())[i], pal.Entries[i]) << i;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_LT(raw.ScanLine(y)[x], 32);
      // Each stored pixel must be the document's nearest palette colour to the one it painted.
      EXPECT_EQ(raw.PixelColor(x, y), doc.NearestColor(doc.Image->PixelColor(x, y)));
    }
  TWorkBitmap loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.GetBitsPerPixel(), 8);
  EXPECT_EQ(loaded.GetPalette()->Count, 32);
}

TEST_F(FileDocuments, FifteenBitAndCustomFormatsLoadAsSixteenAndTwentyFour) {
  const std::string path = Dir.File("x.bmp");
  // 5-5-5: red, white.
  WriteAll(path, Bmp16(0x7C00, 0x7FFF));
  TWorkBitmap a;
  a.LoadFromFile(path);
  EXPECT_EQ(a.GetBitsPerPixel(), 16);
  EXPECT_EQ(RowsOf(*a.Image), (Rows{"r."}));
  // 4-4-4 bit fields are a custom format: blue, black.
  WriteAll(path, Bmp16(0x000F, 0x0000, {0xF00, 0x0F0, 0x00F}));
  TWorkBitmap b;
  b.LoadFromFile(path);
  EXPECT_EQ(b.GetBitsPerPixel(), 24);
  EXPECT_EQ(RowsOf(*b.Image), (Rows{"bk"}));
}

// The document reads its 32 bits straight from the file: the same document
// as the stored picture given to it, once 15 bits became 16 and custom bit
// fields 24 (depth, palette, pixels, transparent colour, selection).
TEST_F(FileDocuments, OpensEveryBitmapKindAsItsStoredPicture) {
  const std::string path = Dir.File("kind.bmp");
  for (const codecs_test::BmpKind& kind : codecs_test::EveryBmpKind()) {
    SCOPED_TRACE(kind.Name);
    WriteAll(path, kind.File);
    TWorkBitmap doc;
    doc.LoadFromFile(path);

    plat::TBitmap stored;
    stored.LoadFromFile(path);
    // The expected picture gets the same depth changes the document makes on load.
    if (stored.PixelFormat() == plat::pfCustom) stored.SetPixelFormat(plat::pf24bit);
    if (stored.PixelFormat() == plat::pf15bit) stored.SetPixelFormat(plat::pf16bit);
    TSelectBitmap expected;
    expected.Assign(stored);

    EXPECT_EQ(doc.GetBitsPerPixel(), expected.GetBitsPerPixel());
    // Compares the palette structures byte for byte, unused entries included.
    EXPECT_EQ(std::memcmp(doc.GetPalette(), expected.GetPalette(), sizeof(TWorkPalette)), 0);
    EXPECT_EQ(codecs_test::Words32(*doc.Image), codecs_test::Words32(*expected.Image));
    EXPECT_EQ(doc.GetTransparentColor(), expected.GetTransparentColor());
    EXPECT_TRUE(plat::BitmapsEqual(*doc.Mask, *expected.Mask));
  }
}

TEST_F(FileDocuments, SavingWritesTheFloatingPixelsWhereTheyFloat) {
  auto doc = Picture<TWorkBitmap>({"rk.", "..."});
  // Only the top-left red pixel is selected and floated; the hole it leaves is filled with blue.
  Select(*doc, {"#..", "..."});
  doc->FloatSelection(true, plat::clBlue);
  doc->FloatX = 2;
  doc->FloatY = 1;
  const std::string path = Dir.File("float.bmp");
  // Saving draws the floating pixel at its float position into the file but leaves the document
  // floating and its image unchanged.
  doc->SaveToFile(path);
  TWorkBitmap loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(RowsOf(*loaded.Image), (Rows{"bk.", "..r"}));
  ASSERT_TRUE(doc->Floating);
  EXPECT_EQ(doc->FloatX, 2);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{"bk.", "..."}));
  EXPECT_EQ(Selected(*doc), (Rows{"#..", "..."}));
}

// A save writes into the file's own bytes while the picture keeps the
// file's size, depth and palette: every pixel no edit changed keeps its
// stored bits. A picture that no longer fits is written anew, with the
// file's alpha.
TEST_F(FileDocuments, BitmapSavesKeepTheFileWhileThePictureFitsIt) {
  using codecs_test::Bytes;
  codecs_test::BmpSpec rle;
  rle.Width = 4;
  rle.Height = 2;
  rle.Bits = 8;
  rle.Compression = 1;
  rle.Table = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
  rle.Pixels = {4, 1, 0, 0, 2, 2, 2, 3, 0, 1};
  codecs_test::BmpSpec lowAlpha;  // alpha in the low byte
  lowAlpha.HeaderSize = 124;
  lowAlpha.Width = 3;
  lowAlpha.Height = 1;
  lowAlpha.Bits = 32;
  lowAlpha.Compression = 3;
  lowAlpha.Masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};
  lowAlpha.Pixels = {0xFF, 0x30, 0x20, 0x10, 0x80, 0x60, 0x50, 0x40, 0x00, 0x90, 0x80, 0x70};
  codecs_test::BmpSpec fourth = lowAlpha;  // fourth bytes all 128
  fourth.HeaderSize = 40;
  fourth.Compression = 0;
  fourth.Masks = {};
  // Sets the fourth byte of each 32-bit pixel (bytes 3, 7 and 11) to 128.
  for (size_t i = 3; i < fourth.Pixels.size(); i += 4) fourth.Pixels[i] = 128;
  codecs_test::BmpSpec shortTable;  // 4 bits, 3 colours, indices past them
  shortTable.Width = 4;
  shortTable.Height = 1;
  shortTable.Bits = 4;
  shortTable.ColorsUsed = 3;
  shortTable.Table = {0x0000FF, 0x00FF00, 0xFF0000};
  shortTable.Pixels = {0x01, 0x9F, 0, 0};

  const auto pixel = [](TWorkBitmap& d) { d.Image->SetPixelColor(0, 0, plat::clLime); };
  // A change taken back by Undo must count as no change, so the file is written back byte for
  // byte.
  const auto undone = [](TWorkBitmap& d) {
    d.SaveUndo();
    d.Image->SetPixelColor(0, 0, plat::clWhite);
    d.Undo();
  };
  // One column less no longer fits the file, so it is written anew.
  const auto narrower = [](TWorkBitmap& d) { d.SetWidth(d.Width - 1); };
  struct TCase {
    const char* Name;
    Bytes File;
    std::function<void(TWorkBitmap&)> Edit;
    // With -1 the saved size is not compared and no bytes are counted.
    int ChangedBytes;  // of the file's; -1: written anew
    uint32_t Header;
  };
  const TCase cases[] = {
      {"RLE8, unedited", MakeBmp(rle), [](TWorkBitmap&) {}, 0, 40},
      {"RLE8, a pixel changed and undone", MakeBmp(rle), undone, 0, 40},
      {"RLE8, a pixel changed", MakeBmp(rle), pixel, -1, 40},
      {"alpha in the low byte, a pixel changed", MakeBmp(lowAlpha), pixel, 3, 124},
      {"alpha in the low byte, a column less", MakeBmp(lowAlpha), narrower, -1, 124},
      {"fourth bytes all 128, a pixel changed", MakeBmp(fourth), pixel, 3, 40},
      {"fourth bytes all 128, a column less", MakeBmp(fourth), narrower, -1, 40},
      {"4 bits, 3 colours, a pixel changed", MakeBmp(shortTable), pixel, 1, 40},
  };
  const std::string in = Dir.File("in.bmp"), out = Dir.File("out.bmp");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(in, c.File);
    TWorkBitmap doc;
    doc.LoadFromFile(in);
    c.Edit(doc);
    doc.SaveToFile(out);
    const Bytes saved = ReadAll(out);
    ASSERT_GT(saved.size(), 30u);
    // The info header size at byte 14 must match the source file's, even when the file is written
    // anew.
    EXPECT_EQ(codecs_test::Get32(saved, 14), c.Header);
    // Only when the file is reused in place are its bytes compared one by one against the source.
    if (c.ChangedBytes >= 0) {
      ASSERT_EQ(saved.size(), c.File.size());
      int changed = 0;
      for (size_t i = 0; i < saved.size(); ++i) changed += saved[i] != c.File[i];
      EXPECT_EQ(changed, c.ChangedBytes);
    }
    // Read back: the picture saved, alpha and fourth bytes (the top byte) included.
    TWorkBitmap back;
    back.LoadFromFile(out);
    ASSERT_EQ(back.Width, doc.Width);
    ASSERT_EQ(back.Height, doc.Height);
    for (int y = 0; y < doc.Height; ++y)
      for (int x = 0; x < doc.Width; ++x) {
        // Pixels the edit left alone must come back with all 32 bits, top byte included.
        if (x || y) {
          EXPECT_EQ(back.Image->Row32(y)[x], doc.Image->Row32(y)[x]) << x << "," << y;
        } else {
          // The edited pixel may not be exact at the file's depth and palette, so it is compared
          // with its nearest colour.
          EXPECT_EQ(back.Image->PixelColor(0, 0), back.NearestColor(doc.Image->PixelColor(0, 0)));
        }
      }
  }
}

TEST_F(FileDocuments, BadFilesRaiseAndLeaveTheDocumentAlone) {
  const std::string path = Dir.File("bad");
  // An empty file, a cut header, the start of a JPEG header alone and a bit-field BMP with its
  // pixels cut.
  const std::vector<std::vector<uint8_t>> files = {
      {},
      {'B', 'M', 1, 2, 3},
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'},
      Bmp16(1, 2, {0xF00, 0x0F0, 0x00F}),  // cut below
  };
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<uint8_t> bytes = files[i];
    // The fourth file loses its last 3 bytes, leaving less than a whole second pixel.
    if (i == 3) bytes.resize(bytes.size() - 3);
    WriteAll(path, bytes);
    auto bmp = Picture<TWorkBitmap>({"rg"});
    auto jpeg = Picture<TWorkJpeg>({"rg"});
    // Both document kinds get every bad file, so each loader must fail without touching the
    // document.
    for (TWorkImage* doc : {static_cast<TWorkImage*>(bmp.get()), static_cast<TWorkImage*>(jpeg.get())}) {
      doc->FileName = "old";
      doc->Modified = true;
      try {
        doc->LoadFromFile(path);
        ADD_FAILURE() << doc->ClassName() << " read a bad file";
      } catch (const plat::Exception& e) {
        EXPECT_FALSE(e.Message.empty());
      }
      EXPECT_EQ(RowsOf(*doc->Image), (Rows{"rg"}));
      EXPECT_EQ(doc->FileName, "old");
      EXPECT_TRUE(doc->Modified);
      // The 24 bits expected here are the depth the picture had before the failed load.
      EXPECT_EQ(doc->GetBitsPerPixel(), 24);
    }
  }
  TWorkBitmap doc;
  // A file that does not exist raises a stream error rather than a format error.
  EXPECT_THROW(doc.LoadFromFile(Dir.File("missing.bmp")), plat::EStreamError);
}

TEST_F(FileDocuments, FailedSaveKeepsOldFileNameAndModified) {
  const std::string path = Dir.File("keep.jpg");
  WriteAll(path, {1, 2, 3});
  auto doc = Picture<TWorkJpeg>({"rg"});
  doc->SetWidth(0);  // nothing to code: the encoder refuses part way
  doc->FileName = "before.jpg";
  doc->Modified = true;
  EXPECT_THROW(doc->SaveToFile(path), plat::Exception);
  // The existing file keeps its bytes when the encoder fails.
  EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(doc->FileName, "before.jpg");
  EXPECT_TRUE(doc->Modified);

  auto bmp = Picture<TWorkBitmap>({"rg"});
  bmp->Modified = true;
  // A folder that does not exist raises a stream error before any file name is taken.
  EXPECT_THROW(bmp->SaveToFile(Dir.File("no/such/folder.bmp")), plat::EStreamError);
  EXPECT_TRUE(bmp->Modified);
  EXPECT_EQ(bmp->FileName, "");
}

TEST_F(FileDocuments, JpegRoundTripAndQuality) {
  auto doc = Picture<TWorkJpeg>({"rrrrgggg", "rrrrgggg", "bbbb....", "bbbb...."});
  // A new JPEG document has quality 90.
  EXPECT_EQ(doc->Quality, 90);
  doc->Quality = 95;
  const std::string path = Dir.File("a.jpg");
  doc->SaveToFile(path);
  TWorkJpeg loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Quality, 95);  // read from the file's quantisation table
  EXPECT_EQ(loaded.GetBitsPerPixel(), 24);
  EXPECT_EQ(loaded.GetPalette()->Count, 264);
  EXPECT_FALSE(loaded.GetTransparent());
  EXPECT_EQ(loaded.Width, 8);
  const plat::TColor c = loaded.Image->PixelColor(0, 0);
  EXPECT_GT(plat::GetRValue(c), 200);
  EXPECT_LT(plat::GetGValue(c), 60);
  EXPECT_EQ(loaded.GetColorModes(), "24 bit (True color)");

  // Quality 0 is coded as libjpeg's lowest quality; a low quality is smaller.
  const auto sizeAt = [&](uint8_t q) {
    auto d = Picture<TWorkJpeg>({"rgbyrgby", "kgbyr.by", "rgbkrgby", "rgbyrg.y"});
    d->Quality = q;
    const std::string p = Dir.File("q" + std::to_string(q) + ".jpg");
    d->SaveToFile(p);
    return ReadAll(p);
  };
  EXPECT_EQ(sizeAt(0), sizeAt(1));
  // Compares sizes only: lower quality should give a smaller file for the same picture.
  EXPECT_LT(sizeAt(10).size(), sizeAt(100).size());

  // Every quality is found again in the file it was coded into.
  for (const uint8_t q : {1, 10, 25, 50, 75, 90, 100}) {
    auto d = Picture<TWorkJpeg>({"rgby"});
    d->Quality = q;
    const std::string p = Dir.File("again.jpg");
    d->SaveToFile(p);
    TWorkJpeg back;
    back.LoadFromFile(p);
    EXPECT_EQ(back.Quality, q);
  }
}

TEST_F(FileDocuments, JpegQualityAfterUndoAndAssign) {
  auto doc = Picture<TWorkJpeg>({"rg"});
  doc->Quality = 50;
  ASSERT_TRUE(doc->SaveUndo());
  doc->Quality = 70;
  doc->Undo();
  EXPECT_EQ(doc->Quality, 50);  // the undo state keeps the quality
  TWorkJpeg other;
  doc->Quality = 33;
  other.Assign(*doc);
  EXPECT_EQ(other.Quality, 33);
  // The edit buffer coming back keeps it; another kind of document does not.
  TSelectBitmap buffer;
  buffer.Assign(other);
  other.Assign(buffer);
  EXPECT_EQ(other.Quality, 33);
  TWorkBitmap bitmap;
  other.Assign(bitmap);
  // Assigning from another kind of document resets the quality to the default 90.
  EXPECT_EQ(other.Quality, 90);

  // A JPEG picture assigned into an edit buffer comes in at 24 bits with the true-colour palette
  // count.
  plat::TBitmap bmp(2, 2, plat::pf24bit);
  plat::TJPEGImage picture;
  picture.Assign(bmp);
  TSelectBitmap plain;
  plain.Assign(picture);
  EXPECT_EQ(plain.GetBitsPerPixel(), 24);
  EXPECT_EQ(plain.GetPalette()->Count, 264);
  EXPECT_EQ(plain.Width, 2);
}


// A JPEG of another coder than ours: a comment, 4:2:0 at quality 70.
std::vector<uint8_t> CommentedJpeg() {
  auto doc = Picture<TWorkJpeg>({"rrrrgggg", "rrkrgggg", "bbbb.y..", "bbbb...."});
  doc->Quality = 70;
  TempDir dir;
  doc->SaveToFile(dir.File("a.jpg"));
  std::vector<uint8_t> b = ReadAll(dir.File("a.jpg"));
  const std::string comment = "made elsewhere";
  // Inserts a comment marker right after the two start bytes; its length field counts its own two
  // bytes, so 14 + 2 = 16.
  b.insert(b.begin() + 2, {0xFF, 0xFE, 0, uint8_t(comment.size() + 2)});
  // The comment text goes at byte 6, after the marker and its two length bytes.
  b.insert(b.begin() + 6, comment.begin(), comment.end());
  return b;
}

TEST_F(FileDocuments, JpegSavesItsFileUntilThePictureChanges) {
  const std::vector<uint8_t> original = CommentedJpeg();
  const std::string path = Dir.File("in.jpg"), copy = Dir.File("copy.jpg"), edited = Dir.File("edited.jpg");
  WriteAll(path, original);
  TWorkJpeg doc;
  doc.LoadFromFile(path);
  EXPECT_EQ(doc.Quality, 70);
  // An unedited document writes the file's bytes back unchanged.
  doc.SaveToFile(copy);  // Save As
  EXPECT_EQ(ReadAll(copy), original);

  // An edit taken back is no edit.
  ASSERT_TRUE(doc.SaveUndo());
  doc.Image->SetPixelColor(0, 0, plat::clBlue);
  doc.Undo();
  doc.SaveToFile(copy);
  EXPECT_EQ(ReadAll(copy), original);

  // An edit is coded as the file was, comment and quality kept; saved
  // again unedited, those bytes are written, not coded a second time.
  doc.Image->SetPixelColor(0, 0, plat::clBlue);
  doc.SaveToFile(edited);
  const std::vector<uint8_t> once = ReadAll(edited);
  EXPECT_NE(once, original);
  // Bytes 6 to 20 of the original are the comment text, which the re-coded file must still
  // contain.
  EXPECT_NE(std::search(once.begin(), once.end(), original.begin() + 6, original.begin() + 20), once.end());
  // A second save with no edit since must write the same bytes as the first.
  doc.SaveToFile(copy);
  EXPECT_EQ(ReadAll(copy), once);
  TWorkJpeg back;
  back.LoadFromFile(edited);
  EXPECT_EQ(back.Quality, 70);

  // A quality picked in the panel codes with its own tables.
  back.Quality = 40;
  back.SaveToFile(copy);
  TWorkJpeg again;
  again.LoadFromFile(copy);
  EXPECT_EQ(again.Quality, 40);
}

}  // namespace
