// The ICO reader and writer.
#include "documents/IcoFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/DocumentFiles.h"
#include "documents/FrameGroups.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/NearestColor.h"
#include "platform/graphics/PixelRules.h"

namespace {

constexpr size_t kHeaderSize = 6, kEntrySize = 16, kInfoSize = 40, kLongestInfoSize = 124;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

[[noreturn]] void Fail(size_t entry, const std::string& what) {
  throw plat::EInvalidGraphic("Icon image " + std::to_string(entry + 1) + " " + what);
}

// Colour rows are held as DIB rows; 16 bits in an icon mean 5-5-5.
plat::TPixelFormat RowFormat(int depth) {
  return depth == 16 ? plat::pf15bit : BitsToPixelFormat(uint8_t(depth));
}

bool Supported(int depth) {
  return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// What the file holds of one sub-icon, checked against the file's length.
struct TEntryLayout {
  uint64_t Bytes = 0;  // after the bitmap header
  int Width = 0, Height = 0, Depth = 0;
  size_t Colors = 0;  // palette entries: 2^depth at 8 bits or less
  size_t TableColors = 0;  // of them in the file
  size_t ColorStride = 0, MaskStride = 0;
  const uint8_t* Table = nullptr;
  const uint8_t* ColorRows = nullptr;
  const uint8_t* MaskRows = nullptr;  // none: a 32-bit entry without a mask
};

// Where an entry's data may end: at the next entry's data, else at the file's end.
// The offsets are sorted once: each entry then finds its end by halving.
class TDataEnds {
public:
  TDataEnds(const uint8_t* data, size_t size, size_t count) : Size(size) {
    Offsets.reserve(count);
    for (size_t i = 0; i < count; ++i) Offsets.push_back(Get32(data + kHeaderSize + i * kEntrySize + 12));
    std::sort(Offsets.begin(), Offsets.end());
  }
  size_t End(size_t offset) const {
    auto next = std::upper_bound(Offsets.begin(), Offsets.end(), offset);
    return next != Offsets.end() && *next < Size ? *next : Size;
  }

private:
  std::vector<size_t> Offsets;
  size_t Size;
};

// Headers of other writers: the version 2 to 5 bitmap headers are longer than
// 40 bytes; any other size is taken for 40, as it always was.
size_t HeaderBytes(uint32_t declared) {
  switch (declared) {
    case 52: case 56: case 64: case 108: case 124: return declared;
    default: return kInfoSize;
  }
}

TEntryLayout Layout(const uint8_t* data, size_t size, const TDataEnds& ends, size_t entry) {
  const size_t offset = Get32(data + kHeaderSize + entry * kEntrySize + 12);
  if (offset > size || size - offset < sizeof kPngSignature) Fail(entry, "lies outside the file.");
  if (std::memcmp(data + offset, kPngSignature, sizeof kPngSignature) == 0)
    Fail(entry, "is PNG-compressed; only uncompressed icon images can be read.");
  if (size - offset < kInfoSize) Fail(entry, "lies outside the file.");
  const uint8_t* info = data + offset;
  const size_t infoSize = HeaderBytes(Get32(info));
  if (size - offset < infoSize) Fail(entry, "lies outside the file.");
  TEntryLayout l;
  const int32_t width = int32_t(Get32(info + 4));
  const uint32_t height = Get32(info + 8) >> 1;
  l.Depth = Get16(info + 14) & 0xFF;
  const uint32_t compression = Get32(info + 16);
  const uint32_t used = Get32(info + 32);
  if (!Supported(l.Depth))
    Fail(entry, "has " + std::to_string(l.Depth) + " bits per pixel, which cannot be read.");
  if (compression != 0)
    Fail(entry, "is compressed (method " + std::to_string(compression) + "), which cannot be read.");
  if (width <= 0 || height == 0 || height > 0x7FFFFFFF)
    Fail(entry, "has invalid dimensions.");
  if (int64_t(width) * height > plat::MaxPicturePixels)
    Fail(entry, "of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large.");
  l.Width = width;
  l.Height = int(height);
  l.Colors = l.Depth <= 8 ? size_t(1) << l.Depth : 0;
  // A shorter table is what the header says it holds; the pixels beyond are black.
  const size_t tableColors = used > 0 && used < l.Colors ? used : l.Colors;
  // Rows of the widest entries do not fit an int.
  l.ColorStride = size_t((uint64_t(l.Width) * uint64_t(l.Depth) + 31) / 32 * 4);
  l.MaskStride = size_t((uint64_t(l.Width) + 31) / 32 * 4);

  // Every factor is below 2^32, so no product reaches 2^64.
  const uint64_t left = ends.End(offset) - offset - infoSize;
  const uint64_t table = 4 * uint64_t(tableColors);
  const uint64_t colors = uint64_t(l.ColorStride) * height;
  if (left < table + colors) Fail(entry, "is truncated.");
  l.Table = info + infoSize;
  l.TableColors = tableColors;
  l.ColorRows = l.Table + table;
  const uint64_t rest = left - table - colors;
  // Some writers pad mask rows only to whole bytes; that is taken only when
  // exactly such a mask is left, so damage is not read as one.
  const size_t byteStride = (size_t(l.Width) + 7) / 8;
  if (rest < uint64_t(l.MaskStride) * height && rest == uint64_t(byteStride) * height)
    l.MaskStride = byteStride;
  const uint64_t mask = uint64_t(l.MaskStride) * height;
  if (rest >= mask) l.MaskRows = l.ColorRows + colors;
  else if (l.Depth != 32 || rest != 0) Fail(entry, "is truncated.");
  l.Bytes = infoSize + table + colors + (l.MaskRows ? mask : 0);
  return l;
}

// Alpha is only taken for transparency when some pixel has any.
bool UsesAlpha(const TEntryLayout& l) {
  if (l.Depth != 32) return false;
  for (int y = 0; y < l.Height; ++y) {
    const uint8_t* row = l.ColorRows + size_t(y) * l.ColorStride;
    for (int x = 0; x < l.Width; ++x)
      if (row[4 * size_t(x) + 3] != 0) return true;
  }
  return false;
}

void DecodeEntry(const TEntryLayout& l, TWorkFrame& frame, bool alpha) {
  frame.SetWidth(l.Width);
  frame.SetHeight(l.Height);
  frame.SetBitsPerPixel(uint8_t(l.Depth));
  TWorkPalette& pal = *frame.GetPalette();
  plat::HPALETTE rowPalette;
  if (l.Depth <= 8) {
    pal.Version = 0x0300;
    pal.Count = uint16_t(l.Colors);
    for (size_t i = 0; i < l.Colors; ++i) {
      const uint8_t* q = l.Table + 4 * i;
      pal.Entries[i] = i < l.TableColors ? plat::TPaletteEntry{q[2], q[1], q[0], 0} : plat::TPaletteEntry{0, 0, 0, 0};
    }
    rowPalette = plat::CreatePalette(pal.Entries, int(l.Colors));
  } else {
    DefaultPalette(pal);
  }
  frame.SetForeColor(frame.NearestColor(plat::clBlack));
  frame.SetBackColor(frame.NearestColor(plat::clWhite));

  // Mask 0: the colour. Mask 1: black is transparent, white inverts, any other
  // colour c is the transparent marker xor c. A 32-bit entry with alpha goes
  // by alpha instead: none is the transparent marker (white under the mask
  // inverts), and partial alpha stays with the pixel, as its transparency
  // (255 - alpha) in the top byte, so that drawn pixels, whose top byte is
  // 0, are opaque.
  const plat::pixels::TDecoder decoder(RowFormat(l.Depth), rowPalette);
  std::vector<plat::TColor> colors(size_t(l.Width));
  for (int y = 0; y < l.Height; ++y) {
    const size_t fileRow = size_t(l.Height - 1 - y);
    const uint8_t* src = l.ColorRows + fileRow * l.ColorStride;
    const uint8_t* mask = l.MaskRows ? l.MaskRows + fileRow * l.MaskStride : nullptr;
    decoder.ReadRow(src, 0, l.Width, colors.data());
    uint32_t* out = frame.Image->Row32(y);
    for (int x = 0; x < l.Width; ++x) {
      const bool masked = mask && (mask[x >> 3] & (0x80 >> (x & 7)));
      plat::TColor c = colors[size_t(x)];
      uint32_t transparency = 0;
      if (alpha) {
        const uint8_t a = src[4 * size_t(x) + 3];
        if (a == 0) c = masked && c == plat::clWhite ? clMarkInverting : clMarkTransparent;
        else transparency = 255u - a;
      } else if (masked) {
        c = c == plat::clWhite ? clMarkInverting : c == plat::clBlack ? clMarkTransparent : c ^ clMarkTransparent;
      }
      out[x] = plat::SwapRB(c) | transparency << 24;
    }
  }
}

}  // namespace

void ReadIconFile(TIconGroup& group, const uint8_t* data, size_t size) {
  if (size < kHeaderSize) throw plat::EInvalidGraphic("The icon file is too short.");
  const size_t count = Get16(data + 4);
  if (count == 0) throw plat::EInvalidGraphic("The icon file holds no images.");
  if ((size - kHeaderSize) / kEntrySize < count)
    throw plat::EInvalidGraphic("The icon directory lists " + std::to_string(count) +
                                " images, more than the file holds.");
  // Every entry is checked before anything is allocated for it.
  // Entries sharing their data would let a small file ask for any amount of memory.
  std::vector<TEntryLayout> layouts;
  const TDataEnds ends(data, size, count);
  uint64_t total = kHeaderSize + kEntrySize * count;
  // Every sub-icon becomes a picture: together they are held to one picture's limit.
  int64_t pixels = 0;
  for (size_t i = 0; i < count; ++i) {
    layouts.push_back(Layout(data, size, ends, i));
    total += layouts.back().Bytes;
    pixels += int64_t(layouts.back().Width) * layouts.back().Height;
    if (pixels > plat::MaxPicturePixels)
      throw plat::EInvalidGraphic("The icon images of " + std::to_string(i + 1) + " entries, " +
                                  std::to_string(pixels) + " pixels together, are too large.");
  }
  if (total > size) throw plat::EInvalidGraphic("The icon images overlap each other in the file.");

  TIconGroup staging;
  auto file = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  for (size_t i = 0; i < count; ++i) {
    const TEntryLayout& l = layouts[i];
    auto& frame = dynamic_cast<TIconFrame&>(*staging.AddFrame());
    const bool alpha = UsesAlpha(l);
    DecodeEntry(l, frame, alpha);
    auto read = std::make_unique<TIconEntryRead>();
    read->File = file;
    read->Index = i;
    read->Offset = Get32(data + kHeaderSize + i * kEntrySize + 12);
    read->Bytes = size_t(l.Bytes);
    read->ColorRows = size_t(l.ColorRows - (data + read->Offset));
    read->MaskRows = l.MaskRows ? size_t(l.MaskRows - (data + read->Offset)) : 0;
    read->ColorStride = l.ColorStride;
    read->MaskStride = l.MaskStride;
    read->Depth = l.Depth;
    read->TableColors = l.TableColors;
    read->Alpha = alpha;
    read->Palette = *frame.GetPalette();
    read->Picture.Assign(*frame.Image);
    frame.Read = std::move(read);
  }
  // Taken from the end, so no frame list moves up for each one.
  std::vector<std::unique_ptr<TWorkFrame>> frames;
  while (staging.Count() > 0) frames.emplace_back(staging.Frames.ExtractAt(staging.Count() - 1));
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
    (*frame)->SetGroup(&group);
    group.Frames.Add(frame->get());
    frame->release();
  }
}

