#include "platform/graphics/Bitmap.h"
#include "platform/system/Services.h"

namespace plat {

std::atomic<TClipboardService*> Services::FClipboard{nullptr};

void Services::Install(TClipboardService* s) { FClipboard = s; }

TClipboardService& Services::Clipboard() {
  static TMemoryClipboard fallback;
  TClipboardService* s = FClipboard;
  return s ? *s : fallback;
}

TMemoryClipboard::TMemoryClipboard() = default;
TMemoryClipboard::~TMemoryClipboard() = default;

namespace {

// What a system clipboard keeps of a bitmap: opaque colour, no palette.
std::unique_ptr<TBitmap> OpaqueCopy(const TBitmap& source) {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(source);
  copy->SetPixelFormat(pf32bit);
  copy->SetPalette(nullptr);
  copy->SetTransparent(false);
  for (int y = 0; y < copy->Height(); ++y) {
    uint32_t* row = copy->Row32(y);
    for (int x = 0; x < copy->Width(); ++x) row[x] &= 0xFFFFFF;
  }
  return copy;
}

}  // namespace

void TMemoryClipboard::SetBitmap(const TBitmap& bitmap) {
  auto copy = OpaqueCopy(bitmap);
  FData.clear();
  FBitmap = std::move(copy);
}

std::unique_ptr<TBitmap> TMemoryClipboard::GetBitmap() { return FBitmap ? OpaqueCopy(*FBitmap) : nullptr; }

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
