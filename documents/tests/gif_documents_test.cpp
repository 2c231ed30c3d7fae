// GIF documents: frames composited onto the logical screen, what each frame
// keeps of its file, and the way back into a GIF picture.
#include <gtest/gtest.h>

#include "documents/FrameGroups.h"
#include "documents/DocumentFiles.h"
#include "documents/GifParts.h"
#include "documents/tests/GifFixtures.h"

using namespace fixtures;

namespace {

// Collects every frame's image as rows, in frame order, so a whole animation can be compared in
// one expectation.
std::vector<Rows> FrameRows(TImageGroup& group) {
  std::vector<Rows> rows;
  for (int i = 0; i < group.Count(); ++i) rows.push_back(RowsOf(*group.GetFrame(i)->Image));
  return rows;
}

TEST(GifGroupLoad, DisposalMethodsOnAnOpaqueAnimation) {
  TempDir dir;
  // Background index 0: white.
  auto picture = GifPicture(4, 1, ".krgby",
                            {{0, 0, 4, 1, "rgby", 1}, {1, 0, 2, 1, "kk", 3}, {0, 0, 1, 1, "k", 2}, {3, 0, 1, 1, "r", 0}});
  auto group = LoadGroup(WriteGif(dir, "a.gif", *picture));
  // Disposal traced: frame 0 stays (1), frame 1 paints kk then restores the previous screen (3),
  // frame 2 paints k at 0 then restores the white background (2), so frame 3 paints r onto ".gb".
  const std::vector<Rows> expected = {{"rgby"}, {"rkky"}, {"kgby"}, {".gbr"}};
  EXPECT_EQ(FrameRows(*group), expected);
  EXPECT_EQ(group->Width, 4);
  // Six colours need 3 bits, so the palette is padded to 8 entries; index 2 is red from the file's
  // table and the added index 7 reads black.
  EXPECT_EQ(group->BitsPerPixel, 3);
  EXPECT_EQ(group->Palette->Count, 8);
  EXPECT_EQ(EntryColor(group->Palette->Entries[2]), plat::clRed);
  EXPECT_EQ(EntryColor(group->Palette->Entries[7]), plat::clBlack);
  EXPECT_EQ(GifFrame(*group, 1).Disposal, 3);
  // A freshly loaded group is unmodified and records the full path it was read from.
  EXPECT_FALSE(group->IsModified());
  EXPECT_EQ(group->FileName, dir.File("a.gif"));
}

TEST(GifGroupLoad, TransparentFramesAndTheKeyColour) {
  TempDir dir;
  auto picture = GifPicture(3, 1, ".krg",
                            {{0, 0, 3, 1, "rkg", 2, 0, 'k'}, {1, 0, 1, 1, "g", 0, 0, '.'}, {0, 0, 1, 1, "r"}});
  auto group = LoadGroup(WriteGif(dir, "t.gif", *picture));
  // Where no frame painted: a transparent frame shows its transparent colour,
  // an opaque one the key colour; both are see-through there.
  const std::vector<Rows> expected = {{"rkg"}, {".g."}, {"rgt"}};
  // Frame 0 disposes to the white background, so frame 1 shows only g with its transparent white
  // around it; frame 2 paints r over that, keeps frame 1's g, and shows the key t at the last
  // pixel, which nothing painted.
  EXPECT_EQ(FrameRows(*group), expected);
  EXPECT_TRUE(GifFrame(*group, 0).GetTransparent());
  EXPECT_EQ(GifFrame(*group, 0).GetTransparentColor(), plat::clBlack);
  EXPECT_EQ(GifFrame(*group, 1).GetTransparentColor(), plat::clWhite);
  EXPECT_TRUE(GifFrame(*group, 2).GetTransparent());
  EXPECT_EQ(GifFrame(*group, 2).GetTransparentColor(), clMarkTransparent);
  // A frame without a control extension.
  EXPECT_EQ(GifFrame(*group, 2).Delay, 100);
  EXPECT_EQ(GifFrame(*group, 2).Disposal, 0);
}

TEST(GifGroupLoad, TransparentColourAPaintedPixelShowsGivesWayToTheKeyColour) {
  TempDir dir;
  // Frame 1's transparent colour, black, is on the screen where frame 0 painted it.
  auto picture = GifPicture(3, 1, ".krg", {{0, 0, 2, 1, "kr", 1, 0, 'r'}, {1, 0, 1, 1, "g", 1, 0, 'k'}});
  auto group = LoadGroup(WriteGif(dir, "c.gif", *picture));
  // Frame 0 paints black at 0 and skips its transparent red at 1, showing red wherever it left the
  // screen bare; frame 1 cannot use black because pixel 0 really is black, so its bare pixel shows
  // the key t instead.
  const std::vector<Rows> expected = {{"krr"}, {"kgt"}};
  EXPECT_EQ(FrameRows(*group), expected);
  EXPECT_TRUE(GifFrame(*group, 0).GetTransparent());
  EXPECT_EQ(GifFrame(*group, 0).GetTransparentColor(), plat::clRed);
  EXPECT_TRUE(GifFrame(*group, 1).GetTransparent());
  EXPECT_EQ(GifFrame(*group, 1).GetTransparentColor(), clMarkTransparent);
}

TEST(GifGroupLoad, KeyColourStepsPastEveryColourTheFileUses) {
  TempDir dir;
  // An opaque frame shows the key where nothing painted: behind a transparent first frame.
  auto picture = GifPicture(2, 1, "tk", {{0, 0, 1, 1, "t", 2, 0, 'k'}, {0, 0, 1, 1, "t"}});
  // Adding the key colour's next value to the global table makes the key step past both
  // clMarkTransparent, which frame 1 paints, and that next value.
  picture->HeaderColorMap().AddColor(clMarkTransparent + 1);
  auto group = LoadGroup(WriteGif(dir, "k.gif", *picture));
  EXPECT_EQ(group->GetFrame(1)->Image->PixelColor(0, 0), clMarkTransparent);
  // Pixel 1 is bare in frame 1, so it shows the key, which has moved to a colour the file's table
  // does not contain.
  EXPECT_EQ(group->GetFrame(1)->Image->PixelColor(1, 0), plat::RGB(137, 167, 135));
}

// Where no frame covers the screen ImageMagick shows the background colour,
// see-through only behind a transparent first frame; a save keeps either.
TEST(GifGroupLoad, ScreenNoFrameCoversShowsTheBackgroundUnlessTheFirstFrameIsTransparent) {
  TempDir dir;
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    // char(0) leaves the frame without a transparent index; only the middle pixel is painted.
    auto picture = GifPicture(3, 1, "rgbk", {{1, 0, 1, 1, "r", 0, 0, transparent ? 'k' : char(0)}});
    // Byte 5 of the logical screen descriptor is the background colour index.
    picture->ScreenHeader.ScreenDescriptor[5] = 2;  // blue
    auto group = LoadGroup(WriteGif(dir, "u.gif", *picture));
    // Saving and reloading must reproduce the same surround, so the loop below checks both the
    // loaded and the reloaded group.
    group->SaveToFile(dir.File("saved.gif"));
    const auto reloaded = LoadGroup(dir.File("saved.gif"));
    for (auto* loaded : {group.get(), reloaded.get()}) {
      const TWorkGifFrame& frame = GifFrame(*loaded, 0);
      const plat::TColor around = transparent ? frame.GetTransparentColor() : plat::clBlue;
      EXPECT_EQ(frame.GetTransparent(), transparent);
      EXPECT_EQ(RowsOf(*frame.Image), Rows({std::string() + CharOf(around) + "r" + CharOf(around)}));
    }
  }
}