namespace {

// Nearest palette index among the entries a pixel of the depth can index.
// Icons repeat colours, so recent answers are kept in a small direct-mapped cache.
class TIndexLookup {
public:
  TIndexLookup(const plat::TPaletteEntry* entries, int count) : Nearest(entries, count) {}
  uint32_t Index(plat::TColor c) {
    TCached& slot = Cache[(c ^ (c >> 11) ^ (c >> 17)) & (kCacheSize - 1)];
    if (slot.Color != c) {
      slot.Color = c;
      slot.Index = uint32_t(Nearest.Find(plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c)));
    }
    return slot.Index;
  }

private:
  static constexpr size_t kCacheSize = 1024;
  struct TCached {
    plat::TColor Color = 0xFFFFFFFFu;  // no colour: the top byte of a colour is 0
    uint32_t Index = 0;
  };
  plat::TNearestIndex Nearest;
  std::vector<TCached> Cache = std::vector<TCached>(kCacheSize);
};

// The sub-icons of one depth mostly share a palette, and with it one lookup
// and what that lookup has learnt.
class TLookups {
public:
  TIndexLookup& For(const TWorkPalette& pal, size_t colors) {
    const size_t count = std::clamp<size_t>(pal.Count, 1, colors);
    const std::vector<plat::TColor> key = Colors(pal.Entries, count);
    for (TKnown& k : Known)
      if (k.Key == key) return *k.Lookup;
    Known.push_back({key, std::make_unique<TIndexLookup>(pal.Entries, int(count))});
    return *Known.back().Lookup;
  }

private:
  static std::vector<plat::TColor> Colors(const plat::TPaletteEntry* entries, size_t count) {
    std::vector<plat::TColor> colors(count);
    for (size_t i = 0; i < count; ++i) colors[i] = plat::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    return colors;
  }
  struct TKnown {
    std::vector<plat::TColor> Key;
    std::unique_ptr<TIndexLookup> Lookup;
  };
  std::vector<TKnown> Known;
};

