#pragma once
// Small GIF files for the document tests, built through the GIF picture from
// rows of the fixture colour characters.
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/tests/Fixtures.h"
#include "gif/GIFImage.h"

namespace fixtures {

// One frame: its place, its pixels as colour characters of its table, and a
// control extension when disposal is 0 or more.
struct TGifFrameSpec {
  TGifFrameSpec(int left, int top, int width, int height, std::string pixels, int disposal = -1, int delay = 0,
                char transparent = 0, std::string local = "", bool interlaced = false, std::string comment = "")
      : Left(left), Top(top), Width(width), Height(height), Pixels(std::move(pixels)), Disposal(disposal),
        Delay(delay), Transparent(transparent), Local(std::move(local)), Interlaced(interlaced),
        Comment(std::move(comment)) {}
  int Left, Top, Width, Height;
  std::string Pixels;
  int Disposal;
  int Delay;
  char Transparent;  // the transparent colour's character, 0 for none
  std::string Local;     // a local table's characters, empty for none
  bool Interlaced;
  std::string Comment;
};

// Characters of a table: each one's index is its place in the string.
inline void SetTable(TGIFColorMap& map, const std::string& chars) {
  map.Reset();
  for (char c : chars) map.AddColor(ColorOf(c));
}

// A picture on a screen of w x h with the global table's characters (empty
// for none); loop < 0 writes no looping extension.
inline std::unique_ptr<TGIFImage> GifPicture(int w, int h, const std::string& global,
                                             const std::vector<TGifFrameSpec>& frames, int loop = -1) {
  auto picture = std::make_unique<TGIFImage>();
  picture->SetWidth(w);
  picture->SetHeight(h);
  SetTable(picture->HeaderColorMap(), global);
  for (const TGifFrameSpec& spec : frames) {
    auto* frame = new TGIFSubImage(picture.get());
    picture->Frames.Append(frame);
    frame->SetBounds(spec.Left, spec.Top, spec.Width, spec.Height);
    const std::string& table = spec.Local.empty() ? global : spec.Local;
    if (!spec.Local.empty()) SetTable(frame->LocalColorMap, spec.Local);
    for (int i = 0; i < spec.Width * spec.Height; ++i)
      frame->PixelAt(i % spec.Width, i / spec.Width) = uint8_t(table.find(spec.Pixels[size_t(i)]));
    if (loop >= 0 && picture->Frames.ItemCount() == 1) {
      auto* ext = new TGIFAppExtNSLoop(frame);
      ext->LoopCount = uint16_t(loop);
      frame->ExtensionList.Append(ext);
    }
    if (!spec.Comment.empty()) {
      auto* comment = new TGIFCommentExtension(frame);
      comment->Lines.Add(spec.Comment);
      frame->ExtensionList.Append(comment);
    }
    if (spec.Disposal >= 0) {
      auto* gce = new TGIFGraphicControlExtension(frame);
      frame->ExtensionList.Append(gce);
      gce->SetDisposalMethod(spec.Disposal);
      gce->SetFrameDelay(spec.Delay);
      if (spec.Transparent) {
        gce->SetTransparentIndex(int(table.find(spec.Transparent)));
        gce->SetHasTransparency(true);
      }
    }
    frame->SetInterlacedFlag(spec.Interlaced);
  }
  return picture;
}

inline std::string WriteGif(const TempDir& dir, const std::string& name, TGIFImage& picture) {
  const std::string path = dir.File(name);
  picture.SaveToFile(path);
  return path;
}

inline std::unique_ptr<TGifImageGroup> LoadGroup(const std::string& path) {
  auto group = std::make_unique<TGifImageGroup>();
  group->LoadFromFile(path);
  return group;
}

inline TWorkGifFrame& GifFrame(TImageGroup& group, int i) { return dynamic_cast<TWorkGifFrame&>(*group.GetFrame(i)); }

// The tab-separated fields of a line a peer script printed.
inline std::vector<std::string> TabFields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
  return out;
}

}  // namespace fixtures
