#pragma once
// What a picture went through since the file it came from was read or
// written, so that a save can keep what the edits did not reach.
#include <algorithm>
#include <cstdint>

#include "platform/system/Types.h"

namespace plat {

// A rotation or mirror as three bits applied in this order: 1 swaps x and y,
// 2 then mirrors x, 4 then mirrors y (0 leaves the picture as it was).
enum TTurn : uint8_t {
  trNone = 0,
  trTranspose = 1,
  trMirrorX = 2,
  trMirrorY = 4,
  trRotate90 = trTranspose | trMirrorX,  // clockwise
  trRotate180 = trMirrorX | trMirrorY,
  trRotate270 = trTranspose | trMirrorY,
  trTransverse = trTranspose | trMirrorX | trMirrorY,
};

// first, then second.
inline uint8_t ThenTurn(uint8_t first, uint8_t second) {
  // The mirrors of the first change axes when the second swaps them.
  uint8_t mirrors = first & (trMirrorX | trMirrorY);
  if (second & trTranspose) mirrors = uint8_t((mirrors & trMirrorX) << 1 | (mirrors & trMirrorY) >> 1);
  return uint8_t(((first ^ second) & trTranspose) | (mirrors ^ (second & (trMirrorX | trMirrorY))));
}

inline uint8_t InverseTurn(uint8_t t) {
  if (!(t & trTranspose)) return t;
  return uint8_t(trTranspose | (t & trMirrorX) << 1 | (t & trMirrorY) >> 1);
}

struct TPictureEdits {
  // Where pixels may differ, in the picture as it is now; Whole: anywhere.
  TRect Area{};
  bool Whole = false;
  uint8_t Turn = trNone;

  bool None() const { return !Whole && Area.IsEmpty() && Turn == trNone; }
  // This followed by step. An area turned with the picture becomes the whole.
  void Then(const TPictureEdits& step) {
    if (step.Turn != trNone && !Area.IsEmpty()) Whole = true;
    if (Area.IsEmpty()) Area = step.Area;
    else if (!step.Area.IsEmpty())
      Area = TRect{std::min(Area.Left, step.Area.Left), std::min(Area.Top, step.Area.Top),
                   std::max(Area.Right, step.Area.Right), std::max(Area.Bottom, step.Area.Bottom)};
    Whole = Whole || step.Whole;
    Turn = ThenTurn(Turn, step.Turn);
  }
  // The edits that take step back.
  TPictureEdits Inverse() const { return TPictureEdits{Area, Whole, InverseTurn(Turn)}; }
};

}  // namespace plat
