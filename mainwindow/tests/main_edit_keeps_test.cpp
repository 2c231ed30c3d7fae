// What an edit leaves alone, through the window: a GIF's comment and a JPEG's
// quality survive strokes and selections (as gifsicle and ImageMagick read
// the saved files), commands that change nothing take no undo step, the
// property panel follows rotations, and group-only fields push no frame step.
#include <QComboBox>
#include <QTest>

#include <cstdlib>
#include <fstream>

#include "MainFixture.h"
#include "controls/IntegerEdit.h"
#include "documents/GifDocuments.h"
#include "testsupport/PeerTools.h"

namespace edit_keeps {

// A clipboard that says it holds a picture it cannot give.
struct TBrokenClipboard : plat::TClipboardService {
  // HasBitmap claims a picture while GetBitmap returns null, so Paste is offered but has nothing
  // to decode; the writing calls do nothing.
  bool HasBitmap() override { return true; }
  void SetBitmap(const plat::TBitmap&) override {}
  std::unique_ptr<plat::TBitmap> GetBitmap() override { return nullptr; }
  void SetData(const std::string&, const std::vector<uint8_t>&) override {}
  std::optional<std::vector<uint8_t>> GetData(const std::string&) override { return std::nullopt; }
};

}  // namespace edit_keeps

// Fixture helpers run external programs and drive the window's pencil, property panel and
// colour-mode combo.
class EditKeepsTest : public MainFixture {
protected:
  // A non-zero exit status fails the test and prints the command.
  static void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  static std::string Output(const std::string& command) { return fixtures::StdoutOf(command); }
  // Stops the test with a message when the named program is not found.
  static void NeedTool(const char* tool) {
    ASSERT_TRUE(fixtures::HaveTool(tool)) << tool << " is not installed";
  }
  void Stroke(int x0, int y0, int x1, int y1) {
    PencilBtn(*Form)->SetDown(true);
    // The tools read the pointer as well as the events.
    auto at = [this](int x, int y) {
      // Each image pixel maps to the centre of its zoomed cell; with a factor of 8, pixel (1,1)
      // lands at widget point (12,12).
      const QPoint p(x * ZoomFactor + ZoomFactor / 2, y * ZoomFactor + ZoomFactor / 2);
      const QPoint g = ZoomBox(*Form)->mapToGlobal(p);
      // The position is stored in global coordinates, as the pointer's screen position.
      Mouse.Position = plat::Point(g.x(), g.y());
      return p;
    };
    QTest::mousePress(ZoomBox(*Form), Qt::LeftButton, {}, at(x0, y0));
    QTest::mouseMove(ZoomBox(*Form), at(x1, y1));
    QTest::mouseRelease(ZoomBox(*Form), Qt::LeftButton, {}, at(x1, y1));
  }
  void ShowPanel() { Trigger(Act(*Form, "PropEditAct")); }
  void SelectMode(uint8_t bits) {
    QComboBox* c = Child<QComboBox>(*Form, "cbColorMode");
    // Picks the combo entry whose text is the colour-mode name for the given bit depth.
    c->setCurrentIndex(c->findText(QString::fromStdString(ColorModeName(bits))));
  }
};

TEST_F(EditKeepsTest, AGifCommentSurvivesAStrokeAndSelectAll) {
  NeedTool("convert");
  NeedTool("gifsicle");
  const std::string plain = Dir + "plain.gif", file = Dir + "note.gif";
  // +append joins the white and black 6x4 swatches into one 12x4 picture, and gifsicle then writes
  // a copy carrying the comment.
  Run("convert -size 6x4 xc:white xc:black +append '" + plain + "'");
  Run("gifsicle --comment 'kept by the editor' '" + plain + "' -o '" + file + "'");
  TMainForm& f = OpenShown(file);
  auto* gif = dynamic_cast<TWorkGifImage*>(f.CurrentImage);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(gif->Comments.Count(), 1);
  // Interlace and compression are set and Modified is cleared, so the later checks show that both
  // survive and that only the stroke marks the file.
  gif->SetInterlaced(true);
  gif->SetCompression(1);
  gif->Modified = false;

  // Select all of a picture with nothing selected: a step, but no change of the file.
  Trigger(Act(f, "SelectAllAct"));
  EXPECT_FALSE(gif->Modified);
  // The step count after the first select-all is the baseline.
  const int steps = gif->UndoStack.Count();
  // Again: nothing changes, so no step.
  Trigger(Act(f, "SelectAllAct"));
  EXPECT_EQ(gif->UndoStack.Count(), steps);
  Trigger(Act(f, "UnselectAct"));
  Stroke(1, 1, 4, 2);
  EXPECT_TRUE(gif->Modified);
  EXPECT_EQ(gif->Comments.Count(), 1);
  EXPECT_TRUE(gif->Interlaced);
  EXPECT_EQ(gif->Compression, 1);
  const std::string saved = Dir + "saved.gif";
  gif->SaveToFile(saved);
  // gifsicle -I prints the saved file's info, which lists comments and the interlace flag.
  const std::string info = Output("gifsicle -I '" + saved + "'");
  EXPECT_NE(info.find("kept by the editor"), std::string::npos) << info;
  EXPECT_NE(info.find("interlaced"), std::string::npos) << info;
}

