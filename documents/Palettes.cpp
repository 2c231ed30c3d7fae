// The palette record's built-in contents, colour-depth names and the HLS model.
#include <algorithm>

#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "platform/system/Exceptions.h"

// Only the low three bytes are kept; the top byte is dropped.
uint32_t PaletteEntryToColor(uint32_t entry) { return entry & 0xFFFFFF; }
uint32_t ColorToPaletteEntry(plat::TColor color) { return color & 0xFFFFFF; }

plat::TColor EntryColor(const plat::TPaletteEntry& e) { return plat::RGB(e.peRed, e.peGreen, e.peBlue); }

plat::TPaletteEntry ColorEntry(plat::TColor color) {
  return {plat::GetRValue(color), plat::GetGValue(color), plat::GetBValue(color), 0};
}

plat::TColor GetPaletteColor(const TSelectBitmap* image, int index) {
  // A missing image and a bad index raise the same error. Valid indices are 0 up to Count capped
  // at MaxPaletteEntries.
  if (!image) throw plat::ERangeError("Out of range palette index.");
  const TWorkPalette* pal = image->GetPalette();
  if (index < 0 || index >= std::min<int>(pal->Count, MaxPaletteEntries))
    throw plat::ERangeError("Out of range palette index.");
  return EntryColor(pal->Entries[index]);
}

void DefaultPalette(TWorkPalette& buffer) {
  static constexpr uint8_t Hues[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0},
                                         {0, 255, 0},   {0, 255, 255}, {0, 0, 255},
                                         {255, 0, 255}, {128, 128, 128}};
  buffer.Version = 0x0300;
  buffer.Count = MaxPaletteEntries;
  // Thirty-three rows of 8 hues give 264 entries. Row 16 holds each hue as listed, lower rows step
  // down to black and higher rows step up to white. Treating 255 as 256 makes the steps divide
  // exactly by 16. For 255, row 0 gives 256 - 16*16 = 0. For 128, row 32 gives 128 + 16*8 = 256,
  // which clamps to 255. So row 0 is all black and row 32 all white.
  for (int i = 0; i <= 32; ++i)
    for (int j = 0; j < 8; ++j) {
      uint8_t out[3];
      for (int ch = 0; ch < 3; ++ch) {
        int c = Hues[j][ch] == 255 ? 256 : Hues[j][ch];
        int v = i < 16 ? c - (16 - i) * (c / 16) : c + (i - 16) * ((256 - c) / 16);
        out[ch] = uint8_t(std::clamp(v, 0, 255));
      }
      buffer.Entries[8 * i + j] = {out[0], out[1], out[2], 0};
    }
}

