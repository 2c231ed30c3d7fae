// The GIF picture: defaults, palette, size limits, copying, streams, the
// clipboard and the first frame as a bitmap.
#include <gtest/gtest.h>

#include "gif/tests/picture_helpers.h"
#include "platform/system/Services.h"

namespace {

TEST(Picture, NewPictureDefaultsAndCompressionIsCopiedAtCreation) {
  // The global is read when a picture is constructed, so rle keeps method 1 after the global is
  // reset; resetting it also leaves 0 in place for later tests.
  DefaultGIFCompression = 1;
  TGIFImage rle;
  DefaultGIFCompression = 0;
  TGIFImage lzw;
  EXPECT_EQ(rle.CompressionMethod, 1);
  EXPECT_EQ(lzw.CompressionMethod, 0);
  EXPECT_TRUE(lzw.Empty());
  EXPECT_EQ(lzw.Width(), 0);
  EXPECT_EQ(lzw.Height(), 0);
  EXPECT_EQ(lzw.PaintOptions, 0x060F);
  EXPECT_EQ(lzw.ColorReduction, 6);
  EXPECT_EQ(lzw.QuantizeBits, 8);
  EXPECT_EQ(lzw.SpeedPercent, 100);
  EXPECT_EQ(lzw.BackdropColor, plat::clNone);
  EXPECT_FALSE(lzw.Equals(rle));
  EXPECT_TRUE(lzw.Equals(lzw));
}

TEST(Picture, PaletteComesFromTheTablesOrTheCube) {
  // An empty colour list gives no global table, and the frame added next has no local table
  // either, so Palette has nothing to build from.
  auto picture = NewPicture(2, 1, {});
  AddFrame(*picture, 0, 0, 2, 1, Bytes({0}));
  try {
    picture->Palette();
    FAIL() << "no table anywhere";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "No global or local color table defined");
  }
  SetColors(picture->ScreenHeader.ColorMap, {kRed, kGreen, kBlue, plat::clWhite});
  plat::HPALETTE p = picture->Palette();
  ASSERT_EQ(plat::PaletteEntryCount(p), 4);
  // The second call returns the same handle, so the palette is built once and cached.
  EXPECT_EQ(picture->Palette(), p);  // kept

  // With dfDither set, the palette is the 216-entry colour cube whether or not a global table
  // exists.
  for (bool withTable : {false, true}) {
    auto dithered = NewPicture(2, 1, {});
    if (withTable) SetColors(dithered->ScreenHeader.ColorMap, {kRed});
    dithered->PaintOptions = dfDither;
    AddFrame(*dithered, 0, 0, 2, 1, Bytes({0}));
    EXPECT_EQ(plat::PaletteEntryCount(dithered->Palette()), 216);
  }
}

TEST(Picture, ScreenCannotShrinkBelowAFrame) {
  auto picture = NewPicture(20, 20, {kRed, kGreen});
  AddFrame(*picture, 5, 5, 10, 10, Bytes({1}));
  picture->SetWidth(15);
  EXPECT_EQ(picture->Width(), 15);
  // The frame reaches x = 5+10 = 15, so 15 is accepted and 14 is refused. The asserts that follow
  // show that refused sizes leave the screen unchanged.
  EXPECT_THROW(picture->SetWidth(14), GIFException);
  EXPECT_THROW(picture->SetHeight(14), GIFException);
  EXPECT_EQ(picture->Width(), 15);
  EXPECT_EQ(picture->Height(), 20);
}

