// JPEGs that libjpeg decodes open: damage inside the data, and a file cut
// short, that one with a warning naming the file; edited, they save what
// was shown.
#include <gtest/gtest.h>

#include <memory>

#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "testsupport/PeerTools.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"

using namespace fixtures;

namespace {

using TBytes = std::vector<uint8_t>;

// Where the coded data of the first scan starts.
size_t FirstScanData(const TBytes& b) {
  for (size_t i = 2; i + 3 < b.size();) {
    const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
    if (b[i + 1] == 0xDA) return i + 2 + length;
    i += 2 + length;
  }
  return b.size();
}

struct TJpegOpened {
  std::string Error;
  std::unique_ptr<plat::TBitmap> Picture = std::make_unique<plat::TBitmap>();
  std::vector<std::string> Warnings;
};

TJpegOpened OpenJpeg(const std::string& path) {
  plat::TScriptedMessages messages;
  plat::Services::Install(&messages);
  TJpegOpened opened;
  try {
    TWorkJpeg doc;
    doc.LoadFromFile(path);
    opened.Picture->Assign(*doc.Image);
  } catch (const plat::Exception& e) {
    opened.Error = e.what();
  }
  plat::Services::Install(static_cast<plat::TMessageService*>(nullptr));
  for (const auto& call : messages.Calls) opened.Warnings.push_back(call.Text);
  return opened;
}

// Opened, a pixel edited as a command does, and saved to out: the save
// keeps the blocks the reader made of the file.
void EditAndSave(const std::string& path, const std::string& out) {
  plat::TScriptedMessages messages;
  plat::Services::Install(&messages);
  TWorkJpeg doc;
  doc.LoadFromFile(path);
  auto before = doc.UndoState();
  doc.Image->SetPixelColor(400, 400, plat::clWhite);
  doc.PushUndoState(std::move(before));
  doc.SaveToFile(out);
  plat::Services::Install(static_cast<plat::TMessageService*>(nullptr));
}

bool SameJpegRow(const plat::TBitmap& a, const plat::TBitmap& b, int y) {
  for (int x = 0; x < a.Width(); ++x)
    if (a.PixelColor(x, y) != b.PixelColor(x, y)) return false;
  return true;
}

}  // namespace

TEST(JpegDamage, WhatLibjpegDecodesOpens) {
  TempDir dir;
  const std::string whole = dir.File("grey.jpg");
  int status = -1;
  // Grain, so that a picture coded again shows.
  const std::string out =
      Shell("convert -size 500x500 gradient: -seed 3 -attenuate 0.2 +noise Uniform -colorspace gray " + whole, &status);
  ASSERT_EQ(status, 0) << "ImageMagick is needed: " << out;
  const TBytes bytes = ReadAll(whole);
  const TJpegOpened original = OpenJpeg(whole);
  ASSERT_EQ(original.Error, "");
  ASSERT_EQ(original.Warnings.size(), 0u);

  // A writer of metadata put its EXIF block into the middle of the picture's data.
  TBytes exif = {0xFF, 0xE1, 0, 22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
  exif.insert(exif.end(), 4, 0xFF);
  TBytes damaged = bytes;
  const size_t data = FirstScanData(bytes);
  damaged.insert(damaged.begin() + long(data + (bytes.size() - data) / 2), exif.begin(), exif.end());
  const TBytes cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));

  const struct {
    const char* Name;
    const char* File;
    TBytes Bytes;
    bool Warned;
  } cases[] = {{"an EXIF block inside the data", "exif.jpg", damaged, false},
               {"cut at half its length", "half.jpg", cut, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File(c.File);
    WriteAll(path, c.Bytes);
    const TJpegOpened opened = OpenJpeg(path);
    ASSERT_EQ(opened.Error, "");
    ASSERT_EQ(opened.Picture->Width(), 500);
    ASSERT_EQ(opened.Picture->Height(), 500);
    // The rows before the damage are the picture's own.
    for (int y = 0; y < 100; ++y) EXPECT_TRUE(SameJpegRow(*opened.Picture, *original.Picture, y)) << y;
    ASSERT_EQ(opened.Warnings.size(), c.Warned ? 1u : 0u);
    if (c.Warned) {
      EXPECT_NE(opened.Warnings[0].find(path), std::string::npos) << opened.Warnings[0];
    }
    // Saved after an edit, whole, showing what it showed outside the edited block.
    const std::string saved = dir.File(std::string("saved_") + c.File);
    ASSERT_NO_THROW(EditAndSave(path, saved));
    const TJpegOpened again = OpenJpeg(saved);
    ASSERT_EQ(again.Error, "");
    EXPECT_EQ(again.Warnings.size(), 0u);
    int changed = 0;
    for (int y = 0; y < 500; ++y) changed += y / 8 != 400 / 8 && !SameJpegRow(*again.Picture, *opened.Picture, y);
    EXPECT_EQ(changed, 0) << "rows coded again";
  }
}
