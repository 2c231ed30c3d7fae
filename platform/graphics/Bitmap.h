#pragma once
// The raster. Rows are stored in DIB layout, row 0 at the top: stride is the
// row's bits rounded up to 32; 1- and 4-bit pixels most significant first;
// 15/16-bit little-endian words; 24-bit B,G,R; 32-bit B,G,R,X.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Graphic.h"

namespace plat {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

int StorageBits(TPixelFormat f);  // pfDevice, pfCustom -> 32; pf15bit -> 16
int FormatBits(TPixelFormat f);   // 1, 4, 8, 15, 16, 24, 32 (pfDevice, pfCustom -> 32)
bool IsIndexed(TPixelFormat f);   // pf1bit, pf4bit, pf8bit
int BytesPerRow(int width, int bits);  // ((width * bits + 31) & ~31) / 8

// The largest picture taken from a file: every document becomes a 32-bit
// image, 1 GB at this many pixels. Readers refuse larger ones before they
// allocate.
extern int64_t MaxPicturePixels;
// The most memory one document read from a file may take, all its pictures
// together: half the machine's memory (a large animation opens where it fits).
extern int64_t MaxDocumentBytes;
// "<what> would need <n> MB of memory; one document may take <m> MB here".
std::string DocumentTooLarge(const std::string& what, int64_t bytes);
// Pictures up to this size are read whatever data they carry (256 x 256).
constexpr int64_t SmallPicturePixels = int64_t(1) << 16;
// "a picture of <w> x <h> pixels is too large", the refusal every reader gives.
std::string PictureTooLarge(int64_t width, int64_t height);

class TCanvas;

// Large pixel buffers on huge pages where the system offers them: touching a
// fresh picture then costs a fault per 2 MB instead of per 4 KB. Buffers of
// BatchedPixelsFrom bytes and more made on a thread while a TPixelBatch lives
// there are carved together from chunks of huge pages (see TPixelBatch).
void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* p, size_t bytes) noexcept;
// For a std::unique_ptr of what AllocatePixelMemory gave.
struct TPixelMemoryDelete {
  size_t Bytes = 0;
  void operator()(uint8_t* p) const noexcept { FreePixelMemory(p, Bytes); }
};
constexpr size_t BatchedPixelsFrom = size_t(64) << 10;

// For a reader that makes many pictures at once (an animation's frames): the
// buffers they take are carved one after another, a fault per 2 MB. A page
// goes back to the system once no buffer lies on it, a chunk once it holds
// none; a freed buffer's room is not reused. The batch ends with the last
// one of its thread; buffers made in it live on as any other.
class TPixelBatch {
public:
  TPixelBatch();
  ~TPixelBatch();
  TPixelBatch(const TPixelBatch&) = delete;
  TPixelBatch& operator=(const TPixelBatch&) = delete;
};
// The memory of the chunks batches carved: pages that buffers lie on.
int64_t BatchedPixelBytes();

// Pixel storage whose fresh bytes are left unset: every writer of a new
// buffer fills it, and a large picture is not written twice.
class TPixelBuffer {
public:
  TPixelBuffer() = default;
  explicit TPixelBuffer(size_t bytes);  // EOutOfMemory
  TPixelBuffer(const TPixelBuffer& other);
  TPixelBuffer& operator=(const TPixelBuffer& other) = delete;  // bitmaps share buffers instead
  TPixelBuffer(TPixelBuffer&& other) noexcept { swap(other); }
  TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;
  ~TPixelBuffer();

  uint8_t* data() { return P; }
  const uint8_t* data() const { return P; }
  size_t size() const { return N; }
  void swap(TPixelBuffer& other) noexcept;

private:
  uint8_t* P = nullptr;
  size_t N = 0;
  // Pictures of a pixel or two (a long animation's dots) need no block of their own.
  alignas(8) uint8_t Small[8] = {};
};