TEST(GifGroupLoad, EmptyFramesMakeNoDocumentFrame) {
  TempDir dir;
  // Screen 0 x 0, black and white: a 0 x 0 frame, then a 2 x 1 frame that grows the screen.
  const std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                      0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0x2C, 0,
                                      0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x0C, 0x0A, 0, 0x3B};
  WriteAll(dir.File("e.gif"), bytes);
  auto group = LoadGroup(dir.File("e.gif"));
  ASSERT_EQ(group->Count(), 1);
  EXPECT_EQ(FrameRows(*group), std::vector<Rows>{{".k"}});
}

// The frames' pictures are carved together: once open, the document holds
// them and no more than a page beside (the indices read are given back), and
// closed, nothing.
TEST(GifGroupLoad, AnAnimationHoldsItsPicturesAndGivesThemBack) {
  // Forty full-screen frames of 256 x 256 make the pictures large beside the 2 MiB allowance
  // checked below.
  constexpr int kFrames = 40, kSide = 256;
  TempDir dir;
  std::vector<TGifFrameSpec> frames;
  for (int i = 0; i < kFrames; ++i)
    frames.emplace_back(0, 0, kSide, kSide, std::string(kSide * kSide, "rk"[i % 2]), 1, 10);
  const std::string path = WriteGif(dir, "a.gif", *GifPicture(kSide, kSide, "rk", frames));
  // The counter is read before loading so only the bytes this document takes are measured.
  const int64_t before = plat::BatchedPixelBytes();
  auto group = LoadGroup(path);
  ASSERT_EQ(group->Count(), kFrames);
  // Frame 39 is odd, so it is all black; its last row being right shows the last picture was
  // filled in.
  EXPECT_EQ(RowsOf(*group->GetFrame(kFrames - 1)->Image)[kSide - 1], std::string(kSide, 'k'));
  // Four bytes per pixel: 40 x 256 x 256 x 4 = 10485760 bytes, with 2 << 20 = 2097152 bytes
  // allowed on top.
  const int64_t pictures = int64_t(kFrames) * kSide * kSide * 4;
  EXPECT_GE(plat::BatchedPixelBytes() - before, pictures);
  EXPECT_LE(plat::BatchedPixelBytes() - before, pictures + (int64_t(2) << 20));
  group.reset();
  // Releasing the group returns the counter exactly to its earlier value, so every carved byte is
  // given back.
  EXPECT_EQ(plat::BatchedPixelBytes(), before);
}

