// One pixel edit of a GIF animation as the editor makes it, saved over the
// file as Ctrl+S saves it: the whole process is timed from outside, beside a
// peer tool doing the same.
//   edit_save_tool FILE FRAME X Y   open, edit frame FRAME at (X, Y), save
//   edit_save_tool FILE             open alone
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "documents/GifDocuments.h"
#include "testsupport/GifEditOracle.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s FILE [FRAME X Y]\n", argv[0]);
    return 2;
  }
  try {
    TGifImageGroup doc;
    doc.LoadFromFile(argv[1]);
    if (argc == 2) return 0;
    const int n = std::atoi(argv[2]), x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    if (n < 0 || n >= doc.Count()) {
      std::fprintf(stderr, "no frame %d\n", n);
      return 1;
    }
    TWorkFrame& f = *doc.GetFrame(n);
    plat::TColor c = 0;
    if (!giforacle::OtherColor(f, x, y, c)) {
      std::fprintf(stderr, "no other colour for (%d, %d)\n", x, y);
      return 1;
    }
    giforacle::Stroke(f, [&](TSelectBitmap& b) { b.Image->SetPixelColor(x, y, c); });
    doc.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