void EncodeEntry(const TWorkImage& saved, TLookups& lookups, std::vector<uint8_t>& out) {
  const TWorkImage* t = &saved;
  const int w = t->Width, h = t->Height;
  // A depth the format has no rows for is written at the depth that holds it.
  const plat::TPixelFormat format = RowFormat(t->GetBitsPerPixel());
  const int depth = format == plat::pf15bit ? 16 : plat::FormatBits(format);
  const size_t colors = depth <= 8 ? size_t(1) << depth : 0;
  const size_t colorStride = size_t(plat::BytesPerRow(w, depth));
  const size_t maskStride = size_t(plat::BytesPerRow(w, 1));

  const size_t start = out.size();
  out.resize(start + kInfoSize + 4 * colors + (colorStride + maskStride) * size_t(h));
  uint8_t* info = out.data() + start;
  Put32(info, kInfoSize);
  Put32(info + 4, uint32_t(w));
  Put32(info + 8, uint32_t(2 * h));
  Put16(info + 12, 1);
  Put16(info + 14, uint32_t(depth));

  const TWorkPalette& pal = *t->GetPalette();
  for (size_t i = 0; i < colors; ++i) {
    const plat::TPaletteEntry& e = pal.Entries[i];
    uint8_t* q = info + kInfoSize + 4 * i;
    q[0] = e.peBlue;
    q[1] = e.peGreen;
    q[2] = e.peRed;
  }
  TIndexLookup* lookup = colors ? &lookups.For(pal, colors) : nullptr;
  std::optional<plat::pixels::TEncoder> encoder;
  if (!colors) encoder.emplace(format, nullptr);

  uint8_t* colorRows = info + kInfoSize + 4 * colors;
  uint8_t* maskRows = colorRows + colorStride * size_t(h);
  const uint32_t transparent = plat::SwapRB(clMarkTransparent), inverting = plat::SwapRB(clMarkInverting);
  std::vector<plat::TColor> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const size_t fileRow = size_t(h - 1 - y);
    uint8_t* mask = maskRows + fileRow * maskStride;
    const uint32_t* in = t->Image->Row32(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = in[x] & 0xFFFFFF;
      if (p == transparent || p == inverting) {
        mask[x >> 3] |= uint8_t(0x80 >> (x & 7));
        row[size_t(x)] = p == transparent ? plat::clBlack : plat::clWhite;
      } else {
        row[size_t(x)] = plat::SwapRB(p);
      }
    }
    uint8_t* dst = colorRows + fileRow * colorStride;
    if (colors)
      for (int x = 0; x < w; ++x) plat::pixels::PutRaw(dst, x, depth, lookup->Index(row[size_t(x)]));
    else
      encoder->WriteRow(dst, 0, w, row.data());
    // Readers that go by alpha see the same transparent area as the mask,
    // and the partial alpha the pixels were read with.
    if (depth == 32)
      for (int x = 0; x < w; ++x)
        dst[4 * size_t(x) + 3] = (mask[x >> 3] & (0x80 >> (x & 7))) ? 0 : uint8_t(255 - (in[x] >> 24));
  }
}