TEST(Picture, AssignCopiesFramesAndDrawingOptionsButNotItsOwnSettings) {
  auto source = NewPicture(8, 6, {kRed, kGreen, kBlue});
  AddFrame(*source, 1, 1, 3, 2, Bytes({0, 1, 2}));
  AddControl(*AddFrame(*source, 0, 0, 8, 6, Bytes({2})), 2, 40);
  source->PaintOptions = dfMasked | dfTiled;
  source->CompressionMethod = 1;
  source->QuantizeBits = 3;
  source->SpeedPercent = 300;
  source->ColorReduction = 2;
  TGIFImage copy;
  int progress = 0;
  // Only progress reports with the message "Copying..." are counted, each adding 1.
  source->OnProgress = [&](plat::TGraphic&, plat::TProgressStage, int, bool, const plat::TRect&,
                           const std::string& m) { progress += m == "Copying..."; };
  copy.Assign(*source);
  EXPECT_GE(progress, 3);
  EXPECT_FALSE(copy.OnProgress);
  EXPECT_EQ(copy.PaintOptions, dfMasked | dfTiled);
  EXPECT_EQ(copy.ColorReduction, 2);
  // The copy keeps its own defaults for compression, quantize bits and speed, while paint options
  // and colour reduction come from the source.
  EXPECT_EQ(copy.CompressionMethod, 0);
  EXPECT_EQ(copy.QuantizeBits, 8);
  EXPECT_EQ(copy.SpeedPercent, 100);
  ASSERT_EQ(copy.Frames.ItemCount(), 2);
  EXPECT_EQ(copy.Width(), 8);
  EXPECT_EQ(copy.Frames.FrameAt(1)->GraphicControl->FrameDelay(), 40);
  copy.CompressionMethod = 1;
  // Once the compression methods match, the saved bytes are identical, so frames, extensions and
  // tables were copied in full.
  EXPECT_EQ(SavePicture(copy), SavePicture(*source));
}

TEST(Picture, StreamsRoundTripAndBadDataLeavesThePositionAlone) {
  auto picture = NewPicture(5, 3, {kRed, kGreen, kBlue, plat::clBlack});
  AddFrame(*picture, 0, 0, 5, 3, Bytes({0, 1, 2, 3}));
  AddControl(*AddFrame(*picture, 1, 1, 2, 2, Bytes({3, 1})), 1, 7, 3);
  plat::TMemoryStream out;
  picture->SaveToStream(out);
  TGIFImage back;
  out.SetPosition(0);
  back.LoadFromStream(out);
  EXPECT_EQ(back.Frames.ItemCount(), 2);
  EXPECT_TRUE(back.AnyFrameTransparent());
  // Reloading and saving again reproduces the written bytes exactly.
  EXPECT_EQ(SavePicture(back), out.Bytes());

  TBytes junk = Text("xxxxNOT A GIF AT ALL");
  plat::TBufferStream in(junk.data(), int64_t(junk.size()));
  // Loading starts from a nonzero position, and a failed load must put the stream back there.
  in.SetPosition(2);
  EXPECT_THROW(back.LoadFromStream(in), GIFException);
  EXPECT_EQ(in.Position(), 2);

  TGIFImage empty;
  plat::TMemoryStream none;
  // A picture without frames cannot be saved.
  EXPECT_THROW(empty.SaveToStream(none), GIFException);
}

