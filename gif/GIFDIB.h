#pragma once
// Raw row access for the colour reduction and the frame rendering: a reader that
// forces an existing bitmap into one pixel format and hands out its rows, and a
// writer that builds an 8-bit (exact palette and indices) or 24-bit picture in
// memory and gives it to a bitmap in one step.
#include <cstdint>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Palette.h"

class TDIB {
public:
  TDIB(plat::TBitmap& bitmap, plat::TPixelFormat pixelFormat)
      : FBitmap(&bitmap), FPixelFormat(pixelFormat) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  plat::TBitmap& Bitmap() const { return *FBitmap; }
  plat::TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Address of the first byte of a row, row 0 at the top.
  virtual uint8_t* RowPointer(int row) = 0;

protected:
  plat::TBitmap* FBitmap;
  plat::TPixelFormat FPixelFormat;
};

// Converts the bitmap in place; the conversion outlives the reader.
class TDIBReader : public TDIB {
public:
  TDIBReader(plat::TBitmap& bitmap, plat::TPixelFormat pixelFormat);
  // The bitmap's own scan line; valid until the bitmap changes.
  uint8_t* RowPointer(int row) override;
};

// The picture reaches the bitmap only in Close (or the destructor). Rows are
// stored bottom-up in one buffer and may be requested in any order.
class TDIBWriter : public TDIB {
public:
  // GIFException "Unsupported PixelFormat" unless pf8bit or pf24bit,
  // "Invalid image dimensions" for a zero (or negative) size. The palette's
  // first 256 entries become the colour table; nullptr gives an all-black table.
  TDIBWriter(plat::TBitmap& bitmap, plat::TPixelFormat pixelFormat, int width, int height,
             const plat::HPALETTE& palette);
  // Stores the picture when Close was not called; a failure there is lost, so
  // callers that must know call Close.
  ~TDIBWriter() override;

  // Builds the buffers on first use. GIFException "Image has no DIB",
  // EInvalidGraphicOperation "Scan line index out of range".
  uint8_t* RowPointer(int row) override;
  // Hands the picture to the bitmap (nothing when no row was requested) and
  // frees the buffers.
  void Close();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Stride() const;

private:
  void EnsureDIB();
  void BuildDIB();
  void StoreToBitmap();
  void ReleaseDIB();

  std::unique_ptr<uint8_t[]> FHeader;  // 40-byte info header, then the colour table
  std::unique_ptr<uint8_t[]> FPixels;
  int32_t FHeaderSize = 0;
  int32_t FPixelsSize = 0;
  plat::HPALETTE FPalette;
  int32_t FHeight = 0, FWidth = 0;
};

// count 4-byte entries (red, green, blue, flags) -> (blue, green, red, 0), in place.
void PaletteEntriesToDIBColors(uint8_t* entries, int count);