TEST(GifGroupFile, RoundTripKeepsTimingCommentsPalettesAndLoopCount) {
  TempDir dir;
  auto picture = GifPicture(2, 1, ".k",
                            {{0, 0, 2, 1, ".k", 1, 7, 0, "", false, "hello"},
                             {0, 0, 2, 1, "rk", 3, 0, 0, "kr", true}},
                            3);
  // Frame 0 has delay 7 and a comment; frame 1 has disposal 3, its own two-colour table and
  // interlacing; the trailing 3 is the loop count.
  auto group = LoadGroup(WriteGif(dir, "m.gif", *picture));
  TWorkGifFrame& f0 = GifFrame(*group, 0);
  TWorkGifFrame& f1 = GifFrame(*group, 1);
  // The file's 7 hundredths load as 70.
  EXPECT_EQ(f0.Delay, 70);
  ASSERT_EQ(f0.Comments.Count(), 1);
  EXPECT_EQ(f0.Comments[0], "hello");
  EXPECT_TRUE(f1.Interlaced);
  EXPECT_EQ(f1.Disposal, 3);
  ASSERT_TRUE(f1.LocalPalette);
  EXPECT_EQ(f1.GetPalette()->Count, 2);
  EXPECT_EQ(EntryColor(f1.GetPalette()->Entries[1]), plat::clRed);
  EXPECT_EQ(group->LoopCount, 3);

  f0.SetDelay(75);
  f0.Comments.Add("second line");
  // Rows are taken before saving so the reloaded pixels can be compared with what the document
  // held.
  const std::vector<Rows> before = FrameRows(*group);
  group->SaveToFile(dir.File("out.gif"));
  EXPECT_FALSE(group->IsModified());
  auto back = LoadGroup(dir.File("out.gif"));
  EXPECT_EQ(FrameRows(*back), before);
  EXPECT_EQ(GifFrame(*back, 0).Delay, 70);  // 75 ms is written as 7 hundredths
  // Each comment line is kept, the lines ending in CR LF when read back as text.
  EXPECT_EQ(GifFrame(*back, 0).Comments.Text(), "hello\r\nsecond line\r\n");
  EXPECT_EQ(GifFrame(*back, 1).Disposal, 3);
  EXPECT_TRUE(GifFrame(*back, 1).Interlaced);
  EXPECT_TRUE(GifFrame(*back, 1).LocalPalette);
  // Frame 0 shared the global table in the file and still does after the save.
  EXPECT_FALSE(GifFrame(*back, 0).LocalPalette);
  EXPECT_EQ(back->LoopCount, 3);
}

