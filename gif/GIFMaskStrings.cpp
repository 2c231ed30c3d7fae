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
// It also counts the bits of the codes, at the widths the encoder sends them.
class TStringModel {
 public:
  // Sized as the encoder sizes its table for the frame.
  explicit TStringModel(int depth, int64_t count)
      : Codes(depth, false), Bits(Codes.StartWidth),
        Strings(int(std::min<int64_t>(count, Codes.TableEnd - Codes.First))) {}

  int Find(int match, int pixel) const { return Strings.FindCode(Key(match, pixel)); }
  // The encoder sends a string's code.
  void Send() {
    Bits += Codes.Width;
    Codes.Sent();
  }
  // After sending match the encoder starts a new string at pixel; true when
  // the full table was cleared instead.
  bool Add(int match, int pixel) {
    if (!Codes.Full()) {
      Strings.StoreCode(Key(match, pixel), Codes.Take());
      return false;
    }
    Bits += Codes.Width;  // the clear code
    Strings.ClearSlots();
    Codes.Restart();
    return true;
  }
  // The frame's pixel data in bytes: code-size byte, sub-blocks with the end
  // code, terminator.
  int64_t Bytes() const { return BytesOf(Bits + Codes.Width); }
  // What the codes sent so far take at least.
  int64_t LeastBytes() const { return BytesOf(Bits); }

 private:
  static uint32_t Key(int match, int pixel) { return uint32_t(match) << 8 | uint32_t(pixel); }
  static int64_t BytesOf(int64_t bits) {
    const int64_t data = (bits + 7) / 8;
    return 1 + data + (data + 254) / 255 + 1;
  }
  TLZWCodes Codes;
  int64_t Bits;
  THashTable Strings;
};

// The longest string one search found.
struct TFound {
  size_t Length = 0;
  int Code = 0;
  bool Cut = false;      // the budget ended the search: a longer string may exist
  bool Touched = false;  // the search looked up the string the encoder adds next
};

struct TChooser {
  const uint8_t *Own, *Free;
  int64_t Count;
  uint8_t T;
  bool PreferTransparent;
  TStringModel Model;
  std::vector<uint8_t> Path, Scratch;
  uint8_t* Best = nullptr;  // receives the longest string's values
  size_t Synced = 0;        // Path and Best agree below this
  TFound Found{};
  int WatchCode = -1, WatchValue = -1, Visits = 0;

  // Depth-first through the strings the table holds that the pixels from i on
  // can spell; the longest goes to Best. A value with a string goes on in the
  // loop; where both values have one, the pixel's own is searched first.
  void Search(int code, int64_t i, size_t length) {
    for (;;) {
      if (length > Found.Length) {
        // Mostly the one value just added: a call to copy would cost more.
        for (size_t k = Synced; k < length; ++k) Best[k] = Path[k];
        Synced = length;
        Found.Length = length, Found.Code = code;
      }
      if (i >= Count) return;
      if (++Visits > kSearchBudget) {
        Found.Cut = true;
        return;
      }
      const uint8_t own = Own[i];
      Found.Touched |= code == WatchCode && own == WatchValue;
      const int withOwn = Model.Find(code, own);
      int withT = -1;
      if (Free[i]) {
        Found.Touched |= code == WatchCode && T == WatchValue;
        withT = Model.Find(code, T);
      }
      Synced = std::min(Synced, length);
      if (withOwn >= 0) {
        Path[length] = own;
        if (withT < 0) {
          code = withOwn, ++i, ++length;
          continue;
        }
        Search(withOwn, i + 1, length + 1);
        Synced = std::min(Synced, length);
      }
      if (withT < 0) return;
      Path[length] = T;
      code = withT, ++i, ++length;
    }
  }

  // The longest string from root at pixel i into best; watch is the code the
  // encoder will have added the string (watch, root) under.
  TFound Longest(uint8_t root, int64_t i, int watch, uint8_t* best) {
    Found = TFound{};
    Visits = 0;
    Best = best;
    Synced = 0;
    if (Path.size() < size_t(Count - i) + 1) Path.resize(size_t(Count - i) + 1);
    Path[0] = root;
    WatchCode = watch, WatchValue = root;
    Search(root, i + 1, 1);
    return Found;
  }