// The entry of a sub-icon still of the size, depth and palette it was read
// with, nullptr for any other.
const TIconEntryRead* KeptEntry(const TWorkFrame& subIcon, const TWorkImage& t) {
  const auto* icon = dynamic_cast<const TIconFrame*>(&subIcon);
  const TIconEntryRead* read = icon ? icon->Read.get() : nullptr;
  if (!read || t.Width != read->Picture.Width() || t.Height != read->Picture.Height() ||
      t.GetBitsPerPixel() != read->Depth || (read->Depth <= 8 && !SamePalette(*t.GetPalette(), read->Palette)))
    return nullptr;
  return read;
}

// The entry's own bytes, with the pixels that changed since they were read
// stored as the writer stores pixels; false, and nothing written, when a
// changed pixel has no place there (no mask, or a short colour table).
bool EncodeKept(const TIconEntryRead& read, const TWorkImage& t, TLookups& lookups, std::vector<uint8_t>& out) {
  const bool same = SamePixels(t.Image.get(), &read.Picture);
  const size_t colors = read.Depth <= 8 ? size_t(1) << read.Depth : 0;
  if (!same && (!read.MaskRows || read.TableColors < colors)) return false;
  const size_t start = out.size();
  const uint8_t* from = read.File->data() + read.Offset;
  out.insert(out.end(), from, from + read.Bytes);
  if (same) return true;

  const int w = t.Width, h = t.Height, depth = read.Depth;
  TIndexLookup* lookup = colors ? &lookups.For(*t.GetPalette(), colors) : nullptr;
  plat::pixels::TEncoder encoder(RowFormat(depth), nullptr);
  const uint32_t transparent = plat::SwapRB(clMarkTransparent), inverting = plat::SwapRB(clMarkInverting);
  for (int y = 0; y < h; ++y) {
    const size_t fileRow = size_t(h - 1 - y);
    uint8_t* dst = out.data() + start + read.ColorRows + fileRow * read.ColorStride;
    uint8_t* mask = out.data() + start + read.MaskRows + fileRow * read.MaskStride;
    const uint32_t* now = t.Image->Row32(y);
    const uint32_t* was = read.Picture.Row32(y);
    for (int x = 0; x < w; ++x) {
      if (now[x] == was[x]) continue;
      const uint32_t p = now[x] & 0xFFFFFF;
      const bool masked = p == transparent || p == inverting;
      const plat::TColor c = p == transparent ? plat::clBlack : p == inverting ? plat::clWhite : plat::SwapRB(p);
      plat::pixels::PutRaw(mask, x, 1, masked);
      plat::pixels::PutRaw(dst, x, depth, lookup ? lookup->Index(c) : encoder.Encode(c));
      // An entry without alpha keeps none: its mask tells the transparent area.
      if (depth == 32) dst[4 * size_t(x) + 3] = read.Alpha && !masked ? uint8_t(255 - (now[x] >> 24)) : 0;
    }
  }
  return true;
}