TEST_F(EditKeepsTest, AJpegKeepsItsQualityThroughAnEdit) {
  NeedTool("convert");
  const std::string file = Dir + "q50.jpg";
  Run("convert -size 16x12 gradient:red-blue -quality 50 '" + file + "'");
  // The source is first confirmed at quality 50, so a 50 after saving shows that the editor
  // carried it through.
  ASSERT_EQ(Output("identify -format %Q '" + file + "'"), "50");
  TMainForm& f = OpenShown(file);
  ShowPanel();
  // The panel's quality field reads the value from the loaded file.
  EXPECT_EQ(Child<TIntegerEdit>(f, "QEdit")->Value(), 50);
  Stroke(2, 2, 9, 5);
  // A select-all after the stroke and before the save shows that a selection step also leaves the
  // quality alone.
  Trigger(Act(f, "SelectAllAct"));
  const std::string saved = Dir + "saved.jpg";
  f.CurrentImage->SaveToFile(saved);
  EXPECT_EQ(Output("identify -format %Q '" + saved + "'"), "50");
}

TEST_F(EditKeepsTest, AStrokeThatChangesNoPixelTakesNoStep) {
  TMainForm& f = OpenShown(WriteBmp("a.bmp", 5, 4, plat::clRed));
  f.SetLeftColor(plat::clRed);
  // The image is all red and the pen is red, so this stroke changes no pixel. The same stroke in
  // blue then gives exactly one step.
  Stroke(0, 0, 3, 2);
  EXPECT_EQ(f.CurrentImage->UndoStack.Count(), 0);
  EXPECT_FALSE(f.CurrentImage->Modified);
  f.SetLeftColor(plat::clBlue);
  Stroke(0, 0, 3, 2);
  EXPECT_EQ(f.CurrentImage->UndoStack.Count(), 1);
  EXPECT_TRUE(f.CurrentImage->Modified);
}

TEST_F(EditKeepsTest, AnUndecodablePasteTakesNoStep) {
  TMainForm& f = OpenShown(WriteBmp("a.bmp", 5, 4));
  edit_keeps::TBrokenClipboard broken;
  // The broken clipboard is installed only around the paste and removed again before the checks.
  plat::Services::Install(&broken);
  Trigger(Act(f, "PasteAct"));
  plat::Services::Install(static_cast<plat::TClipboardService*>(nullptr));
  EXPECT_EQ(f.CurrentImage->UndoStack.Count(), 0);
  EXPECT_FALSE(f.CurrentImage->Modified);
  // No floating layer is created either.
  EXPECT_FALSE(f.CurrentImage->Floating);
}

TEST_F(EditKeepsTest, ApplyAfterARotationKeepsEveryPixel) {
  plat::TBitmap b(64, 48, plat::pf24bit);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) b.Canvas().SetPixel(x, y, plat::RGB(uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y)));
  b.SaveToFile(Dir + "wide.bmp");
  TMainForm& f = OpenShown(Dir + "wide.bmp");
  ShowPanel();
  Trigger(Act(f, "Rotate90Act"));
  ASSERT_EQ(f.CurrentImage->Width, 48);
  // The panel's size fields follow the rotation: 64x48 becomes 48 wide and 64 high.
  EXPECT_EQ(Child<TIntegerEdit>(f, "eXSize")->Value(), 48);
  EXPECT_EQ(Child<TIntegerEdit>(f, "eYSize")->Value(), 64);
  plat::TBitmap rotated;
  // A copy of the rotated pixels is kept to compare against after the colour-mode change.
  rotated.Assign(*f.CurrentImage->Image);
  SelectMode(32);
  // Choosing 32-bit and applying converts the image, and the pixels must still equal the rotated
  // copy.
  Trigger(Act(f, "ApplyAct"));
  EXPECT_EQ(f.CurrentImage->GetBitsPerPixel(), 32);
  EXPECT_TRUE(plat::BitmapsEqual(*f.CurrentImage->Image, rotated));
  // Apply again with nothing changed: no further step.
  const int steps = f.CurrentImage->UndoStack.Count();
  Trigger(Act(f, "ApplyAct"));
  EXPECT_EQ(f.CurrentImage->UndoStack.Count(), steps);
}