plat::HPALETTE CreateMonoPalette() {
  // Palettes are never changed once made: every mask may share this one.
  static const plat::HPALETTE mono = [] {
    const plat::TPaletteEntry e[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return plat::CreatePalette(e, 2);
  }();
  return mono;
}

plat::TColor HLSToRGB(uint16_t hue, uint16_t lightness, uint16_t saturation) {
  // All three arguments are on a 0..240 scale. With zero saturation the result is a grey:
  // lightness 240 gives 255.
  const int h = hue, l = lightness, s = saturation;
  if (s == 0) {
    const uint8_t v = uint8_t(std::min(l * 255 / 240, 255));
    return plat::RGB(v, v, v);
  }
  // For example, hue 0, lightness 120, saturation 240 gives m2 = 240 and m1 = 0. Red reads
  // channel(80), which is m2, so it scales to 255. Green reads channel(0), giving 0, and blue
  // reads channel(-80), which wraps to 160 and gives 0. The result is pure red.
  const int m2 = l <= 120 ? (l * (240 + s) + 120) / 240 : l + s - (l * s + 120) / 240;
  const int m1 = 2 * l - m2;
  auto channel = [&](int n) {
    // The ±80 offsets are a third of the 240-step hue circle, and one wrap brings them back into
    // range.
    if (n < 0) n += 240;
    if (n > 240) n -= 240;
    if (n < 40) return m1 + ((m2 - m1) * n + 20) / 40;
    if (n < 120) return m2;
    if (n < 160) return m1 + ((m2 - m1) * (160 - n) + 20) / 40;
    return m1;
  };
  // Out-of-scale arguments must not wrap into another colour.
  auto scale = [](int v) { return uint8_t(std::clamp((v * 255 + 120) / 240, 0, 255)); };
  return plat::RGB(scale(channel(h + 80)), scale(channel(h)), scale(channel(h - 80)));
}

namespace {

void FillBuiltInPalette(TWorkPalette& pal, int bits) {
  auto set = [&](int i, int r, int g, int b) {
    pal.Entries[i] = {uint8_t(r), uint8_t(g), uint8_t(b), 0};
  };
  // Four levels per channel give a 4 x 4 x 4 cube of 64 colours.
  static constexpr uint8_t Levels[4] = {0, 128, 192, 255};
  switch (bits) {
    case 1:
      set(0, 0, 0, 0);
      set(1, 255, 255, 255);
      break;
    case 2:
      set(0, 0, 0, 0);
      set(1, 0, 0, 255);
      set(2, 255, 0, 0);
      set(3, 255, 255, 255);
      break;
    case 3:
      // Bit 2 drives red, bit 1 green and bit 0 blue.
      for (int i = 0; i < 8; ++i) set(i, i & 4 ? 255 : 0, i & 2 ? 255 : 0, i & 1 ? 255 : 0);
      break;
    case 4: {
      static constexpr uint8_t Classic[16][3] = {
          {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
          {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
          {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
          {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
      for (int i = 0; i < 16; ++i) set(i, Classic[i][0], Classic[i][1], Classic[i][2]);
      break;
    }
    case 5:
      // Eight hues 30 apart cover the 240-step circle, each at saturations 60, 120, 180 and 240
      // with mid lightness. Entry 4h+s holds hue h at saturation step s.
      for (int h = 0; h < 8; ++h)
        for (int s = 0; s < 4; ++s)
          pal.Entries[4 * h + s] = ColorEntry(HLSToRGB(uint16_t(30 * h), 120, uint16_t(60 * (s + 1))));
      break;
    case 6:
      for (int i = 0; i < 64; ++i)
        set(i, Levels[(i >> 4) & 3], Levels[(i >> 2) & 3], Levels[i & 3]);
      break;
    case 7:
      // Entries 0..63 are the 6-bit cube at half level, for example 255/2 = 127, and entries
      // 64..127 are the full cube.
      for (int i = 0; i < 64; ++i) {
        set(i, Levels[(i >> 4) & 3] / 2, Levels[(i >> 2) & 3] / 2, Levels[i & 3] / 2);
        set(64 + i, Levels[(i >> 4) & 3], Levels[(i >> 2) & 3], Levels[i & 3]);
      }
      break;
    case 8: {
      const plat::HPALETTE& sys = plat::SystemPalette256();
      plat::TPaletteEntry e[256] = {};
      const int n = plat::GetPaletteEntries(sys, 0, 256, e);
      for (int i = 0; i < 256; ++i) set(i, e[i].peRed, e[i].peGreen, e[i].peBlue);
      (void)n;  // a short system palette leaves black entries
      break;
    }
    default:
      // Depths with no case, 0 and above 8, take the default palette, whose own Version and Count
      // replace those set by the caller.
      DefaultPalette(pal);
  }
}

}  // namespace

void BuiltInPalette(TWorkPalette& buffer, uint8_t bits) {
  buffer.Version = 0x0300;
  // 1 << 16 would not fit the 16-bit Count, so 16 bits and more store 0 before the fill.
  buffer.Count = bits < 16 ? uint16_t(1u << bits) : 0;
  FillBuiltInPalette(buffer, bits);
}

void CopyPalette(TWorkPalette& dest, const TWorkPalette& source) {
  dest = source;
  // Capping Count keeps later loops bounded by Count inside Entries.
  dest.Count = uint16_t(std::min<int>(dest.Count, MaxPaletteEntries));
}

void InitImage(TSelectBitmap& image, int width, int height, const TWorkPalette* palette,
               uint8_t bits) {
  image.SetWidth(width);
  image.SetHeight(height);
  // The depth is set before the palette and colours, because NearestColor leaves a colour
  // unchanged above 8 bits.
  image.SetBitsPerPixel(bits);
  TWorkPalette* pal = image.GetPalette();
  if (palette)
    CopyPalette(*pal, *palette);
  else
    BuiltInPalette(*pal, bits);
  image.SetForeColor(image.NearestColor(plat::clBlack));
  image.SetBackColor(image.NearestColor(plat::clWhite));
}

plat::TPixelFormat BitsToPixelFormat(uint8_t bits) {
  if (bits == 1) return plat::pf1bit;
  if (bits >= 2 && bits <= 4) return plat::pf4bit;
  if (bits >= 5 && bits <= 8) return plat::pf8bit;
  if (bits >= 9 && bits <= 15) return plat::pf15bit;
  if (bits == 16) return plat::pf16bit;
  if (bits >= 17 && bits <= 24) return plat::pf24bit;
  // Depth 0 and depths above 24 fall through to 32 bits; every other depth rounds up to the next
  // storage format.
  return plat::pf32bit;
}

std::string ColorModeName(uint8_t bits) {
  std::string desc;
  // For 15 bits or fewer the count is 1 << bits, so 8 gives 256 and 15 gives 32768.
  if (bits <= 15) desc = std::to_string(1u << bits) + "colors";
  else if (bits == 16) desc = "High color";
  else if (bits == 24 || bits == 32) desc = "True color";
  else desc = "Custom";
  return std::to_string(bits) + " bit (" + desc + ")";
}

std::string ColorModesText(std::initializer_list<uint8_t> depths) {
  std::string text;
  for (uint8_t b : depths) {
    // Names are separated by '\r', with none after the last.
    if (!text.empty()) text += '\r';
    text += ColorModeName(b);
  }
  return text;
}
