#pragma once
// Coding of one frame's pixel data: the LZW decoder and the LZW and run-length
// encoders. The frame reader and writer call the two entry points below; they
// take plain frame facts so the coders do not depend on the frame classes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gif/GIFException.h"
#include "platform/system/Stream.h"

// Receives a condition the coder can live with (severity, message); may be empty.
using TGIFWarningEvent = std::function<void(int severity, const std::string& message)>;

// Compression chosen for new pictures and documents: 0 LZW, 1 run-length.
extern int DefaultGIFCompression;

// The rows of a frame of the given height in the order its data stores them:
// top to bottom, or the four interlace passes.
std::vector<int> GIFRowOrder(int height, bool interlaced);

// Decodes one frame's pixel data. The stream stands on the code-size byte that
// follows the image descriptor (and the local colour table).
//   pixels       the frame's freshly allocated buffer of width x height bytes,
//                rows top to bottom (may be null when width or height is 0);
//                every byte is first set to fillValue, pixels the data does
//                not reach keep it
//   width/height the image descriptor's size
//   interlaced   the descriptor's interlace bit: rows come in the four passes
//   fillValue    the transparent index when the frame is transparent, else 0
//   warning      receives "Premature end of data" and "Decoder bit buffer under-run"
// On return the stream stands after the frame's terminator sub-block when the
// data was well formed. Raises GIFException on damaged data it cannot decode.
// Returns the pixels the data reached (the rest keep fillValue).
size_t ReadGIFFramePixels(plat::TStream& stream, uint8_t* pixels, int width, int height,
                        bool interlaced, uint8_t fillValue, const TGIFWarningEvent& warning);

// The most pixels the frame data at the stream's position (code-size byte and
// sub-blocks) can decode to; the stream is left where it was. A frame larger
// than this is mostly data it lacks.
int64_t MaxGIFFramePixels(plat::TStream& stream);
// The most pixels bits of LZW data at this code size (below 12) can decode
// to, as the decoder reads them: the k-th code after a clear stands for at
// most k + 1 pixels (a string is one longer than the longest before it), and
// codes widen with the table, to 12 bits once it holds 2048 entries.
int64_t MaxLZWPixels(int codeSize, int64_t bits);

// Steps over one frame's pixel data (code-size byte and sub-blocks) unread.
void SkipGIFFramePixels(plat::TStream& stream);

// Encodes one frame's pixel data at the stream's position: code-size byte, data
// sub-blocks, terminator.
//   pixels       width x height colour indices, rows top to bottom (may be null
//                or empty: then only the end code is written)
//   width/height the frame's size
//   interlaced   write the rows in the four interlace passes
//   depth        bits per pixel: the local table's bit depth when the frame has
//                one, else the picture's largest table depth (below 2 codes as 2)
//   colorLimit   every index must be below it (the local table's entry count,
//                else 2^depth); otherwise GIFException "Color not in color table"
//                and no terminator is written
//   compression  the picture's compression method: 1 run-length, else LZW
//   warning      the picture's warning sink (the encoders currently send none)
//   lateClears   LZW only: the full string table stays in use and is cleared
//                where a fresh one codes the pixels ahead shorter
void WriteGIFFramePixels(plat::TStream& stream, const uint8_t* pixels, int width, int height,
                         bool interlaced, int depth, int colorLimit, int compression,
                         const TGIFWarningEvent& warning, bool lateClears = false);
