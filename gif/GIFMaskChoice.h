#pragma once
// How a frame whose pixels partly repeat the previous frame is best written:
// which of those pixels turn transparent, and with which colour table. Private
// to the frame optimiser (GIFOptimize.cpp).
#include <cstdint>
#include <vector>

#include "gif/GIFColorMap.h"

class TGIFSubImage;

// What a pixel of the frame being masked may become.
enum TPixelFreedom : uint8_t {
  pfKeep,   // shows its own colour
  pfFree,   // repeats the previous frame: its own colour or the transparent index
  pfClear,  // transparent already
};

// What a frame's pixel data codes to with the string table cleared when it is
// full: its bytes at a code size (below 2 codes as 2), -1 when not known.
struct TCodedSize {
  int64_t Bytes = -1;
  int Depth = 0;
};

// The frame's new pixels, transparent index and table.
struct TMasking {
  std::vector<uint8_t> Pixels;   // empty: the frame stays as it is
  int Transparent = -1;
  bool AppendEntry = false;      // Transparent is a new black entry of the frame's table
  std::vector<TGIFColor> Table;  // not empty: the frame's new local table
  TCodedSize Coded;              // the new pixels uncropped
  // The new pixels cropped to what is not transparent when cropped (else the
  // whole frame): what they code to, and the size they are cropped to.
  TCodedSize Cropped;
  int CroppedWidth = 0, CroppedHeight = 0;
};

// How the candidates fared on the frames of a picture so far: one that lost
// on several frames running is tried again only now and then. The
// candidates: the choices for strings preferring the pixel's own index (0)
// or the transparent one (1) on a tie, and every free pixel transparent (2).
struct TChoiceHistory {
  int Losses[3] = {};  // frames running on which the candidate did not win
  int Frames = 0;
  bool Worth(int candidate) const { return Losses[candidate] < 4 || Frames % 8 == 0; }
};

// The smallest way to write the frame, judged by the coded size of its pixels
// (cropped to what is not transparent when cropped) plus its local table:
// every free pixel transparent, or each chosen for the encoder's strings or
// for the fewest changes of value; with the frame's table, or with an entry
// of its local table that no pixel which must show holds (with cutTables, the
// table then ends at the last entry still shown). The frame as it is competes
// when it has no transparent index yet. freedom has one entry per pixel;
// pfClear pixels hold the frame's transparent index. history, when given,
// spares candidates that keep losing on the picture's frames.
TMasking ChooseMasking(TGIFSubImage& frame, const std::vector<uint8_t>& freedom, bool cropped, bool cutTables,
                       TChoiceHistory* history = nullptr);

// The masking a save writes without trial codings: the frame's own table
// with the transparent index it has or can take, free pixels chosen for the
// encoder's strings (preferring the transparent index); empty when the frame
// has no index to spare. Coded holds what the pixels code to when known.
TMasking QuickMasking(TGIFSubImage& frame, const std::vector<uint8_t>& freedom);

// Turns free pixels of the frame transparent and applies the masking's table
// and transparent index; false when nothing changed. With search the masking
// is the smallest ChooseMasking finds (the optimiser asks for it), else
// QuickMasking's. coded, when given, receives what the new pixels code to
// where the choice knows it.
bool MaskFreePixels(TGIFSubImage& frame, const std::vector<uint8_t>& freedom, bool cropped, bool cutTables,
                    TCodedSize* coded = nullptr, bool search = false);

class TGIFOwner;
// Writes every frame with the code size its pixels need; the indices stay as
// they are. No search for late clears: that is the optimiser's. The sizes
// the masking found are not needed for it.
void FinishFrameCodes(TGIFOwner& picture, const std::vector<TCodedSize>* sizes = nullptr);

// Picks, for every pixel that may be either its own index or the transparent
// one, the values that let the LZW encoder (same string table, same clears)
// code the longest string it holds at every string start.
//   own, free   count pixels in coding order; free[i] != 0 where own[i] may
//               become transparent (own[i] is never the transparent index there)
//   depth       the code size the frame is written with
//   preferTransparent  which value starts a string when both reach as far
//   limit       the bytes at which the choice stops: it cannot be smaller
//   out         count pixels: the chosen values
// Returns the bytes WriteGIFFramePixels codes out to (LZW, clearing when the
// table is full), INT64_MAX once they reach limit (out is then incomplete),
// or -1 where a search was cut short and the count may be off.
int64_t ChooseForStrings(const uint8_t* own, const uint8_t* free, int64_t count, uint8_t transparent, int depth,
                         bool preferTransparent, int64_t limit, uint8_t* out);

// Picks, for every pixel that may be either its own index or the
// transparent one, the values with the fewest changes of value from pixel
// to pixel in coding order (a tie goes to transparent).
void ChooseFewestRuns(const uint8_t* own, const uint8_t* free, int64_t count, uint8_t transparent, uint8_t* out);

bool FrameHoldsIndex(const TGIFSubImage& frame, int index);

// The bytes the frame's pixel data takes with these width x height pixels at
// this code size, counted without being kept.
int64_t CodedBytes(const TGIFSubImage& frame, const uint8_t* pixels, int width, int height, int depth);