// Every sub-icon is the file's, unchanged and in the place it was read at.
const std::vector<uint8_t>* WholeFile(const TImageGroup& group) {
  const std::vector<uint8_t>* file = nullptr;
  for (int i = 0; i < group.Count(); ++i) {
    const TWorkFrame& f = *group.GetFrame(i);
    const TIconEntryRead* read = f.Floating ? nullptr : KeptEntry(f, f);
    if (!read || read->Index != size_t(i) || (file && read->File.get() != file) ||
        !SamePixels(f.Image.get(), &read->Picture))
      return nullptr;
    file = read->File.get();
  }
  return file && Get16(file->data() + 4) == group.Count() ? file : nullptr;
}

}  // namespace

std::vector<uint8_t> WriteIconFile(const TImageGroup& group) {
  const size_t n = size_t(group.Count());
  // The reader refuses a file without images, so none is written.
  if (n == 0) throw plat::EInvalidGraphic("An icon without sub-icons cannot be saved.");
  if (const std::vector<uint8_t>* file = WholeFile(group)) return *file;
  std::vector<uint8_t> out(kHeaderSize + kEntrySize * n);
  Put16(out.data() + 2, 1);
  Put16(out.data() + 4, uint32_t(n));
  size_t most = out.size();  // room for every entry at its largest depth, so the output never moves
  for (size_t i = 0; i < n; ++i) {
    const TWorkFrame& f = *group.GetFrame(int(i));
    most += kLongestInfoSize + 4 * 256 + (size_t(plat::BytesPerRow(f.Width, 32)) + size_t(plat::BytesPerRow(f.Width, 1))) * size_t(f.Height);
  }
  out.reserve(most);
  TLookups lookups;
  for (size_t i = 0; i < n; ++i) {
    const TWorkFrame& subIcon = *group.GetFrame(int(i));
    const size_t offset = out.size();
    std::unique_ptr<TIconFrame> merged;
    const TWorkImage& t = AsSaved(subIcon, merged);
    const TIconEntryRead* read = KeptEntry(subIcon, t);
    const bool kept = read && EncodeKept(*read, t, lookups, out);
    if (!kept) EncodeEntry(t, lookups, out);
    uint8_t* e = out.data() + kHeaderSize + kEntrySize * i;
    if (kept) {
      // The file's own entry: its colour count, planes and bit count as they were.
      std::memcpy(e, read->File->data() + kHeaderSize + kEntrySize * read->Index, kEntrySize);
    } else {
      const uint32_t depth = Get16(out.data() + offset + 14);
      e[0] = uint8_t(subIcon.Width);
      e[1] = uint8_t(subIcon.Height);
      e[2] = depth == 1 ? 2 : depth == 4 ? 16 : 0;
      e[3] = 0;
      Put16(e + 4, 1);
      Put16(e + 6, depth);
    }
    Put32(e + 8, uint32_t(out.size() - offset));
    Put32(e + 12, uint32_t(offset));
  }
  return out;
}
