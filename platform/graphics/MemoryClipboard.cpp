/*
 * Clipboard() hands out the installed clipboard service, or a process-wide in-memory fallback when
 * none is installed. The fallback holds one bitmap plus a map from format name to bytes. Bitmaps
 * are copied going in and coming out, so the caller's bitmap and the stored one never share
 * pixels.
 */
#include "platform/graphics/Bitmap.h"
#include "platform/system/Services.h"

namespace plat {

std::atomic<TClipboardService*> Services::FClipboard{nullptr};

void Services::Install(TClipboardService* s) { FClipboard = s; }

TClipboardService& Services::Clipboard() {
  static TMemoryClipboard fallback;
  // The atomic pointer is read once, so the null check and the returned reference both use the
  // same value.
  TClipboardService* s = FClipboard;
  return s ? *s : fallback;
}

TMemoryClipboard::TMemoryClipboard() = default;
TMemoryClipboard::~TMemoryClipboard() = default;

std::unique_ptr<TBitmap> ClipboardCopy(const TBitmap& source) {
  auto copy = std::make_unique<TBitmap>(source.Width(), source.Height(), pf32bit);
  bool direct = StorageBits(source.PixelFormat()) == 32;
  for (int y = 0; y < source.Height(); ++y) {
    uint32_t* row = copy->Row32(y);
    if (direct) {
      const uint32_t* from = source.Row32(y);
      // Masking with 0xFFFFFF clears each pixel's top byte. Other storage formats go through
      // PixelColor and SwapRB instead.
      for (int x = 0; x < source.Width(); ++x) row[x] = from[x] & 0xFFFFFF;
    } else {
      for (int x = 0; x < source.Width(); ++x) row[x] = SwapRB(source.PixelColor(x, y));
    }
  }
  return copy;
}

void TMemoryClipboard::SetBitmap(const TBitmap& bitmap) {
  auto copy = ClipboardCopy(bitmap);
  // Setting a bitmap drops every stored format's data.
  FData.clear();
  FBitmap = std::move(copy);
}

// Each call returns a new copy that the caller owns. It returns nullptr when no bitmap is set.
std::unique_ptr<TBitmap> TMemoryClipboard::GetBitmap() { return FBitmap ? ClipboardCopy(*FBitmap) : nullptr; }

void TMemoryClipboard::SetData(const std::string& format, const std::vector<uint8_t>& data) { FData[format] = data; }

std::optional<std::vector<uint8_t>> TMemoryClipboard::GetData(const std::string& format) {
  auto it = FData.find(format);
  if (it == FData.end()) return std::nullopt;
  return it->second;
}

void TMemoryClipboard::Clear() {
  FBitmap.reset();
  FData.clear();
}

}  // namespace plat