  // The same for a string that starts at a kept pixel, with nothing to
  // watch: along kept pixels it goes as the encoder goes, the search taking
  // over at the first free one.
  TFound FromKept(int64_t i, uint8_t* best) {
    int code = Own[i];
    best[0] = Own[i];
    size_t length = 1;
    int visits = 0;
    for (int64_t j = i + 1;; ++j) {
      if (j >= Count) return {length, code, false, false};
      if (Free[j]) {
        Found = {length, code, false, false};
        Visits = visits, Best = best, Synced = length;
        if (Path.size() < size_t(Count - i) + 1) Path.resize(size_t(Count - i) + 1);
        WatchCode = -1;
        Search(code, j, length);
        return Found;
      }
      if (++visits > kSearchBudget) return {length, code, true, false};
      const int next = Model.Find(code, Own[j]);
      if (next < 0) return {length, code, false, false};
      best[length++] = Own[j];
      code = next;
    }
  }

  // The pixels' bytes as the encoder codes out, INT64_MAX once they reach
  // limit, or -1 when a search was cut short and the count may be off.
  int64_t Run(int64_t limit, uint8_t* out) {
    int previous = -1;
    bool exact = true;
    for (int64_t i = 0; i < Count;) {
      uint8_t root = Own[i];
      TFound found;
      bool valid = false;
      if (Free[i]) {
        // Both roots searched before the encoder adds the string the previous
        // one leaves: that search stands unless it looked that string up.
        if (Scratch.size() < size_t(Count - i)) Scratch.resize(size_t(Count - i));
        const TFound withT = Longest(T, i, previous, Scratch.data());
        const TFound withOwn = Longest(Own[i], i, previous, out + i);
        if (withT.Length > withOwn.Length || (withT.Length == withOwn.Length && PreferTransparent)) {
          root = T;
          found = withT;
          std::copy(Scratch.begin(), Scratch.begin() + int64_t(found.Length), out + i);
        } else {
          found = withOwn;
        }
        valid = !found.Touched;
      }
      if (previous >= 0) {
        Model.Send();
        if (exact && Model.LeastBytes() >= limit) return INT64_MAX;
        valid &= !Model.Add(previous, root);
      }
      if (!valid) found = Free[i] ? Longest(root, i, -1, out + i) : FromKept(i, out + i);
      exact &= !found.Cut;
      i += int64_t(found.Length);
      previous = found.Code;
    }
    Model.Send();
    if (!exact) return -1;
    return Model.Bytes() >= limit ? INT64_MAX : Model.Bytes();
  }
};

}  // namespace

int64_t ChooseForStrings(const uint8_t* own, const uint8_t* free, int64_t count, uint8_t transparent, int depth,
                         bool preferTransparent, int64_t limit, uint8_t* out) {
  if (count <= 0) return -1;
  TChooser chooser{own, free, count, transparent, preferTransparent, TStringModel(depth, count), {}, {}};
  return chooser.Run(limit, out);
}

void ChooseFewestRuns(const uint8_t* own, const uint8_t* free, int64_t count, uint8_t transparent, uint8_t* out) {
  if (count <= 0) return;
  // Two ways to reach each pixel: transparent (0) or its own index (1), each
  // with the fewest value changes so far; a tie goes to transparent.
  std::vector<uint8_t> from(size_t(count) * 2);
  int64_t cost[2] = {free[0] ? 0 : INT64_MAX / 2, 0};
  auto value = [&](int64_t i, int s) { return s == 0 ? transparent : own[i]; };
  for (int64_t i = 1; i < count; ++i) {
    int64_t next[2];
    for (int s = 0; s < 2; ++s) {
      if (s == 0 && !free[i]) {
        next[0] = INT64_MAX / 2;
        continue;
      }
      const int64_t viaT = cost[0] + (value(i - 1, 0) != value(i, s));
      const int64_t viaOwn = cost[1] + (value(i - 1, 1) != value(i, s));
      from[size_t(i) * 2 + size_t(s)] = viaOwn < viaT;
      next[s] = std::min(viaT, viaOwn);
    }
    cost[0] = next[0], cost[1] = next[1];
  }
  int s = cost[0] <= cost[1] ? 0 : 1;
  for (int64_t i = count - 1; i >= 0; --i) {
    out[i] = value(i, s);
    s = from[size_t(i) * 2 + size_t(s)];
  }
}
