// Steps the GIF documents share.
#include "documents/GifParts.h"

#include <algorithm>

#include "platform/system/Services.h"

std::unique_ptr<TGIFImage> ReadGifPicture(const std::string& path, TGifReading* reading) {
  auto picture = std::make_unique<TGIFImage>();
  // Documents hold the file's own colours, whatever the display.
  picture->PaintOptions &= uint16_t(~dfDither);
  if (reading)
    picture->WarningHandler = [reading](plat::TPersistent& sender, int, const std::string& message) {
      if (message != "Premature end of data" && message != "Data ends before the trailer") return;
      reading->CutShort = true;
      // The frame whose pixels ran out; an extension cut short names no frame.
      auto* frame = dynamic_cast<const TGIFSubImage*>(&sender);
      if (frame && !reading->FirstCutFrame) reading->FirstCutFrame = frame;
    };
  // The reader looks ahead and back at every block: from memory, not the disk.
  plat::TMemoryStream file;
  file.LoadFromFile(path);
  picture->LoadFromStream(file);
  picture->WarningHandler = nullptr;
  return picture;
}

int WholeFrames(TGIFImage& picture, const TGifReading& reading) {
  for (int i = 0; i < picture.Frames.ItemCount(); ++i)
    if (picture.Frames.FrameAt(i) == reading.FirstCutFrame) return i;
  return picture.Frames.ItemCount();
}

void WarnCutShort(const std::string& path) {
  plat::MessageDlg(path + " is cut short: only the frames it holds whole were read.", plat::mkWarning, plat::mbOK);
}

void CheckScreenForFrames(TGIFImage& picture, int64_t pictures) {
  // A screen is drawn when its frames' data can show a sixteenth of it.
  constexpr int64_t kDrawnShare = 16;
  const int64_t screen = int64_t(picture.Width()) * picture.Height();
  int64_t drawn = 0;
  for (int i = 0; i < picture.Frames.ItemCount() && drawn * kDrawnShare < screen; ++i) {
    const TGIFSubImage& frame = *picture.Frames.FrameAt(i);
    drawn += std::min(frame.VisiblePixels(), frame.DataPixels);
  }
  if (drawn * kDrawnShare < screen && pictures * screen > kUndrawnScreenPixels)
    RaiseGIFError("Logical screen of " + std::to_string(picture.Width()) + " x " +
                  std::to_string(picture.Height()) + " pixels is too large for its frames");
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

namespace {

int NearestIndex(const TGIFColorMap& table, uint32_t color) {
  const int r = plat::GetRValue(color), g = plat::GetGValue(color), b = plat::GetBValue(color);
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < table.Count(); ++i) {
    const TGIFColor& e = table.Entries()[i];
    const int d = (e.Red - r) * (e.Red - r) + (e.Green - g) * (e.Green - g) + (e.Blue - b) * (e.Blue - b);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

}  // namespace

TTableIndex::TTableIndex(TGIFColorMap& table) : FTable(table) {
  const int count = std::min(table.Count(), 256);
  for (int k = 0; k < count; ++k) {
    const int i = table.Sorted() ? k : count - 1 - k;
    const TGIFColor& e = table.Entries()[i];
    FIndex.emplace(plat::RGB(e.Red, e.Green, e.Blue), uint8_t(i));
  }
}

int TTableIndex::Find(plat::TColor color) const {
  TSlot& slot = FSlots[SlotOf(color)];
  if (slot.Color == color) return slot.Index;
  auto found = FIndex.find(color);
  slot = {color, found == FIndex.end() ? -1 : int(found->second)};
  return slot.Index;
}

uint8_t TTableIndex::IndexOf(plat::TColor color) {
  if (const int found = Find(color); found >= 0) return uint8_t(found);
  const uint8_t i = uint8_t(FTable.Count() < 256 ? FTable.AddColor(color) : NearestIndex(FTable, color));
  FIndex.emplace(color, i);
  FSlots[SlotOf(color)] = {color, i};
  return i;
}

std::unique_ptr<TGIFSubImage> FrameFromImage(TGIFImage& picture, const plat::TBitmap& image,
                                             const TWorkPalette* localPalette) {
  auto frame = std::make_unique<TGIFSubImage>(&picture);
  if (localPalette) LoadColorTable(frame->LocalColorMap, *localPalette);
  // A frame composited from a file shows colours of earlier frames that its
  // table may lack: they join the table while it has room, else the nearest is taken.
  TTableIndex index(localPalette ? frame->LocalColorMap : picture.HeaderColorMap());
  const int w = image.Width(), h = image.Height();
  frame->SetBounds(0, 0, w, h);
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = image.Row32(y);
    uint8_t* out = frame->PixelRow(y);
    for (int x = 0; x < w; ++x) out[x] = index.IndexOf(SwapRedBlue(in[x] & 0xFFFFFF));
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
  // One block per entry, as they were read; an entry's own line breaks stay in it.
  for (const std::string& text : comments) {
    auto* comment = new TGIFCommentExtension(&frame);
    frame.ExtensionList.Append(comment);
    comment->Lines.Add(text);
  }
}

void AddEndComments(TGIFImage& picture, const plat::TStringList& comments) {
  if (comments.Empty()) return;
  auto* end = new TGIFSubImage(&picture);
  picture.Frames.Append(end);
  AddCommentExtension(*end, comments);
}

void ReadEndComments(TGIFImage& picture, plat::TStringList& comments) {
  comments.Clear();
  for (int i = 1; i < picture.Frames.ItemCount(); ++i) {
    plat::TStringList own;
    ReadFrameComments(*picture.Frames.FrameAt(i), own);
    for (const std::string& c : own) comments.Add(c);
  }
}