TEST(GifGroupFile, SavedFramesKeepEarlierFramesColoursTheirTablesLack) {
  TempDir dir;
  // Frame 1's own table holds only red and green, yet at 2 it shows the black frame 0 left, since
  // disposal 1 keeps frame 0 on screen.
  auto picture = GifPicture(3, 1, ".k", {{0, 0, 3, 1, "..k", 1}, {1, 0, 1, 1, "r", 1, 0, 0, "rg"}});
  auto group = LoadGroup(WriteGif(dir, "l.gif", *picture));
  const std::vector<Rows> expected = {{"..k"}, {".rk"}};
  ASSERT_EQ(FrameRows(*group), expected);
  // The save must give frame 1's table the colours it lacks, or the reload would give different
  // rows.
  group->SaveToFile(dir.File("l2.gif"));
  EXPECT_EQ(FrameRows(*LoadGroup(dir.File("l2.gif"))), expected);
}

TEST(GifGroupFile, LoopingExtensionOnlyWhereThereWasOne) {
  TempDir dir;
  // No loop count is given, so this file has no looping extension.
  auto once = GifPicture(1, 1, ".k", {{0, 0, 1, 1, ".", 0}, {0, 0, 1, 1, "k", 0}});
  auto group = LoadGroup(WriteGif(dir, "once.gif", *once));
  EXPECT_FALSE(group->LoopExtension);
  group->SaveToFile(dir.File("once2.gif"));
  EXPECT_FALSE(LoadGroup(dir.File("once2.gif"))->LoopExtension);
  // A loop count set afterwards is written after all.
  group->LoopCount = 2;
  group->SaveToFile(dir.File("twice.gif"));
  EXPECT_EQ(LoadGroup(dir.File("twice.gif"))->LoopCount, 2);
  // A new group loops for ever.
  TGifImageGroup fresh;
  EXPECT_TRUE(fresh.LoopExtension);
  InitImage(*fresh.AddFrame(), 1, 1, nullptr, 8);
  fresh.SetWidth(1);
  fresh.SetHeight(1);
  fresh.SaveToFile(dir.File("new.gif"));
  auto reread = LoadGroup(dir.File("new.gif"));
  EXPECT_TRUE(reread->LoopExtension);
  // A new group starts with the looping extension on, and the reread loop count of 0 is the value
  // GIF players take as looping for ever.
  EXPECT_EQ(reread->LoopCount, 0);
}

TEST(GifGroupFile, CompressionMarksEveryFrameOnlyOnChange) {
  TGifImageGroup group;
  group.AddFrame();
  group.AddFrame();
  group.SetModified(false);
  // Passing the current value changes nothing, so the cleared modified state survives.
  group.SetCompression(group.Compression);
  EXPECT_FALSE(group.IsModified());
  group.SetCompression(1);
  EXPECT_TRUE(group.GetFrame(0)->Modified);
  EXPECT_TRUE(group.GetFrame(1)->Modified);
}

TEST(GifFrame, AssignCopiesEveryGifProperty) {
  TGifImageGroup group;
  group.SetWidth(2);
  group.SetHeight(2);
  auto& source = static_cast<TWorkGifFrame&>(*group.AddFrame());
  source.SetDelay(250);
  source.SetInterlaced(true);
  source.Disposal = 3;
  source.Comments.Add("c");
  source.SetLocalPalette(true);
  // The copy starts with no group and joins the source's group through Assign, as the last
  // expectation shows.
  TWorkGifFrame copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Delay, 250);
  EXPECT_TRUE(copy.Interlaced);
  EXPECT_EQ(copy.Disposal, 3);
  EXPECT_EQ(copy.Comments.Text(), "c\r\n");
  EXPECT_TRUE(copy.LocalPalette);
  EXPECT_EQ(copy.Group, &group);
}

