// Choosing between a pixel's own index and the transparent one by what the
// LZW encoder's string table already holds.
#include <algorithm>
#include <vector>

#include "gif/GIFEncoders.h"
#include "gif/GIFMaskChoice.h"

namespace {

// Trie nodes one search for the longest string may visit; enough for every
// string a frame of flat colour and noise has shown.
constexpr int kSearchBudget = 1024;

// The encoder's string table as it grows while the chosen pixels are coded:
// the same table class, the same codes and the same clear when it is full.
class TStringModel {
 public:
  // Sized as the encoder sizes its table for the frame.
  explicit TStringModel(int depth, int64_t count)
      : First((1 << std::clamp(depth, 2, 8)) + 2), Next(First), Strings(int(std::min<int64_t>(count, 4095 - First))) {}

  int Find(int match, int pixel) const { return Strings.FindCode(Key(match, pixel)); }
  // The encoder sends match and starts a new string at pixel.
  void Add(int match, int pixel) {
    if (Next < 4095) {
      Strings.StoreCode(Key(match, pixel), Next++);
    } else {
      Strings.ClearSlots();
      Next = First;
    }
  }

 private:
  static uint32_t Key(int match, int pixel) { return uint32_t(match) << 8 | uint32_t(pixel); }
  const int First;
  int Next;
  THashTable Strings;
};

struct TChooser {
  const uint8_t *Own, *Free;
  int64_t Count;
  uint8_t T;
  bool PreferTransparent;
  TStringModel Model;
  std::vector<uint8_t> Path, Best;
  int BestCode = 0, Visits = 0;

  // Depth-first through the strings the table holds that the pixels from i on
  // can spell; the longest is kept in Best.
  void Search(int code, int64_t i, size_t length) {
    if (length > Best.size() || Best.empty()) Best.assign(Path.begin(), Path.begin() + int64_t(length)), BestCode = code;
    if (i >= Count || ++Visits > kSearchBudget) return;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1 && !Free[i]) break;
      const uint8_t v = pass == 0 ? Own[i] : T;
      if (const int next = Model.Find(code, v); next >= 0) {
        if (Path.size() <= length) Path.resize(length + 1);
        Path[length] = v;
        Search(next, i + 1, length + 1);
      }
    }
  }

  void Longest(uint8_t root, int64_t i) {
    Best.clear();
    Visits = 0;
    Path.assign(1, root);
    Search(root, i + 1, 1);
  }

  void Run(uint8_t* out) {
    int previous = -1;
    for (int64_t i = 0; i < Count;) {
      uint8_t root = Own[i];
      if (Free[i]) {
        Longest(T, i);
        const size_t withT = Best.size();
        Longest(Own[i], i);
        if (withT > Best.size() || (withT == Best.size() && PreferTransparent)) root = T;
      }
      // The encoder stores the previous string and this pixel before it goes on.
      if (previous >= 0) Model.Add(previous, root);
      Longest(root, i);
      std::copy(Best.begin(), Best.end(), out + i);
      i += int64_t(Best.size());
      previous = BestCode;
    }
  }
};

}  // namespace

void ChooseForStrings(const uint8_t* own, const uint8_t* free, int64_t count, uint8_t transparent, int depth,
                      bool preferTransparent, uint8_t* out) {
  if (count <= 0) return;
  TChooser chooser{own, free, count, transparent, preferTransparent, TStringModel(depth, count), {}, {}};
  chooser.Run(out);
}
