#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gif/GIFCoding.h"
#include "testsupport/CaseCost.h"
#include "testsupport/LongestStrings.h"
#include "gif/tests/stream_helpers.h"

namespace {

const TBytes kHeader =
    Concat({Text("GIF89a"), Bytes({4, 0, 4, 0, 0x91, 0, 0}), Bytes({0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255})});
const TBytes kPixels = Bytes({0x02, 0x03, 0x44, 0x34, 0x05, 0x00});

TBytes Image(int left, int top, int w, int h, const TBytes& data = kPixels) {
  return Concat({Bytes({0x2C, left & 0xFF, left >> 8, top & 0xFF, top >> 8, w & 0xFF, w >> 8, h & 0xFF, h >> 8, 0}), data});
}

// Loads and answers the error text, "" for success; anything but GIFException fails the test.
std::string Outcome(const TBytes& data, TTestPicture& pic) {
  try {
    LoadPicture(pic, data);
    return "";
  } catch (const GIFException& e) {
    return e.what();
  }
}

}  // namespace

TEST(StreamBadInput, TruncatedAtEveryOffset) {
  TBytes loop = Concat({Bytes({0x21, 0xFF, 11}), Text("NETSCAPE2.0"), Bytes({3, 1, 0, 0, 0})});
  TBytes app = Concat({Bytes({0x21, 0xFF, 11}), Text("XMP DataXMP"), Bytes({3, 1, 2, 3, 0})});
  TBytes text = Concat({Bytes({0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 2}), Text("ab"), Bytes({0})});
  TBytes file = Concat({kHeader, loop, Bytes({0x21, 0xFE, 2, 'h', 'i', 0}), Bytes({0x21, 0xF9, 4, 1, 5, 0, 3, 0}),
                        Image(0, 0, 2, 2), app, text, Image(2, 2, 2, 2), Bytes({0x3B})});
  TTestPicture whole;
  ASSERT_EQ(Outcome(file, whole), "");
  ASSERT_EQ(whole.Frames.ItemCount(), 2);
  for (size_t n = 0; n < file.size(); ++n) {
    TTestPicture pic;
    TBytes cut(file.begin(), file.begin() + long(n));
    std::string error = Outcome(cut, pic);
    if (n < 13) {
      EXPECT_EQ(error, "Premature end of data") << n;
    }
    // Whatever was read can be written again unless there is nothing or it refers to no table.
    if (error.empty() && pic.Frames.ItemCount() > 0) {
      try {
        SavePicture(pic);
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color not in color table") << n;
      }
    }
  }
}

TEST(StreamBadInput, OddButReadable) {
  // Frames outside the screen stay where they are and are written back so.
  TTestPicture outside;
  TBytes file = Concat({kHeader, Image(100, 200, 2, 2), Bytes({0x3B})});
  ASSERT_EQ(Outcome(file, outside), "");
  EXPECT_EQ(outside.Frames.FrameAt(0)->BoundsRect(), plat::Rect(100, 200, 102, 202));
  EXPECT_EQ(outside.Width(), 4);
  TBytes expected = file;
  expected[4] = '7';  // nothing in it needs 89a
  EXPECT_EQ(SavePicture(outside), expected);

  // A comment of endless sub-blocks without a terminator ends with the data.
  TBytes chain = Bytes({0x21, 0xFE});
  for (int i = 0; i < 20000; ++i) chain.insert(chain.end(), {1, 'x'});
  TTestPicture comment;
  ASSERT_EQ(Outcome(Concat({kHeader, chain}), comment), "");
  EXPECT_EQ(dynamic_cast<TGIFCommentExtension*>(comment.Frames.FrameAt(0)->ExtensionList.ExtensionAt(0))->Lines.Count(),
            20000);
}

namespace {

TBytes Screen(int w, int h) {
  return Concat({Text("GIF89a"), Bytes({w & 0xFF, w >> 8, h & 0xFF, h >> 8, 0x91, 0, 0}),
                 Bytes({0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255})});
}

}  // namespace