TEST(GifBuild, SharedPaletteGlobalTableLocalPaletteOwnTable) {
  TGifImageGroup group;
  group.SetBitsPerPixel(1);
  group.Palette->Count = 2;
  group.Palette->Entries[0] = ColorEntry(plat::clBlack);
  group.Palette->Entries[1] = ColorEntry(plat::clWhite);
  group.SetWidth(2);
  group.SetHeight(1);
  // Frames are added after depth, palette and size are set, so both start 2 x 1 at 1 bit; frame 0
  // is black then white, frame 1 the reverse until repainted below.
  for (int i = 0; i < 2; ++i) FillBitmap(*group.AddFrame()->Image, {i ? ".k" : "k."});
  auto& local = static_cast<TUniformFrame&>(*group.GetFrame(1));
  // Frame 1 takes a copy of the two shared entries, then its entry 1 becomes red, so it paints
  // black then red.
  local.SetLocalPalette(true);
  local.GetPalette()->Entries[1] = ColorEntry(plat::clRed);
  FillBitmap(*local.Image, {"kr"});
  const std::unique_ptr<TGIFImage> picture = BuildGifImage(group);
  ASSERT_EQ(picture->Frames.ItemCount(), 2);
  EXPECT_EQ(picture->HeaderColorMap().Count(), 2);
  // Frame 0 uses the global table, so its local map is empty; frame 1's own palette becomes its
  // local map.
  EXPECT_EQ(picture->Frames.FrameAt(0)->LocalColorMap.Count(), 0);
  EXPECT_EQ(picture->Frames.FrameAt(1)->LocalColorMap.Count(), 2);
  EXPECT_EQ(picture->Frames.FrameAt(1)->LocalColorMap.ColorAt(1), plat::clRed);
  // Extensions in order: looping, then the control extension.
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(picture->Frames.FrameAt(0)->ExtensionList.ExtensionAt(0)), nullptr);
  // No delay was set on frame 0, so 10 hundredths is what a new group frame writes.
  EXPECT_EQ(picture->Frames.FrameAt(0)->GraphicControl->FrameDelay(), 10);
}

