/*
 * Hashes bytes 32 at a time into four 64-bit lanes, holding a partial stripe in Pending until it
 * fills. Value mixes the lanes (only when at least 32 bytes came in), the total length and the
 * pending tail, so splitting the input differently never changes the result. FingerprintOf is the
 * one-call form.
 */
#include "platform/system/Fingerprint.h"

#include <cstring>

namespace plat {

namespace {

// The multipliers and the mixing of xxHash64: about 10 GB/s, and a change
// of any byte moves every bit of the value.
constexpr uint64_t P1 = 11400714785074694791ull, P2 = 14029467366897019727ull, P3 = 1609587929392839161ull,
                   P4 = 9650029242287828579ull, P5 = 2870177450012600261ull;

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // the byte order of the machine: the value never leaves it
}

// Widened to 64 bits so the tail step multiplies in full width.
uint64_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t Round(uint64_t acc, uint64_t input) { return Rotl(acc + input * P2, 31) * P1; }

uint64_t Merge(uint64_t acc, uint64_t lane) { return (acc ^ Round(0, lane)) * P1 + P4; }

}  // namespace

void TFingerprint::Stripe(const uint8_t* p) {
  // Lane i takes bytes 8i to 8i+7 of the stripe.
  for (int i = 0; i < 4; ++i) Lane[i] = Round(Lane[i], Load64(p + 8 * i));
}

void TFingerprint::Add(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  Total += size;
  // Fills the held stripe first; e.g. 10 bytes held and 30 added take 22 to complete it, stripe
  // it, and hold the last 8.
  if (PendingLen > 0) {
    const size_t n = size < 32 - PendingLen ? size : 32 - PendingLen;
    std::memcpy(Pending + PendingLen, p, n);
    PendingLen += n;
    p += n;
    size -= n;
    // The input ran out before 32 bytes: nothing to stripe yet.
    if (PendingLen < 32) return;
    Stripe(Pending);
    PendingLen = 0;
  }
  for (; size >= 32; p += 32, size -= 32) Stripe(p);
  std::memcpy(Pending, p, size);
  PendingLen = size;
}

uint64_t TFingerprint::Value() const {
  // Under 32 bytes the lanes were never touched, so a fixed seed stands in for them.
  uint64_t h = Total >= 32 ? Rotl(Lane[0], 1) + Rotl(Lane[1], 7) + Rotl(Lane[2], 12) + Rotl(Lane[3], 18) : P5;
  if (Total >= 32)
    for (const uint64_t lane : Lane) h = Merge(h, lane);
  h += Total;
  const uint8_t* p = Pending;
  size_t left = PendingLen;
  // The tail is eaten in 8-, then 4-, then 1-byte steps; at most 31 bytes remain here.
  for (; left >= 8; p += 8, left -= 8) h = Rotl(h ^ Round(0, Load64(p)), 27) * P1 + P4;
  if (left >= 4) {
    h = Rotl(h ^ (Load32(p) * P1), 23) * P2 + P3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) h = Rotl(h ^ (*p * P5), 11) * P1;
  h ^= h >> 33;
  h *= P2;
  h ^= h >> 29;
  h *= P3;
  h ^= h >> 32;
  // A value that mixes to 0 is moved to 1, keeping 0 free for "not taken".
  return h ? h : 1;
}

uint64_t FingerprintOf(const void* data, size_t size) {
  TFingerprint print;
  print.Add(data, size);
  return print.Value();
}

}  // namespace plat