// Sizes the data cannot justify are refused before they are allocated, by
// a message that names them, and the rest is rendered quickly.
TEST(StreamBadInput, SizesTheDataCannotHold) {
  const TBytes noData = Bytes({0x02, 0x00});
  struct Case {
    const char* Name;
    TBytes File;
    const char* Error;
  } cases[] = {
      {"a 1 x 1 frame on a screen of 26000 x 26000", Concat({Screen(26000, 26000), Image(0, 0, 1, 1), Bytes({0x3B})}),
       "Logical screen of 26000 x 26000 pixels is too large"},
      {"a frame of 32000 x 32000 without data", Concat({Screen(4, 4), Image(0, 0, 32000, 32000, noData), Bytes({0x3B})}),
       "Frame of 32000 x 32000 pixels is too large for its data"},
      {"a zero-sized frame on a screen of 16000 x 16000", Concat({Screen(16000, 16000), Image(0, 0, 0, 0), Bytes({0x3B})}),
       "Frame of 16000 x 16000 pixels is too large for its data"},
      {"a frame of 256 x 256 without data", Concat({Screen(4, 4), Image(0, 0, 256, 256, noData), Bytes({0x3B})}), ""},
      {"a 1 x 1 frame on a screen of 1000 x 1000", Concat({Screen(1000, 1000), Image(0, 0, 1, 1), Bytes({0x3B})}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    const TCaseCost cost = CostOf([&] {
      TGIFImage picture;
      plat::TBufferStream in(c.File.data(), int64_t(c.File.size()));
      try {
        picture.LoadFromStream(in);
        ASSERT_NE(picture.WholeBitmap(), nullptr);
      } catch (const GIFException& e) {
        error = e.what();
      }
    });
    EXPECT_EQ(error, c.Error);
    EXPECT_LT(cost.Seconds, kBadInputSeconds);
    EXPECT_LT(cost.Kilobytes, kBadInputKilobytes);
  }
}

// A screen 0 pixels on a side, which some writers leave, is the frames'
// extent there and at least one pixel; no picture is written with a screen
// of no pixels or without an image, so no file others refuse.
TEST(StreamBadInput, AScreenOfNoPixelsOpensAtLeastOneByOneAndIsNeverWritten) {
  struct Case {
    const char* Name;
    TBytes File;
    int Width, Height;
  } cases[] = {
      // The data ends after the frame's first block.
      {"0 x 32, a 1 x 1 frame far below, cut short", Concat({Screen(0, 32), Image(0, 200, 1, 1, Bytes({0x02, 0x02, 0x44, 0x01}))}),
       1, 32},
      {"0 x 0, a 2 x 2 frame at 3, 2", Concat({Screen(0, 0), Image(3, 2, 2, 2), Bytes({0x3B})}), 5, 4},
      {"5 x 0 without a frame", Concat({Screen(5, 0), Bytes({0x3B})}), 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage picture;
    plat::TBufferStream in(c.File.data(), int64_t(c.File.size()));
    picture.LoadFromStream(in);
    EXPECT_EQ(picture.Width(), c.Width);
    EXPECT_EQ(picture.Height(), c.Height);
  }

  const std::string path = (std::filesystem::temp_directory_path() / "brixel-screen-test.gif").string();
  std::filesystem::remove(path);
  TGIFImage none;
  none.SetWidth(4);
  none.SetHeight(4);
  EXPECT_THROW(none.SaveToFile(path), GIFException);
  TGIFImage flat;
  SetColors(flat.HeaderColorMap(), {plat::clBlack, plat::clWhite});
  AddFrame(flat, 0, 0, 2, 2, Bytes({1}));
  flat.ScreenHeader.SetScreenHeight(0);
  EXPECT_THROW(flat.SaveToFile(path), GIFException);
  EXPECT_FALSE(std::filesystem::exists(path));
  flat.ScreenHeader.SetScreenHeight(2);
  flat.SaveToFile(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

// The estimate a frame's allocation rests on holds the most the decoder shows
// from data made to show the most, and is not far above it.
TEST(StreamBadInput, TheDataEstimateIsWhatTheDecoderCanShow) {
  for (int codeSize : {0, 2, 8, 11}) {
    for (size_t bytes : {size_t(3), size_t(60), size_t(800), size_t(6000), size_t(9000)}) {
      SCOPED_TRACE(testing::Message() << "code size " << codeSize << ", " << bytes << " bytes");
      const TBytes data = LongestStrings(codeSize, bytes);
      plat::TBufferStream in(data.data(), int64_t(data.size()));
      const int64_t bound = MaxGIFFramePixels(in);
      EXPECT_EQ(in.Position(), 0);
      std::vector<uint8_t> pixels(size_t(bound) + 4096, 1);
      ReadGIFFramePixels(in, pixels.data(), int(pixels.size()), 1, false, 1, nullptr);
      const int64_t shown = std::count(pixels.begin(), pixels.end(), 0);
      EXPECT_LE(shown, bound);
      EXPECT_LE(bound, shown + shown / 16 + 2 * 4097);
    }
  }
  // A frame of 4096 x 4096 needs more than its 780 bytes at code size 0 can
  // hold; counted as 8 codes a byte of up to 4096 pixels each it fitted.
  const TBytes data = LongestStrings(0, 780);
  plat::TBufferStream in(data.data(), int64_t(data.size()));
  EXPECT_LT(MaxGIFFramePixels(in), 300000);
}