// A saved animation keeps its palettes as the user ordered them, even where
// the frames show only a few of their colours: the shared one and a frame's own.
TEST(GifBuild, PalettesKeepTheirOrderAndCount) {
  TGifImageGroup group;
  group.SetBitsPerPixel(4);
  group.Palette->Count = 16;
  // Every entry is distinct: red falls by 16, green rises by 1 and blue stays 7, before 14 and 15
  // are made black and white.
  for (int i = 0; i < 16; ++i) group.Palette->Entries[i] = ColorEntry(plat::RGB(uint8_t(255 - 16 * i), uint8_t(i), 7));
  group.Palette->Entries[14] = ColorEntry(plat::clBlack);
  group.Palette->Entries[15] = ColorEntry(plat::clWhite);
  group.SetWidth(4);
  group.SetHeight(1);
  // Frames 0 to 2 each show one black pixel on white; frame 3 is repainted below with its own
  // palette.
  for (int i = 0; i < 4; ++i) FillBitmap(*group.AddFrame()->Image, {i == 0 ? "k..." : i == 1 ? ".k.." : "..k."});
  auto& local = static_cast<TUniformFrame&>(*group.GetFrame(3));
  local.SetLocalPalette(true);
  local.GetPalette()->Entries[0] = ColorEntry(plat::clRed);
  local.GetPalette()->Entries[1] = ColorEntry(plat::clWhite);
  FillBitmap(*local.Image, {"..r."});
  const std::unique_ptr<TGIFImage> picture = BuildGifImage(group);
  // All sixteen shared entries are written in order although the frames show only black and white.
  ASSERT_EQ(picture->HeaderColorMap().Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(picture->HeaderColorMap().ColorAt(i), EntryColor(group.Palette->Entries[i])) << i;
  TGIFColorMap& own = picture->Frames.FrameAt(3)->LocalColorMap;
  // Frame 3's table likewise keeps all sixteen entries, with red and white first, instead of
  // shrinking to the two colours it shows.
  ASSERT_EQ(own.Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(own.ColorAt(i), EntryColor(local.GetPalette()->Entries[i])) << i;
}

TEST(GifBuild, DeepIconFrameIsQuantisedAndDisposedToBackground) {
  TIconGroup icons;
  TWorkFrame& icon = *icons.AddFrame();
  // With the diagonal marked transparent, the other 552 pixels each get a distinct (x * 10, y *
  // 10, 128), far more colours than a 256-entry table holds.
  InitImage(icon, 24, 24, nullptr, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) icon.Image->SetPixelColor(x, y, x == y ? clMarkTransparent : plat::RGB(x * 10, y * 10, 128));
  TGIFImage picture;
  TSelectBitmap scratch;
  AddGifFrame(picture, icon, scratch);
  TGIFSubImage& g = *picture.Frames.FrameAt(0);
  // Quantising must yield between 17 and 256 colours, more than a 4-bit table would give.
  EXPECT_LE(g.LocalColorMap.Count(), 256);
  EXPECT_GT(g.LocalColorMap.Count(), 16);
  ASSERT_NE(g.GraphicControl, nullptr);
  EXPECT_EQ(g.GraphicControl->DisposalMethod(), 2);
  EXPECT_EQ(g.GraphicControl->FrameDelay(), 30);
  ASSERT_TRUE(g.GraphicControl->HasTransparency());
  const int t = g.GraphicControl->TransparentIndex();
  // Each diagonal pixel maps to the transparent index the control extension names.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(g.PixelAt(i, i), t);
  // Dithered colours stay near the picture.
  const plat::TColor c = g.LocalColorMap.ColorAt(g.PixelAt(20, 3));
  EXPECT_NEAR(plat::GetRValue(c), 200, 48);
  EXPECT_NEAR(plat::GetGValue(c), 30, 48);
}

TEST(GifImageFile, SingleFrameWithoutControlOrGlobalTable) {
  TempDir dir;
  // Disposal -1 writes no control extension, and the empty global string leaves the frame's own
  // red-green table as the only one.
  auto picture = GifPicture(2, 1, "", {{0, 0, 2, 1, "gr", -1, 0, 0, "rg"}});
  TWorkGifImage image;
  image.LoadFromFile(WriteGif(dir, "s.gif", *picture));
  EXPECT_EQ(RowsOf(*image.Image), Rows{"gr"});
  EXPECT_FALSE(image.GetTransparent());
  EXPECT_EQ(image.GetTransparentColor(), plat::clRed);  // the frame's own colour 0
  // Two table entries need 1 bit per pixel.
  EXPECT_EQ(image.GetBitsPerPixel(), 1);
  EXPECT_FALSE(image.Modified);
}

TEST(GifImageFile, RoundTripKeepsTransparencyCommentsAndInterlacing) {
  TempDir dir;
  // The 'k' makes black transparent, true sets interlacing and "note" is the frame's comment.
  auto picture = GifPicture(3, 2, ".krg", {{0, 0, 3, 2, "rkg.kr", 0, 0, 'k', "", true, "note"}});
  TWorkGifImage image;
  image.LoadFromFile(WriteGif(dir, "i.gif", *picture));
  EXPECT_TRUE(image.GetTransparent());
  EXPECT_EQ(image.GetTransparentColor(), plat::clBlack);
  EXPECT_TRUE(image.Interlaced);
  EXPECT_EQ(image.Comments.Text(), "note\r\n");
  image.SaveToFile(dir.File("o.gif"));
  TWorkGifImage back;
  back.LoadFromFile(dir.File("o.gif"));
  EXPECT_EQ(RowsOf(*back.Image), (Rows{"rkg", ".kr"}));
  EXPECT_TRUE(back.GetTransparent());
  EXPECT_EQ(back.GetTransparentColor(), plat::clBlack);
  EXPECT_TRUE(back.Interlaced);
  EXPECT_EQ(back.Comments.Text(), "note\r\n");
}

// A picture of one whole frame becomes the document without the screen
// rendering the other pictures go through: the same document either way.
TEST(GifImageFile, WholeFrameOpensAsTheScreenRenderingShowsIt) {
  struct TCase {
    const char* Name;
    std::string Global;
    TGifFrameSpec Frame;
  };
  const TCase cases[] = {
      {"global table", "rgb", {0, 0, 3, 2, "rgbbgr"}},
      {"local table", "rb", {0, 0, 2, 2, "kyyg", -1, 0, 0, "kgy"}},
      {"transparent index", "krg", {0, 0, 3, 1, "krg", 0, 0, 'k'}},
      {"index past the table", "rg", {0, 0, 2, 1, "rz"}},
      {"frame smaller than the screen", "rg", {1, 0, 1, 1, "g"}},
  };
  TempDir dir;
  // Any readable GIF serves as the path handed to LoadFromPicture; only the pictures built per
  // case are compared.
  const std::string path = WriteGif(dir, "any.gif", *GifPicture(1, 1, "k", {{0, 0, 1, 1, "k"}}));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto picture = GifPicture(3, 2, c.Global, {c.Frame});
    picture->PaintOptions &= uint16_t(~dfDither);  // as ReadGifPicture reads
    TWorkGifImage opened;
    opened.LoadFromPicture(*picture, path);
    // A second picture is built from the same case for the rendering path, so each path starts
    // from its own untouched input.
    auto again = GifPicture(3, 2, c.Global, {c.Frame});
    again->PaintOptions &= uint16_t(~dfDither);
    TSelectBitmap rendered;
    // Assigning the picture to a plain bitmap is the screen rendering the opened document must
    // match.
    rendered.Assign(*again);
    ASSERT_EQ(opened.Image->Width(), rendered.Image->Width());
    ASSERT_EQ(opened.Image->Height(), rendered.Image->Height());
    for (int y = 0; y < rendered.Image->Height(); ++y)
      for (int x = 0; x < rendered.Image->Width(); ++x)
        EXPECT_EQ(opened.Image->Row32(y)[x], rendered.Image->Row32(y)[x]) << x << "," << y;
    EXPECT_EQ(opened.Image->PixelFormat(), rendered.Image->PixelFormat());
    EXPECT_EQ(opened.GetBitsPerPixel(), rendered.GetBitsPerPixel());
    const TWorkPalette &a = *opened.GetPalette(), &b = *rendered.GetPalette();
    ASSERT_EQ(a.Count, b.Count);
    // Depth and palette must match entry for entry as well as the pixels.
    for (int i = 0; i < a.Count; ++i) EXPECT_EQ(EntryColor(a.Entries[i]), EntryColor(b.Entries[i])) << i;
  }
}

// The picture's own writer against the group's frame writer, which the save
// used before: the same file, byte for byte.
TEST(GifImageFile, SaveWritesWhatTheGroupsFrameWriterWrites) {
  struct TCase {
    const char* Name;
    Rows Pixels;
    std::string Palette;
    char Transparent;  // 0: opaque
    bool Interlaced;
  };
  const TCase cases[] = {
      {"opaque", {"rgb", "bgr"}, "rgb", 0, false},
      {"see-through border cropped", {".....", ".rg..", ".g...", "....."}, ".rg", '.', false},
      {"nothing shows", {"..", ".."}, ".r", '.', false},
      {"transparent colour snaps to its nearest entry", {"yr", "ry"}, "rg", 'y', false},
      {"a colour the table lacks joins it", {"rgy", "kkb"}, "rgb", 0, false},
      {"every entry shows: one is added", {"rgbk", "...."}, "rgbk", '.', false},
      {"interlaced with a comment", {"rg", "gr", "bb", "rb", "gg"}, "rgb", 0, true},
  };
  TempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case becomes an 8-bit GIF document whose palette is then replaced by the case's
    // entries.
    auto image = Picture<TWorkGifImage>(c.Pixels, 8);
    TWorkPalette& palette = *image->GetPalette();
    palette.Count = uint16_t(c.Palette.size());
    for (size_t i = 0; i < c.Palette.size(); ++i) palette.Entries[i] = ColorEntry(ColorOf(c.Palette[i]));
    // The transparent flag and colour are set separately; 0 leaves the image opaque.
    image->SetTransparent(c.Transparent != 0);
    if (c.Transparent) image->SetTransparentColor(ColorOf(c.Transparent));
    image->Interlaced = c.Interlaced;
    if (c.Interlaced) image->Comments.Add("note");
    image->SaveToFile(dir.File("own.gif"));

    // The reference file: a fresh picture with the same compression and global table, written by
    // WriteGifPicture with no delay or disposal, the global table and the transparent colour
    // snapped.
    const std::unique_ptr<TGIFImage> picture = NewGifPicture(image->Compression);
    LoadColorTable(picture->HeaderColorMap(), palette);
    picture->SetWidth(image->Image->Width());
    picture->SetHeight(image->Image->Height());
    TFrameWay way;
    way.Comments = &image->Comments;
    way.Interlaced = image->Interlaced;
    way.Delay = 0;
    way.Disposal = 0;
    way.GlobalTable = true;
    way.SnapTransparent = true;
    WriteGifPicture(*picture, *image, way);
    picture->SaveToFile(dir.File("group.gif"));
    EXPECT_EQ(ReadAll(dir.File("own.gif")), ReadAll(dir.File("group.gif")));
  }
}

