#include "gif/GIFCoding.h"

#include <memory>

#include "gif/GIFEncoders.h"

int DefaultGIFCompression = 0;

void WriteGIFFramePixels(plat::TStream& stream, const uint8_t* pixels, int width, int height,
                         bool interlaced, int depth, int colorLimit, int compression,
                         const TGIFWarningEvent& warning) {
  std::unique_ptr<TGIFEncoder> encoder;
  if (compression == 1)
    encoder = std::make_unique<TRLEEncoder>();
  else
    encoder = std::make_unique<TLZWEncoder>();
  encoder->Warning = warning;
  encoder->EncodeFrame(stream, depth, width, height, interlaced, pixels, colorLimit);
}