TEST(Picture, WholeBitmapPutsASmallFirstFrameAtItsPlace) {
  auto picture = NewPicture(6, 4, {kRed, kGreen, kBlue});
  AddFrame(*picture, 2, 1, 3, 2, Bytes({1, 2}));
  plat::TBitmap bitmap;
  bitmap.Assign(*picture);
  ASSERT_EQ(bitmap.Width(), 6);
  ASSERT_EQ(bitmap.Height(), 4);
  // The frame pattern 1,2 repeats: local pixel 0 is green. (3,1) is local position 1 and (4,2) is
  // local position 5, which is odd, so both take index 2, blue.
  EXPECT_EQ(bitmap.PixelColor(2, 1), kGreen);
  EXPECT_EQ(bitmap.PixelColor(3, 1), kBlue);
  EXPECT_EQ(bitmap.PixelColor(4, 2), kBlue);
  // Around it the background colour, as ImageMagick shows the screen no frame covers.
  EXPECT_EQ(bitmap.PixelColor(1, 1), kRed);
  // Byte 5 of the logical screen descriptor is the background index. Changing it needs DropBitmap
  // because WholeBitmap is cached.
  picture->ScreenHeader.ScreenDescriptor[5] = 2;
  picture->DropBitmap();
  EXPECT_EQ(picture->WholeBitmap()->PixelColor(5, 3), kBlue);
  // Behind a transparent frame: its transparent colour, for the document to see through.
  auto* control = new TGIFGraphicControlExtension(picture->Frames.FrameAt(0));
  picture->Frames.FrameAt(0)->ExtensionList.Append(control);
  control->SetTransparentIndex(0);
  control->SetHasTransparency(true);
  picture->DropBitmap();
  EXPECT_EQ(picture->WholeBitmap()->PixelColor(5, 3), kRed);
  EXPECT_EQ(picture->WholeBitmap(), picture->WholeBitmap());  // cached
  picture->SetWidth(7);
  // Changing the screen width discards the cached bitmap, so the next call rebuilds it at the new
  // size.
  EXPECT_EQ(picture->WholeBitmap()->Width(), 7);  // dropped and rebuilt

  // A full-size first frame is its own rendering.
  auto full = NewPicture(2, 1, {kRed, kGreen});
  AddFrame(*full, 0, 0, 2, 1, Bytes({1, 0}));
  EXPECT_EQ(BitmapColors(*full->WholeBitmap()), (std::vector<plat::TColor>{kGreen, kRed}));
}

TEST(Picture, AddFrameTakesGraphicsAndFramesOnly) {
  TGIFImage picture;
  auto bitmap = IndexedBitmap(plat::pf8bit, 3, 2, {kRed, kBlue}, {0, 1});
  // AddFrame returns the new frame's index. The first frame also gives the empty picture its size,
  // here the bitmap's width of 3.
  EXPECT_EQ(picture.AddFrame(bitmap.get()), 0);
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.AddFrame(new TGIFSubImage(&picture)), 1);
  plat::TStringList lines;
  try {
    picture.AddFrame(&lines);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Object type not supported for operation");
  }
  EXPECT_EQ(picture.Frames.ItemCount(), 2);

  // Assign from a bitmap: one frame; from something that is no graphic: a conversion error.
  TGIFImage fromBitmap;
  fromBitmap.Assign(*bitmap);
  EXPECT_EQ(fromBitmap.Frames.ItemCount(), 1);
  // The failed Assign leaves the picture empty, without the frame the earlier Assign gave it.
  EXPECT_THROW(fromBitmap.Assign(lines), plat::EConvertError);
  EXPECT_TRUE(fromBitmap.Empty());
}

TEST(Picture, ClipboardCarriesTheGIFDataAndTheBitmap) {
  plat::TMemoryClipboard clipboard;
  // An in-memory clipboard service is installed for this test. It is removed at the end with a
  // null pointer so that no later test reaches the local object.
  plat::Services::Install(&clipboard);
  auto picture = NewPicture(3, 2, {kRed, kGreen});
  AddFrame(*picture, 0, 0, 3, 2, Bytes({0, 1}));
  // Saving puts both the GIF data and a bitmap on the clipboard, and each can be loaded back by
  // its format name.
  picture->SaveToClipboardFormat();
  EXPECT_TRUE(clipboard.HasBitmap());
  TGIFImage fromGif, fromBitmap;
  fromGif.LoadFromClipboardFormat(GIFClipboardFormat);
  EXPECT_EQ(SavePicture(fromGif), SavePicture(*picture));
  fromBitmap.LoadFromClipboardFormat(BitmapClipboardFormat);
  EXPECT_EQ(fromBitmap.Width(), 3);
  // A format name other than the GIF and bitmap ones is refused with a GIFException.
  EXPECT_THROW(fromBitmap.LoadFromClipboardFormat("Text"), GIFException);
  plat::Services::Install(static_cast<plat::TClipboardService*>(nullptr));
}

}  // namespace