TEST(GifImageFile, ACommentAfterThePictureStaysAfterIt) {
  TempDir dir;
  auto picture = GifPicture(3, 2, ".krg", {{0, 0, 3, 2, "rkg.kr", 0, 0, 'k', "", false, "note"}});
  // 0x3B is the GIF trailer, so the file must end with it before anything is spliced in.
  std::vector<uint8_t> bytes = ReadAll(WriteGif(dir, "c.gif", *picture));
  ASSERT_EQ(bytes.back(), 0x3B);
  const std::vector<uint8_t> after = {0x21, 0xFE, 5, 'a', 'f', 't', 'e', 'r', 0, 0x3B};
  bytes.pop_back();
  // The trailer is removed and re-added after the extra bytes, placing them after the picture's
  // data.
  bytes.insert(bytes.end(), after.begin(), after.end());
  WriteAll(dir.File("in.gif"), bytes);
  TWorkGifImage image;
  image.LoadFromFile(dir.File("in.gif"));
  // A stroke copies the edit buffer back: a plain bitmap keeps both.
  TSelectBitmap buffer;
  buffer.Assign(image);
  // After this bitmap round trip the saved file must still end with the same bytes, and the reload
  // below splits the two comments between Comments and EndComments.
  image.Assign(buffer);
  image.SaveToFile(dir.File("out.gif"));
  const std::vector<uint8_t> saved = ReadAll(dir.File("out.gif"));
  ASSERT_GE(saved.size(), after.size());
  EXPECT_EQ(std::vector<uint8_t>(saved.end() - after.size(), saved.end()), after);
  TWorkGifImage back;
  back.LoadFromFile(dir.File("out.gif"));
  EXPECT_EQ(back.Comments.Text(), "note\r\n");
  EXPECT_EQ(back.EndComments.Text(), "after\r\n");
}