TEST_F(EditKeepsTest, LoopCountAppliesPushNoFrameStep) {
  NeedTool("convert");
  const std::string file = Dir + "three.gif";
  // Three 8x6 frames in red, lime and blue, with a delay of 20 hundredths of a second and an
  // endless loop.
  Run("convert -delay 20 -size 8x6 xc:red xc:lime xc:blue -loop 0 '" + file + "'");
  TMainForm& f = OpenShown(file);
  auto* group = dynamic_cast<TGifImageGroup*>(f.CurrentGroup);
  ASSERT_NE(group, nullptr);
  ShowPanel();
  // Before any field changes, Apply is off.
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());
  for (int loops : {1, 2, 3}) {
    // Three applies in a row leave the last value, 3, on the group and mark it modified.
    Child<TIntegerEdit>(f, "PlayCntEdit")->SetValue(loops);
    Trigger(Act(f, "ApplyAct"));
  }
  EXPECT_EQ(group->LoopCount, 3);
  EXPECT_TRUE(group->IsModified());
  // No frame gains an undo or redo entry, because the loop count belongs to the group.
  for (int i = 0; i < group->Count(); ++i) {
    EXPECT_EQ(group->GetFrame(i)->UndoStack.Count(), 0) << i;
    EXPECT_EQ(group->GetFrame(i)->RedoStack.Count(), 0) << i;
  }
}

// Pillow's side: "make <ico>" writes a 32-bit icon of 16, 32 and 48 pixels
// with soft alpha; "compare <a> <b>" prints, per size, how many pixels differ
// in alpha, in colour where alpha is not 0, and how many of b are opaque red.
static const char* const kAlphaScript = R"(
import sys
from PIL import Image
if sys.argv[1] == 'make':
    im = Image.new('RGBA', (48, 48))
    for y in range(48):
        for x in range(48):
            a = 0 if y % 5 == 0 else (x * 255) // 47
            im.putpixel((x, y), (0, 0, 0, 0) if a == 0 else (x * 5, y * 5, 90, a))
    im.save(sys.argv[2], sizes=[(16, 16), (32, 32), (48, 48)], bitmap_format='bmp')
else:
    a, b = (Image.open(p).ico for p in sys.argv[2:4])
    for size in sorted(a.sizes()):
        pa, pb = a.getimage(size).convert('RGBA'), b.getimage(size).convert('RGBA')
        alpha = colour = red = 0
        for p, q in zip(pa.getdata(), pb.getdata()):
            alpha += p[3] != q[3]
            colour += p[3] != 0 and p[:3] != q[:3]
            red += q == (255, 0, 0, 255)
        print('%dx%d %d %d %d' % (size[0], size[1], alpha, colour, red))
)";

TEST_F(EditKeepsTest, A32BitIconKeepsItsAlphaWhereItWasNotEdited) {
  const std::string python = "/usr/bin/python3";
  // The interpreter path is fixed, and NeedTool checks that it exists.
  NeedTool(python.c_str());
  // The script is written to the test folder, then run once to make the icon and once to compare.
  std::ofstream(Dir + "alpha.py") << kAlphaScript;
  const std::string file = Dir + "soft.ico", original = Dir + "original.ico";
  Run(python + " '" + Dir + "alpha.py' make '" + file + "'");
  // An untouched copy is kept for the comparison.
  Run("cp '" + file + "' '" + original + "'");
  TMainForm& f = OpenShown(file);
  ShowPanel();
  // Root, then SubIcon0 (16), SubIcon1 (32), SubIcon2 (48).
  ASSERT_EQ(Nodes(), 4);
  Navigator(f)->Select(Navigator(f)->Node(2));
  ASSERT_EQ(f.CurrentImage->Width, 32);
  // The colour-mode combo reads 32-bit for this subicon.
  EXPECT_EQ(Child<QComboBox>(f, "cbColorMode")->currentText().toStdString(), ColorModeName(32));
  f.SetLeftColor(plat::clRed);
  // A red line over pixels 0 to 20 of row 3, which is 21 pixels.
  Stroke(0, 3, 20, 3);
  Trigger(SaveAct(f));
  // The save clears Modified, so the file on disk now holds the stroke.
  ASSERT_FALSE(f.CurrentImage->Modified);
  // The 16 and 48 sizes are unchanged. In the 32 size, all 21 stroke pixels differ in alpha and
  // are opaque red, but only 20 count as colour changes, because clear pixels of the first file
  // are not compared for colour.
  EXPECT_EQ(Output(python + " '" + Dir + "alpha.py' compare '" + original + "' '" + file + "'"),
            "16x16 0 0 0\n"
            "32x32 21 20 21\n"  // the stroke: 21 opaque red pixels, one of them clear before
            "48x48 0 0 0\n");
}
