#pragma once
// What a GIF save must keep, checked the way a user finds out: an animation
// opened as the navigator opens it, one edit made as the commands make it,
// saved, opened again; every frame the edit did not touch shows the picture
// and delay it showed before, and the edited one what the edit left.
// Shared by the document tests and the edit fuzz target; no Qt.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "documents/GifDocuments.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Bitmap.h"

namespace giforacle {

enum class TEditKind { Pixel, Erase, Delay, Delete, Insert, Loop, Compression, Interlace, Disposal };
inline constexpr TEditKind kEditKinds[] = {TEditKind::Pixel,  TEditKind::Erase,       TEditKind::Delay,
                                           TEditKind::Delete, TEditKind::Insert,      TEditKind::Loop,
                                           TEditKind::Compression, TEditKind::Interlace, TEditKind::Disposal};

inline const char* Name(TEditKind k) {
  static const char* names[] = {"pixel", "erase", "delay", "delete", "insert", "loop", "compression", "interlace",
                                "disposal"};
  return names[int(k)];
}

// A see-through pixel, whatever colour it holds.
inline constexpr uint32_t kClear = 0xFF000000u;

// What a frame shows: its pixels (see-through ones kClear) and its delay.
struct TShown {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t Delay = 0;
};

inline bool SeeThrough(const TSelectBitmap& f, int x, int y) {
  return f.GetTransparent() && f.Image->PixelColor(x, y) == (plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF);
}

inline TShown Shown(const TSelectBitmap& f) {
  TShown s;
  s.Width = f.Image->Width();
  s.Height = f.Image->Height();
  s.Pixels.reserve(size_t(s.Width) * size_t(s.Height));
  for (int y = 0; y < s.Height; ++y)
    for (int x = 0; x < s.Width; ++x)
      s.Pixels.push_back(SeeThrough(f, x, y) ? kClear : f.Image->PixelColor(x, y) & 0xFFFFFF);
  if (auto* gif = dynamic_cast<const TWorkGifFrame*>(&f)) s.Delay = gif->Delay;
  return s;
}

inline std::vector<TShown> ShownFrames(const TImageGroup& g) {
  std::vector<TShown> out;
  for (int i = 0; i < g.Count(); ++i) out.push_back(Shown(*g.GetFrame(i)));
  return out;
}

// What the edit did, for the check.
struct TEdit {
  TEditKind Kind = TEditKind::Pixel;
  int Frame = -1;  // the frame edited, deleted or inserted; -1 for the group's fields
  int X = 0, Y = 0;
  uint32_t Value = 0;  // the delay, loop count, compression, interlace flag or disposal set
  std::string Describe() const {
    std::string s = Name(Kind);
    if (Frame >= 0) s += " frame " + std::to_string(Frame);
    if (Kind == TEditKind::Pixel || Kind == TEditKind::Erase) s += " at " + std::to_string(X) + "," + std::to_string(Y);
    if (Kind != TEditKind::Pixel && Kind != TEditKind::Erase && Kind != TEditKind::Delete && Kind != TEditKind::Insert)
      s += " to " + std::to_string(Value);
    return s;
  }
};

// A frame's change through the edit buffer, committed as a tool's release
// commits it: a stroke that changed nothing marks nothing.
template <class F>
void Stroke(TWorkFrame& f, F&& paint) {
  TSelectBitmap buffer;
  buffer.Assign(f);
  paint(buffer);
  buffer.Image->Changed();
  std::unique_ptr<TSelectBitmap> before = f.UndoState();
  const bool wasModified = f.Modified;
  f.Assign(buffer);
  if (before && f.SameState(*before)) f.Modified = wasModified;
  else f.PushUndoState(std::move(before));
}

// A frame's fields set as the property panel's Apply sets them.
template <class F>
void Apply(TWorkFrame& f, F&& set) {
  const bool wasModified = f.Modified;
  std::unique_ptr<TSelectBitmap> before = f.UndoState();
  set();
  if (before && f.SameState(*before)) f.Modified = wasModified;
  else if (before) {
    f.Modified = true;
    f.PushUndoState(std::move(before));
  }
}

// A colour of the frame's palette other than the pixel's and the see-through one.
inline bool OtherColor(const TSelectBitmap& f, int x, int y, plat::TColor& out) {
  const TWorkPalette& p = *f.GetPalette();
  const plat::TColor now = f.Image->PixelColor(x, y) & 0xFFFFFF,
                     see = plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF;
  for (int k = 0; k < p.Count; ++k) {
    const int i = p.Count - 1 - k;
    const plat::TColor c = plat::RGB(p.Entries[i].peRed, p.Entries[i].peGreen, p.Entries[i].peBlue);
    if (c != now && (!f.GetTransparent() || c != see)) return out = c, true;
  }
  return false;
}

// Makes one edit of the kind on the opened group, its frame, pixel and value
// chosen by seed. False when the kind does not apply to the group (nothing
// to erase, too few frames to delete one).
inline bool MakeEdit(TGifImageGroup& g, TEditKind kind, uint32_t seed, TEdit& edit) {
  if (g.Count() == 0) return false;
  edit = TEdit{};
  edit.Kind = kind;
  const int frame = int(seed % uint32_t(g.Count()));
  seed = seed * 2654435761u + 1;
  TWorkGifFrame& f = dynamic_cast<TWorkGifFrame&>(*g.GetFrame(frame));
  const int w = f.Image->Width(), h = f.Image->Height();
  switch (kind) {
    case TEditKind::Pixel:
    case TEditKind::Erase: {
      if (w <= 0 || h <= 0) return false;
      const bool erase = kind == TEditKind::Erase;
      if (erase && !f.GetTransparent()) return false;
      // From a chosen pixel on, the first one the edit changes.
      const int64_t n = int64_t(w) * h, start = int64_t(seed % uint64_t(n));
      for (int64_t k = 0; k < std::min<int64_t>(n, 1 << 16); ++k) {
        const int64_t p = (start + k) % n;
        const int x = int(p % w), y = int(p / w);
        if (SeeThrough(f, x, y)) continue;
        plat::TColor c = plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF;
        if (!erase && !OtherColor(f, x, y, c)) return false;
        Stroke(f, [&](TSelectBitmap& b) { b.Image->SetPixelColor(x, y, c); });
        edit.Frame = frame;
        edit.X = x;
        edit.Y = y;
        return true;
      }
      return false;
    }
    case TEditKind::Delay: {
      // Another delay the panel takes, in the file's hundredths.
      const uint32_t ms = 10 * (seed % 6554);
      if (ms == f.Delay) return false;
      Apply(f, [&] { f.SetDelay(ms); });
      edit.Frame = frame;
      edit.Value = ms;
      return true;
    }
    case TEditKind::Delete:
      if (g.Count() < 3) return false;
      g.DeleteFrame(frame);
      edit.Frame = frame;
      return true;
    case TEditKind::Insert: {
      const int at = int(seed % uint32_t(g.Count() + 1));
      g.InsertFrame(at);
      edit.Frame = at;
      return true;
    }
    case TEditKind::Loop: {
      const int loops = int(seed % 65536);
      if (loops == g.LoopCount) return false;
      g.LoopCount = loops;
      g.SetModified(true);
      edit.Value = uint32_t(loops);
      return true;
    }
    case TEditKind::Compression:
      g.SetCompression(g.Compression ? 0 : 1);
      edit.Value = g.Compression;
      return true;
    case TEditKind::Interlace:
      Apply(f, [&] { f.SetInterlaced(!f.Interlaced); });
      edit.Frame = frame;
      edit.Value = f.Interlaced;
      return true;
    case TEditKind::Disposal: {
      const uint8_t d = uint8_t((f.Disposal + 1 + seed % 3) % 4);
      Apply(f, [&] { f.Disposal = d; });
      edit.Frame = frame;
      edit.Value = d;
      return true;
    }
  }
  return false;
}

// The pixels that differ between two pictures of one size.
inline int64_t Differing(const TShown& a, const TShown& b) {
  int64_t n = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) n += a.Pixels[i] != b.Pixels[i];
  return n;
}

