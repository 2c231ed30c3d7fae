// Pixels back to table indices when a GIF document is saved: exact matches as
// the table's own search finds them, new colours joining the table while it
// has room, then their nearest entry.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "documents/GifParts.h"

namespace {

struct TCase {
  const char* Name;
  int TableColors;  // distinct colours among the 256 or fewer entries
  int Entries;
  bool Sorted;
  int OtherColors;  // colours of the picture the table lacks
};

// What the save must give, found the slow way: every entry looked at for each pixel.
std::vector<uint8_t> Expected(std::vector<plat::TColor> table, bool sorted, const std::vector<plat::TColor>& pixels) {
  const size_t original = table.size();
  std::map<plat::TColor, uint8_t> seen;
  std::vector<uint8_t> out;
  for (plat::TColor c : pixels) {
    auto it = seen.find(c);
    if (it == seen.end()) {
      int found = -1;
      for (size_t i = 0; i < original; ++i)
        if (table[i] == c && (found < 0 || !sorted)) found = int(i);
      if (found < 0 && table.size() < 256) {
        found = int(table.size());
        table.push_back(c);
      }
      if (found < 0) {
        int best = 1 << 30;
        for (size_t i = 0; i < table.size(); ++i) {
          const int dr = plat::GetRValue(table[i]) - plat::GetRValue(c), dg = plat::GetGValue(table[i]) - plat::GetGValue(c),
                    db = plat::GetBValue(table[i]) - plat::GetBValue(c);
          if (dr * dr + dg * dg + db * db < best) best = dr * dr + dg * dg + db * db, found = int(i);
        }
      }
      it = seen.emplace(c, uint8_t(found)).first;
    }
    out.push_back(it->second);
  }
  return out;
}

}  // namespace

TEST(GifTableIndex, FrameFromImageMapsEveryPixelAsTheTableSearchDoes) {
  const TCase cases[] = {
      {"full table of distinct colours", 256, 256, false, 0},
      {"grey ramp, a few colours it lacks", 256, 256, false, 40},
      {"duplicates, unsorted: the last entry", 40, 200, false, 0},
      {"duplicates, sorted: the first entry", 40, 200, true, 0},
      {"small table that grows, then nearest", 8, 8, false, 400},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    std::mt19937 rng(7);
    std::vector<plat::TColor> colors;
    for (int i = 0; i < t.TableColors; ++i)
      colors.push_back(t.OtherColors == 40 ? plat::RGB(uint8_t(i), uint8_t(i), uint8_t(i)) : plat::TColor(rng() & 0xFFFFFF));
    std::vector<plat::TColor> table;
    for (int i = 0; i < t.Entries; ++i) table.push_back(colors[size_t(i < t.TableColors ? i : rng() % colors.size())]);
    std::vector<plat::TColor> palette = colors;
    for (int i = 0; i < t.OtherColors; ++i) palette.push_back(plat::TColor(rng() & 0xFFFFFF));

    TGIFImage picture;
    for (plat::TColor c : table) picture.HeaderColorMap().AddColor(c);
    picture.HeaderColorMap().SetSorted(t.Sorted);
    const int w = 61, h = 37;
    plat::TBitmap image(w, h, plat::pf32bit);
    std::vector<plat::TColor> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const plat::TColor c = palette[rng() % palette.size()];
        pixels.push_back(c);
        // A 32-bit pixel holds blue lowest; its top byte means nothing here.
        image.Row32(y)[x] = SwapRedBlue(c) | (rng() % 2 ? 0xFF000000u : 0);
      }
    std::unique_ptr<TGIFSubImage> frame = FrameFromImage(picture, image, nullptr);
    const std::vector<uint8_t> want = Expected(table, t.Sorted, pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(frame->PixelRow(y)[x], want[size_t(y * w + x)]) << x << "," << y;
    EXPECT_EQ(picture.HeaderColorMap().Count(), std::min(256, t.Entries + t.OtherColors));
  }
}

TEST(GifTableIndex, FindGivesTheTablesOwnEntryOrNothing) {
  TGIFImage picture;
  TGIFColorMap& table = picture.HeaderColorMap();
  for (plat::TColor c : {plat::RGB(1, 2, 3), plat::RGB(9, 9, 9), plat::RGB(1, 2, 3)}) table.AddColor(c);
  TTableIndex index(table);
  EXPECT_EQ(index.Find(plat::RGB(1, 2, 3)), 2);  // unsorted: the last match
  EXPECT_EQ(index.Find(plat::RGB(9, 9, 9)), 1);
  EXPECT_EQ(index.Find(plat::RGB(3, 2, 1)), -1);
  EXPECT_EQ(index.Find(plat::RGB(9, 9, 9) | 0x01000000), -1);  // not a colour of the table
  EXPECT_EQ(table.Count(), 3);
}
