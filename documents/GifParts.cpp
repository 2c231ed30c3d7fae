// Steps the GIF documents share.
#include "documents/GifParts.h"

#include <algorithm>
#include <unordered_map>

std::unique_ptr<TGIFImage> ReadGifPicture(const std::string& path) {
  auto picture = std::make_unique<TGIFImage>();
  // Documents hold the file's own colours, whatever the display.
  picture->PaintOptions &= uint16_t(~dfDither);
  picture->LoadFromFile(path);
  return picture;
}

std::unique_ptr<TGIFImage> NewGifPicture(int compression) {
  auto picture = std::make_unique<TGIFImage>();
  picture->PaintOptions &= uint16_t(~dfDither);
  picture->CompressionMethod = compression;
  return picture;
}

void LoadColorTable(TGIFColorMap& table, const TWorkPalette& palette) { table.LoadLogPalette(&palette); }

void PaletteFromTable(TWorkPalette& palette, int count, const TGIFColorMap& table) {
  count = std::clamp(count, 0, MaxPaletteEntries);
  palette.Count = uint16_t(count);
  const TGIFColor* colors = table.Entries();
  for (int i = 0; i < count; ++i)
    palette.Entries[i] = i < table.Count() ? plat::TPaletteEntry{colors[i].Red, colors[i].Green, colors[i].Blue, 0}
                                           : plat::TPaletteEntry{};
}

std::unique_ptr<TGIFSubImage> FrameFromImage(TGIFImage& picture, const plat::TBitmap& image,
                                             const TWorkPalette* localPalette) {
  auto frame = std::make_unique<TGIFSubImage>(&picture);
  if (localPalette) LoadColorTable(frame->LocalColorMap, *localPalette);
  const TGIFColorMap& table = localPalette ? frame->LocalColorMap : picture.HeaderColorMap();
  // The index the table's own exact search answers: the first match of a
  // sorted table, the last of an unsorted one.
  std::unordered_map<uint32_t, uint8_t> index;
  const TGIFColor* colors = table.Entries();
  const int count = std::min(table.Count(), 256);
  for (int k = 0; k < count; ++k) {
    const int i = table.Sorted() ? k : count - 1 - k;
    index.emplace(plat::RGB(colors[i].Red, colors[i].Green, colors[i].Blue), uint8_t(i));
  }
  const int w = image.Width(), h = image.Height();
  frame->SetBounds(0, 0, w, h);
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = image.Row32(y);
    uint8_t* out = frame->PixelRow(y);
    for (int x = 0; x < w; ++x) {
      auto found = index.find(SwapRedBlue(in[x] & 0xFFFFFF));
      out[x] = found == index.end() ? 0 : found->second;
    }
  }
  return frame;
}

void ReadFrameComments(TGIFSubImage& frame, plat::TStringList& comments) {
  comments.BeginUpdate();
  comments.Clear();
  for (int i = 0; i < frame.ExtensionList.ItemCount(); ++i) {
    auto* comment = dynamic_cast<TGIFCommentExtension*>(frame.ExtensionList.ExtensionAt(i));
    if (!comment) continue;
    // The reader splits the text at its sub-blocks; the breaks are not the writer's lines.
    std::string text;
    for (const std::string& piece : comment->Lines) text += piece;
    comments.Add(text);
  }
  comments.EndUpdate();
}

void AddCommentExtension(TGIFSubImage& frame, const plat::TStringList& comments) {
  if (comments.Empty()) return;
  std::string text;
  for (int i = 0; i < comments.Count(); ++i) text += (i > 0 ? "\r\n" : "") + comments[i];
  auto* comment = new TGIFCommentExtension(&frame);
  frame.ExtensionList.Append(comment);
  // One piece: the sub-block writer would drop the line breaks between entries.
  comment->Lines.Add(text);
}