// The pixels of a picture that no GIF image can show as they are once the
// frames beneath it change: those of its rarest colours past the 255 that
// one table holds beside a transparent index. 0 for up to 256 colours.
inline int64_t PastOneTable(const TShown& s) {
  std::unordered_map<uint32_t, int64_t> counts;
  for (uint32_t p : s.Pixels) ++counts[p];
  if (counts.size() <= 256) return 0;
  std::vector<int64_t> n;
  for (const auto& [c, k] : counts) n.push_back(k);
  std::sort(n.begin(), n.end(), std::greater<>());
  int64_t past = 0;
  for (size_t i = 255; i < n.size(); ++i) past += n[i];
  return past;
}

// Empty when the reloaded group shows what it should after the edit: as many
// frames as the edited group; each untouched frame the picture and delay
// before (the frames as first opened); the edited or inserted frame what
// the edited group showed; the fields the edit set (a disposal is the
// writer's to choose, as long as every frame shows what it showed). Otherwise what differs,
// its first word the kind of fault.
// tolerated, when given, gets the most pixels one frame of more colours
// than a table lost within what the format allows.
inline std::string Check(const std::vector<TShown>& before, const TGifImageGroup& edited, const TGifImageGroup& reloaded,
                         const TEdit& edit, int64_t* tolerated = nullptr) {
  const int n = edited.Count();
  if (reloaded.Count() != n)
    return "frames: " + std::to_string(reloaded.Count()) + " read back, " + std::to_string(n) + " saved";
  int64_t beneath = 0;  // what the frame before lost within what the format allows
  for (int i = 0; i < n; ++i) {
    const bool edited_frame = i == edit.Frame && edit.Kind != TEditKind::Delete;
    // The frame this one was before the edit.
    int was = i;
    if (edit.Kind == TEditKind::Delete && i >= edit.Frame) was = i + 1;
    if (edit.Kind == TEditKind::Insert && i > edit.Frame) was = i - 1;
    const TShown want = edited_frame ? Shown(*edited.GetFrame(i)) : before[size_t(was)];
    const TShown got = Shown(*reloaded.GetFrame(i));
    const std::string which = (edited_frame ? "edited frame " : "untouched frame ") + std::to_string(i);
    if (got.Width != want.Width || got.Height != want.Height)
      return "size: " + which + " " + std::to_string(got.Width) + "x" + std::to_string(got.Height);
    // A frame of more colours than a table holds shows them through the
    // frames beneath it; written anew, it loses the rarest (every writer
    // does), and shows what the frame beneath it lost or loses more to mend it.
    const int64_t d = Differing(want, got), past = PastOneTable(want);
    if (d > 0 && d > (past > 0 ? past + beneath : 0))
      return "picture: " + which + ", " + std::to_string(d) + " px differ";
    if (tolerated) *tolerated = std::max(*tolerated, d);
    beneath = d;
    if (got.Delay / 10 != want.Delay / 10)
      return "delay: " + which + " " + std::to_string(got.Delay) + " ms, was " + std::to_string(want.Delay);
  }
  auto frame = [&](int i) -> const TWorkGifFrame& { return dynamic_cast<const TWorkGifFrame&>(*reloaded.GetFrame(i)); };
  // Kept or set, the looping is what the edited group holds.
  if (reloaded.LoopCount != edited.LoopCount || (edited.LoopCount == 0 && reloaded.LoopExtension != edited.LoopExtension))
    return "loop: " + std::string(reloaded.LoopExtension ? std::to_string(reloaded.LoopCount) : "none") +
           " read back, " + (edited.LoopExtension ? std::to_string(edited.LoopCount) : "none") + " saved";
  switch (edit.Kind) {
    case TEditKind::Interlace:
      if (frame(edit.Frame).Interlaced != bool(edit.Value)) return "interlace: the flag did not reach the file";
      break;
    default:
      break;
  }
  return "";
}

