/*
 * Exercises extension blocks through whole-file round trips and single-item writes. It covers the
 * graphic control block and its link to the frame, the loop application block in its accepted
 * forms, and unknown application, comment and plain-text blocks kept byte for byte. It also covers
 * the errors for malformed blocks, warnings that let a load carry on, and the label registries.
 * Test files are built from a fixed header with a 2x2 screen and a four-entry table, extension
 * blocks, one small image and the trailer byte, and they are loaded and saved through the shared
 * helpers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gif/tests/stream_helpers.h"

namespace {

// The header is followed by 12 table bytes, that is four RGB entries.
const TBytes kHeader2x2 =
    Concat({Text("GIF89a"), Bytes({2, 0, 2, 0, 0x91, 0, 0}), Bytes({0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255})});
// One image at 0,0 sized 2x2 with its compressed data, introduced by 0x2C.
const TBytes kImage = Bytes({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x02, 0x03, 0x44, 0x34, 0x05, 0x00});
// The control block that the first test writes: delay 10, disposal 2 and transparent index 3 with
// the transparency flag on.
const TBytes kGce = Bytes({0x21, 0xF9, 0x04, 0x09, 0x0A, 0x00, 0x03, 0x00});

// The header, then the given blocks in order, then the trailer byte 0x3B.
TBytes File(std::initializer_list<TBytes> blocks) {
  TBytes f = kHeader2x2;
  for (const TBytes& b : blocks) f.insert(f.end(), b.begin(), b.end());
  f.push_back(0x3B);
  return f;
}

TBytes AppBlock(const std::string& id, const TBytes& subBlocks) {
  // Introducer, label and block size 11, then the id text. The caller passes an 11-character id
  // and sub-blocks that end with their zero.
  return Concat({Bytes({0x21, 0xFF, 11}), Text(id), subBlocks});
}

// Loads the file and answers the written-back bytes.
TBytes RoundTrip(TTestPicture& pic, const TBytes& file) {
  LoadPicture(pic, file);
  return SavePicture(pic);
}

// Answers the message of the GIFException the load throws, or an empty string when the load
// finishes.
std::string ErrorOf(const TBytes& file) {
  TTestPicture pic;
  try {
    LoadPicture(pic, file);
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(StreamExtensions, GraphicControlBytesAndFrameLinks) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 1, 1, {});
  auto* gce = new TGIFGraphicControlExtension(f);
  f->ExtensionList.Append(gce);
  // A fresh control block writes every field as zero.
  EXPECT_EQ(SaveItem(*gce), Bytes({0x21, 0xF9, 4, 0, 0, 0, 0, 0}));
  gce->SetFrameDelay(10);
  gce->SetDisposalMethod(2);
  gce->SetTransparentIndex(3);
  gce->SetHasTransparency(true);
  // Turning transparency on marks the owning frame Transparent at once.
  EXPECT_TRUE(f->Transparent);
  EXPECT_EQ(SaveItem(*gce), kGce);
  gce->SetDisposalMethod(9);  // only three bits
  // Only the low three bits of 9 are kept, which gives 1.
  EXPECT_EQ(gce->DisposalMethod(), 1);

  // Read back: the last one before the image is the frame's, as readers take
  // it; freeing another one leaves the frame's alone.
  const TBytes opaque = Bytes({0x21, 0xF9, 0x04, 0x04, 0x05, 0x00, 0x00, 0x00});
  TTestPicture back;
  // Both control blocks stay in the frame's list and are written back where they stood.
  EXPECT_EQ(RoundTrip(back, File({kGce, opaque, kImage})), File({kGce, opaque, kImage}));
  TGIFSubImage* g = back.Frames.FrameAt(0);
  EXPECT_FALSE(g->Transparent);
  ASSERT_EQ(g->ExtensionList.ItemCount(), 2);
  // The frame links the second, later block, so its delay is 5 and the frame is not transparent.
  EXPECT_EQ(g->GraphicControl, g->ExtensionList.ExtensionAt(1));
  EXPECT_EQ(g->GraphicControl->FrameDelay(), 5);
  // Freeing the first block removes it from the list, and the frame's link still reaches the
  // remaining one.
  delete g->ExtensionList.ExtensionAt(0);
  EXPECT_EQ(g->GraphicControl, g->ExtensionList.ExtensionAt(0));
  // Freeing the last control block clears the frame's link and empties the list.
  delete g->ExtensionList.ExtensionAt(0);
  EXPECT_EQ(g->GraphicControl, nullptr);
  EXPECT_EQ(g->ExtensionList.ItemCount(), 0);

  // A plain-text block takes the control block before it: the image has none.
  const TBytes plain = Concat({Bytes({0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 3}), Text("txt"), Bytes({0})});
  TTestPicture text;
  EXPECT_EQ(RoundTrip(text, File({kGce, plain, kImage})), File({kGce, plain, kImage}));
  EXPECT_EQ(text.Frames.FrameAt(0)->GraphicControl, nullptr);
  EXPECT_FALSE(text.Frames.FrameAt(0)->Transparent);
}

TEST(StreamExtensions, TransparentIndexChecksTheActiveTable) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 1, 1, {});
  auto* gce = new TGIFGraphicControlExtension(f);
  f->ExtensionList.Append(gce);
  // With no colour table at all, any index is stored as given.
  gce->SetTransparentIndex(200);  // no table at all
  EXPECT_EQ(gce->TransparentIndex(), 200);
  for (int i = 0; i < 16; ++i) f->LocalColorMap.AddColor(plat::TColor(i));
  // With 16 local entries, 200 is out of range: it warns and stores 0.
  gce->SetTransparentIndex(200);
  EXPECT_EQ(gce->TransparentIndex(), 0);
  EXPECT_EQ(pic.Warnings, std::vector<std::string>{"Invalid color index"});
  // SetTransparentRGB looks the colour up in the table, and TColor(7) is entry 7.
  gce->SetTransparentRGB(plat::TColor(7));
  EXPECT_EQ(gce->TransparentIndex(), 7);
  // White is not among the 16 entries, so it gets index 16 and reads back as white. Setting a
  // colour does not turn transparency on.
  gce->SetTransparentRGB(plat::clWhite);
  EXPECT_EQ(gce->TransparentIndex(), 16);
  EXPECT_EQ(gce->TransparentRGB(), plat::clWhite);
  EXPECT_FALSE(gce->HasTransparency());
}

TEST(StreamExtensions, LoopExtensionForms) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 1, 1, {});
  auto* loop = new TGIFAppExtNSLoop(f);
  f->ExtensionList.Append(loop);
  // By default only sub-block id 1 with loop count 0 is written, and no buffer-size sub-block.
  EXPECT_EQ(SaveItem(*loop), AppBlock("NETSCAPE2.0", Bytes({3, 1, 0, 0, 0})));
  loop->BufferSize = 4096;
  loop->LoopCount = 3;
  // A buffer size adds sub-block id 2 holding 4096 as four little-endian bytes: 0, 0x10, 0, 0.
  EXPECT_EQ(SaveItem(*loop), AppBlock("NETSCAPE2.0", Bytes({3, 1, 3, 0, 5, 2, 0, 0x10, 0, 0, 0})));

  struct Case {
    std::string id;
    TBytes data;
    int loopCount;
    TBytes written;
    bool streamEnds;  // the stream ends where the next sub-block size is expected
  } cases[] = {
      {"ANIMEXTS1.0", Bytes({3, 1, 7, 0, 0}), 7, Bytes({3, 1, 7, 0, 0}), false},
      {"NETSCAPE2.0", Bytes({3, 9, 2, 1, 0}), 258, Bytes({3, 1, 2, 1, 0}), false},  // only the low bits count
      {"NETSCAPE2.0", Bytes({4, 3, 9, 9, 9, 3, 1, 5, 0, 0}), 5, Bytes({3, 1, 5, 0, 0}), false},  // id 3 skipped
      {"NETSCAPE2.0", Bytes({3, 1, 4, 0}), 4, Bytes({3, 1, 4, 0, 0}), true},
  };
  for (const Case& c : cases) {
    TTestPicture back;
    // Cases where the stream ends hold no image and no trailer, so the only frame is the one that
    // carries the extension.
    TBytes file = c.streamEnds ? Concat({kHeader2x2, AppBlock(c.id, c.data)}) : File({AppBlock(c.id, c.data), kImage});
    LoadPicture(back, file);
    ASSERT_GE(back.Frames.ItemCount(), 1) << c.id;
    auto* got = dynamic_cast<TGIFAppExtNSLoop*>(back.Frames.FrameAt(0)->ExtensionList.ExtensionAt(0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->LoopCount, c.loopCount);
    EXPECT_EQ(SaveItem(*got), AppBlock(c.id, c.written));
  }
  // A loop sub-block shorter than its id needs (2 bytes for id 1, 4 for id 2) is rejected as
  // invalid data.
  EXPECT_EQ(ErrorOf(File({AppBlock("NETSCAPE2.0", Bytes({2, 1, 0, 0})), kImage})), "Invalid GIF data");
  EXPECT_EQ(ErrorOf(File({AppBlock("NETSCAPE2.0", Bytes({4, 2, 0, 0, 0, 0})), kImage})), "Invalid GIF data");
}

TEST(StreamExtensions, RawApplicationBlocksRoundTrip) {
  const TBytes unknown = AppBlock("XMP DataXMP", Bytes({4, 'a', 'b', 'c', 'd', 1, 0xFF, 0}));
  const TBytes comment = Concat({Bytes({0x21, 0xFE, 2}), Text("hi"), Bytes({0})});
  const TBytes plain = Concat({Bytes({0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 3}), Text("txt"), Bytes({0})});
  TTestPicture pic;
  TBytes file = File({unknown, comment, plain, kGce, kImage});
  // A file with unknown application, comment, plain-text and control blocks before one image comes
  // back byte for byte.
  EXPECT_EQ(RoundTrip(pic, file), file);
  TGIFExtensionList& list = pic.Frames.FrameAt(0)->ExtensionList;
  auto* raw = dynamic_cast<TGIFUnknownAppExtension*>(list.ExtensionAt(0));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->IdentifierText(), "XMP DataXMP");
  // The unknown block keeps its two data sub-blocks, of sizes 4 and 1.
  EXPECT_EQ(raw->Blocks.size(), 2u);
  EXPECT_EQ(dynamic_cast<TGIFCommentExtension*>(list.ExtensionAt(1))->Lines[0], "hi");
  EXPECT_EQ(dynamic_cast<TGIFTextExtension*>(list.ExtensionAt(2))->Lines[0], "txt");

  // Block size 10: the identifier takes the first data size byte and is written with size 11.
  TTestPicture ten;
  TBytes shortId = Concat({Bytes({0x21, 0xFF, 10}), Text("ABCDEFGHIJ"), Bytes({2, 7, 8, 0})});
  TBytes out = RoundTrip(ten, File({shortId, kImage}));
  auto* rawTen = dynamic_cast<TGIFUnknownAppExtension*>(ten.Frames.FrameAt(0)->ExtensionList.ExtensionAt(0));
  ASSERT_NE(rawTen, nullptr);
  // Identifier[10] holds the first data size byte, 2.
  EXPECT_EQ(rawTen->Identifier[10], 2);
  // Written with size 11, the byte 2 appears twice: once closing the identifier and once as the
  // sub-block's size.
  EXPECT_EQ(SaveItem(*rawTen), Concat({Bytes({0x21, 0xFF, 11}), Text("ABCDEFGHIJ"), Bytes({2, 2, 7, 8, 0})}));

  // Block size 12: the extra byte is skipped and the data is kept as raw blocks.
  TTestPicture twelve;
  LoadPicture(twelve, File({Concat({Bytes({0x21, 0xFF, 12}), Text("NETSCAPE2.0"), Bytes({'!', 1, 9, 0})}), kImage}));
  auto* rawTwelve = dynamic_cast<TGIFUnknownAppExtension*>(twelve.Frames.FrameAt(0)->ExtensionList.ExtensionAt(0));
  ASSERT_NE(rawTwelve, nullptr);
  ASSERT_EQ(rawTwelve->Blocks.size(), 1u);
  // The identifier reads like the loop block's, yet with a 12-byte header it is kept as an unknown
  // block. After '!' is skipped, its one sub-block holds 9.
  EXPECT_EQ(rawTwelve->Blocks[0]->Data[0], 9);
}

TEST(StreamExtensions, BadBlocks) {
  struct Case {
    TBytes block;
    const char* message;
  } cases[] = {
      {Bytes({0x21, 0x02, 0}), "Unknown extension type"},
      {Bytes({0x21, 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), "Unsupported Application Extension block size"},
      {Concat({Bytes({0x21, 0xFE, 5}), Text("ab")}), "Premature end of data"},
      {Concat({Bytes({0x21, 0x01, 12, 0, 0})}), "Premature end of data"},
      {Concat({AppBlock("XMP DataXMP", Bytes({9, 1}))}), "Premature end of data"},
  };
  // Each malformed block is the last thing in the file, and the expected text is the GIFException
  // message the load throws.
  for (const Case& c : cases) {
    TBytes file = Concat({kHeader2x2, c.block});
    EXPECT_EQ(ErrorOf(file), c.message);
  }
  // The stream ends inside the application block's size or 10-byte identifier.
  EXPECT_EQ(ErrorOf(Concat({kHeader2x2, Bytes({0x21, 0xFF})})), "Unknown extension type");
  // Only two of the ten identifier bytes are present.
  EXPECT_EQ(ErrorOf(Concat({kHeader2x2, Bytes({0x21, 0xFF, 10, 'A', 'B'})})), "Unknown extension type");

  // An extension read on its own checks its introducer and label.
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 1, 1, {});
  TGIFCommentExtension comment(f);
  // A first byte other than 0x21 is rejected, and a control-block label read by a comment instance
  // is an internal error.
  for (auto [data, message] : {std::pair{Bytes({0x2C, 0xFE, 0}), "Invalid extension introducer"},
                               std::pair{Bytes({0x21, 0xF9, 0}), "Internal error: Extension Instance does not match Extension Label"}}) {
    plat::TBufferStream s(data.data(), int64_t(data.size()));
    try {
      comment.LoadFromStream(s);
      ADD_FAILURE() << message;
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(StreamExtensions, WarningsKeepLoading) {
  // Zeros between the control block and the image are stepped over, as
  // other readers do: the image keeps its control block.
  TTestPicture pic;
  LoadPicture(pic, File({kGce, Bytes({0, 0}), kImage}));
  EXPECT_TRUE(pic.Warnings.empty());
  ASSERT_EQ(pic.Frames.ItemCount(), 1);
  ASSERT_NE(pic.Frames.FrameAt(0)->GraphicControl, nullptr);
  EXPECT_TRUE(pic.Frames.FrameAt(0)->Transparent);
  EXPECT_EQ(pic.Frames.FrameAt(0)->GraphicControl->FrameDelay(), 10);
  // The frame's Record keeps two blocks, with Control at 0.
  EXPECT_EQ(pic.Frames.FrameAt(0)->Record.Blocks.size(), 2u);
  EXPECT_EQ(pic.Frames.FrameAt(0)->Record.Control, 0);

  // A control block cut short warns and does not apply its flag.
  TTestPicture cut;
  // The block announces 4 data bytes but only one follows. The load warns twice and still yields a
  // frame, without applying flag byte 1.
  LoadPicture(cut, Concat({kHeader2x2, Bytes({0x21, 0xF9, 4, 1})}));
  // The short block warns first, then the missing trailer.
  EXPECT_EQ(cut.Warnings, (std::vector<std::string>{"Premature end of data", "Data ends before the trailer"}));
  ASSERT_EQ(cut.Frames.ItemCount(), 1);
  EXPECT_FALSE(cut.Frames.FrameAt(0)->Transparent);
}

TEST(StreamExtensions, RegistriesLatestWins) {
  // A registered label answers its class, and an unknown one answers nullptr.
  EXPECT_EQ(ExtensionRegistry().FindExtension(0xF9), &TGIFGraphicControlExtension::Class);
  EXPECT_EQ(ExtensionRegistry().FindExtension(0x02), nullptr);
  TExtensionList list;
  list.AddExtension(0xFE, &TGIFCommentExtension::Class);
  list.AddExtension(0xFE, &TGIFTextExtension::Class);
  // When a label is registered twice, the later class is the one found.
  EXPECT_EQ(list.FindExtension(0xFE), &TGIFTextExtension::Class);
  std::array<uint8_t, 11> id{};
  // The application id is matched as 11 raw bytes with no terminator.
  std::memcpy(id.data(), "ANIMEXTS1.0", 11);
  EXPECT_EQ(AppExtensionRegistry().FindAppExtension(id), &TGIFAppExtNSLoop::Class);
}
