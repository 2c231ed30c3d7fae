#pragma once
// A fast 64-bit hash of a file's bytes, to tell whether they changed while
// the size and the time say nothing did. Not for security.
#include <cstddef>
#include <cstdint>

namespace plat {

// Fed in pieces of any size, it gives what one call over their
// concatenation gives.
class TFingerprint {
public:
  void Add(const void* data, size_t size);
  // Never 0, which stands for "not taken".
  uint64_t Value() const;

private:
  void Stripe(const uint8_t* p);
  uint64_t Lane[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
  uint8_t Pending[32];
  size_t PendingLen = 0;
  uint64_t Total = 0;
};

uint64_t FingerprintOf(const void* data, size_t size);

}  // namespace plat