// What is wrong with the blocks of a saved file, empty when nothing: two
// looping blocks (readers that take the first and readers that take the
// last play it differently), extension blocks under a GIF87a header.
inline std::string Blocks(const std::string& path, const std::string& bytes) {
  TGIFImage picture;
  picture.LoadFromFile(path);
  int loops = 0, extensions = 0;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    const TGIFExtensionList& list = picture.Frames.FrameAt(i)->ExtensionList;
    extensions += list.ItemCount();
    for (int k = 0; k < list.ItemCount(); ++k) loops += dynamic_cast<const TGIFAppExtNSLoop*>(list.ItemAt(k)) != nullptr;
  }
  if (loops > 1) return "loop: " + std::to_string(loops) + " looping blocks written";
  if (extensions && bytes.compare(0, 6, "GIF87a") == 0) return "header: GIF87a over extension blocks";
  return "";
}

inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One edit through the user's path: the animation at path opened, edited,
// saved to saved, opened again and checked. Applied is false when the edit
// does not apply; a refusal to open the file reaches the caller as the
// reader's exception, a failed save or reload is a fault.
struct TOutcome {
  bool Applied = false;
  TEdit Edit;
  std::string Fault;  // empty when the save kept what it must
  int64_t PastTable = 0;  // the most pixels a frame of more colours than a table holds lost
};

inline TOutcome RunEdit(const std::string& path, const std::string& saved, TEditKind kind, uint32_t seed) {
  TOutcome out;
  TGifImageGroup group;
  group.LoadFromFile(path);
  const std::vector<TShown> before = ShownFrames(group);
  out.Applied = MakeEdit(group, kind, seed, out.Edit);
  if (!out.Applied) return out;
  TGifImageGroup reloaded;
  // The file opened, so its save and what the save wrote must open too.
  try {
    group.SaveToFile(saved);
  } catch (const std::exception& e) {
    out.Fault = std::string("save: ") + e.what();
    return out;
  }
  try {
    reloaded.LoadFromFile(saved);
  } catch (const std::exception& e) {
    out.Fault = std::string("reload: ") + e.what();
    return out;
  }
  out.Fault = Check(before, group, reloaded, out.Edit, &out.PastTable);
  const std::string bytes = Bytes(saved);
  if (out.Fault.empty()) out.Fault = Blocks(saved, bytes);
  if (out.Fault.empty() && kind == TEditKind::Compression && bytes == Bytes(path))
    out.Fault = "compression: the save is the file's own bytes";
  return out;
}

}  // namespace giforacle