TEST(GifImageFile, RunLengthCompressionIsWrittenAndMarksOnlyOnChange) {
  TempDir dir;
  // Thirty pixels alternating red and green.
  const std::string row = "rgrgrgrgrgrgrgrgrgrgrgrgrgrgrg";
  auto image = Picture<TWorkGifImage>({row}, 8);
  image->SetCompression(image->Compression);
  EXPECT_FALSE(image->Modified);
  image->SetCompression(1);
  EXPECT_TRUE(image->Modified);
  image->SaveToFile(dir.File("r.gif"));
  const std::vector<uint8_t> file = ReadAll(dir.File("r.gif"));
  TGIFImage saved;
  saved.LoadFromFile(dir.File("r.gif"));
  // The saved indices are read back and encoded both ways with the same frame writer, so the file
  // can be searched for each encoding.
  const uint8_t* pixels = saved.Frames.FrameAt(0)->PixelRow(0);
  const std::vector<uint8_t> indices(pixels, pixels + 30);
  auto coded = [&](int compression) {
    plat::TMemoryStream s;
    WriteGIFFramePixels(s, indices.data(), 30, 1, false, 8, 256, compression, nullptr);
    return s.Bytes();
  };
  auto contains = [&](const std::vector<uint8_t>& part) {
    return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
  };
  // The two encodings must differ, or the containment checks below could not tell them apart.
  ASSERT_NE(coded(0), coded(1));
  EXPECT_TRUE(contains(coded(1)));
  EXPECT_FALSE(contains(coded(0)));
}

TEST(GifDocuments, ReadErrorsLeaveTheDocumentAsItWas) {
  TempDir dir;
  // A GIF89a signature followed by only two more bytes, too short to hold a screen descriptor.
  WriteAll(dir.File("bad.gif"), {'G', 'I', 'F', '8', '9', 'a', 4, 0});
  TGifImageGroup group;
  EXPECT_THROW(group.LoadFromFile(dir.File("bad.gif")), plat::EInvalidGraphic);
  EXPECT_EQ(group.Count(), 0);
  EXPECT_TRUE(group.FileName.empty());
  auto image = Picture<TWorkGifImage>({"rg"}, 8);
  EXPECT_THROW(image->LoadFromFile(dir.File("bad.gif")), plat::EInvalidGraphic);
  EXPECT_EQ(RowsOf(*image->Image), Rows{"rg"});
}

}  // namespace