class TBitmap : public TGraphic {
public:
  TBitmap();                                  // 0 x 0, pfDevice, no palette
  TBitmap(int width, int height, TPixelFormat format);  // filled with the brush colour (white)
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  const char* ClassName() const override { return "TBitmap"; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  // Keeps the top-left area; new pixels take the canvas brush colour. One change event.
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  void SetSize(int w, int h);
  // A new picture whose pixels are unset (row padding zero), for readers
  // that write every pixel. No change event.
  void AllocateUnfilled(int w, int h, TPixelFormat f);
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }

  TPixelFormat PixelFormat() const { return FFormat; }
  void SetPixelFormat(TPixelFormat f);        // in place; lossless upward
  TBitmapHandleType HandleType() const;
  void SetHandleType(TBitmapHandleType t);    // bmDIB on pfDevice relabels as pf32bit
  bool Monochrome() const;
  void SetMonochrome(bool mono);              // pf1bit with {black, white}

  // Raw row access fires no change event. EInvalidGraphicOperation "Scan line index out of range".
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  int Stride() const { return FStride; }
  uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(ScanLine(y)); }
  const uint32_t* Row32(int y) const { return reinterpret_cast<const uint32_t*>(ScanLine(y)); }

  HPALETTE Palette() const override { return FPalette; }
  void SetPalette(HPALETTE p) override;       // attaches this very object; sets PaletteModified

  TColor PixelColor(int x, int y) const;      // colour value, top byte 0; 0xFFFFFFFF outside
  void SetPixelColor(int x, int y, TColor c); // nothing outside; fires no event (bulk writers call Changed)

  void SetTransparent(bool value) override;
  TColor TransparentColor() const;            // tmFixed value, or the bottom-left pixel (mono: white)
  void SetTransparentColor(TColor c);         // -> tmFixed
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode m);
  // pf1bit {black, white}: 1 where the pixel equals TransparentColor().
  std::unique_ptr<TBitmap> TransparentMask() const;

  // From a bitmap: a full copy (pixels, format, a copy of the palette,
  // transparency). Other graphics assign themselves (EConvertError otherwise).
  // The two share their pixels until either is written through a non-const
  // ScanLine, Row32 or Bits, which first gives it pixels of its own.
  void Assign(const TPersistent& source) override;
  void Draw(TCanvas& canvas, const TRect& r) override;  // honours the canvas copy mode
  void LoadFromStream(TStream& stream) override;        // BMP
  void SaveToStream(TStream& stream) override;          // BMP
  TCanvas& Canvas();                                    // one per bitmap; its state persists
  void SwapContents(TBitmap& other);                    // pixels, size, format, palette; no event

  // The pixel buffer, for a holder that later asks whether the bitmap still
  // shows it: while it is held, a write gives the bitmap a buffer of its own.
  std::shared_ptr<const TPixelBuffer> SharedPixels() const { return FBits; }
  // Bytes of the pixel buffer (rows top first).
  uint8_t* Bits();
  const uint8_t* Bits() const { return FBits ? FBits->data() : nullptr; }

private:
  void Reallocate(int w, int h, TPixelFormat f, bool keep);
  void ConvertTo(TPixelFormat f, const HPALETTE& palette);
  void Own(TPixelBuffer&& pixels) { FBits = std::make_shared<TPixelBuffer>(std::move(pixels)); }
  int FWidth = 0, FHeight = 0, FStride = 0;
  TPixelFormat FFormat = pfDevice;
  std::shared_ptr<TPixelBuffer> FBits;  // shared with the bitmaps assigned from this one
  HPALETTE FPalette;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clNone;
  std::unique_ptr<TCanvas> FCanvas;
};

// Reading and writing colours by the rules of each format (see Bitmap.cpp).
TColor ReadPixel(const TBitmap& b, int x, int y);
void WritePixel(TBitmap& b, int x, int y, TColor c);

// For tests: same size, format, palette entries (or both none) and stored
// pixels; row padding and the top byte of 32-bit pixels are not compared.
bool BitmapsEqual(const TBitmap& a, const TBitmap& b);

}  // namespace plat
