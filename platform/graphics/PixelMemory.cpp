// Where pixel buffers live: large ones on huge pages of their own, middling
// ones made in a batch carved together from chunks of huge pages.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PIXELS_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PIXELS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PIXELS_POISON(p, n) ((void)(p), (void)(n))
#define PIXELS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace plat {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = 2 * kHugePage;
constexpr size_t kChunkPages = 16;
constexpr size_t kChunk = kChunkPages * kHugePage;
constexpr size_t kAlign = 64;
// Under AddressSanitizer a poisoned gap after every buffer catches a write past its end.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kGap = kAlign;
#else
constexpr size_t kGap = 0;
#endif

// Buffers are carved one after another and never in the room of a freed one:
// a page goes back to the system once no buffer lies on it, the chunk once
// it holds none.
struct TChunk {
  uint8_t* Base = nullptr;
  size_t Used = 0;    // bytes carved, from Base on
  size_t Live = 0;    // buffers not freed
  bool Open = true;   // its batch may still carve from it
  uint16_t OnPage[kChunkPages] = {};  // live buffers lying on each page
  bool Held[kChunkPages] = {};        // pages touched and not given back
};

std::mutex Lock;
// By address; never destroyed, as buffers held by statics may go after it would.
std::vector<TChunk*>& Chunks() {
  static auto* chunks = new std::vector<TChunk*>;
  return *chunks;
}
std::atomic<size_t> ChunkCount{0};

thread_local int BatchDepth = 0;
thread_local TChunk* Carving = nullptr;

size_t FirstPage(size_t offset) { return offset / kHugePage; }
size_t EndPage(size_t offset) { return (offset + kHugePage - 1) / kHugePage; }

TChunk* MapChunk() {
  // Aligned to a huge page: over-map by one and trim.
  void* raw = ::mmap(nullptr, kChunk + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uint8_t* const start = static_cast<uint8_t*>(raw);
  uint8_t* const base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                                   ~uintptr_t(kHugePage - 1));
  if (base > start) ::munmap(start, size_t(base - start));
  if (base + kChunk < start + kChunk + kHugePage) ::munmap(base + kChunk, size_t(start + kHugePage - base));
  ::madvise(base, kChunk, MADV_HUGEPAGE);  // advice only: without huge pages it still works
  PIXELS_POISON(base, kChunk);
  auto* chunk = new (std::nothrow) TChunk;
  if (!chunk) {
    PIXELS_UNPOISON(base, kChunk);
    ::munmap(base, kChunk);
    return nullptr;
  }
  chunk->Base = base;
  Chunks().insert(std::upper_bound(Chunks().begin(), Chunks().end(), chunk,
                                 [](const TChunk* a, const TChunk* b) { return a->Base < b->Base; }),
                chunk);
  ChunkCount = Chunks().size();
  return chunk;
}

void UnmapChunk(TChunk* chunk) {
  Chunks().erase(std::find(Chunks().begin(), Chunks().end(), chunk));
  ChunkCount = Chunks().size();
  // Memory mapped here later must not find this chunk's poison.
  PIXELS_UNPOISON(chunk->Base, kChunk);
  ::munmap(chunk->Base, kChunk);
  delete chunk;
}

// Gives back a page no live buffer lies on, unless the chunk still carves on it.
void Settle(TChunk& chunk, size_t page) {
  if (chunk.OnPage[page] || !chunk.Held[page]) return;
  if (chunk.Open && (page + 1) * kHugePage > chunk.Used) return;
  ::madvise(chunk.Base + page * kHugePage, kHugePage, MADV_DONTNEED);
  chunk.Held[page] = false;
}

void Close(TChunk* chunk) {
  chunk->Open = false;
  if (chunk->Live == 0) return UnmapChunk(chunk);
  if (chunk->Used > 0) Settle(*chunk, FirstPage(chunk->Used - 1));
}

TChunk* ChunkOf(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  const std::vector<TChunk*>& chunks = Chunks();
  const auto it =
      std::upper_bound(chunks.begin(), chunks.end(), b, [](const uint8_t* q, const TChunk* c) { return q < c->Base; });
  if (it == chunks.begin()) return nullptr;
  TChunk* c = *(it - 1);
  return b < c->Base + kChunk ? c : nullptr;
}

void* Carve(size_t bytes) {
  const size_t room = (bytes + kGap + kAlign - 1) / kAlign * kAlign;
  std::lock_guard<std::mutex> hold(Lock);
  if (Carving && Carving->Used + room > kChunk) {
    Close(Carving);
    Carving = nullptr;
  }
  if (!Carving) Carving = MapChunk();
  if (!Carving) return nullptr;
  TChunk& c = *Carving;
  const size_t at = c.Used;
  c.Used += room;
  ++c.Live;
  for (size_t page = FirstPage(at); page < EndPage(at + bytes); ++page) ++c.OnPage[page], c.Held[page] = true;
  PIXELS_UNPOISON(c.Base + at, bytes);
  return c.Base + at;
}

// False when p is not carved.
bool Uncarve(void* p, size_t bytes) {
  if (ChunkCount.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> hold(Lock);
  TChunk* const chunk = ChunkOf(p);
  if (!chunk) return false;
  TChunk& c = *chunk;
  PIXELS_POISON(p, bytes);
  const size_t at = size_t(static_cast<uint8_t*>(p) - c.Base);
  for (size_t page = FirstPage(at); page < EndPage(at + bytes); ++page) --c.OnPage[page];
  if (--c.Live == 0 && !c.Open) {
    UnmapChunk(chunk);
    return true;
  }
  for (size_t page = FirstPage(at); page < EndPage(at + bytes); ++page) Settle(c, page);
  return true;
}

// The last large buffer freed, kept for a picture of its size: opening one
// picture after another, or the copy an edit takes of a picture while the
// oldest undo step goes, then writes pages already there instead of
// faulting in fresh ones the kernel must clear first. Any other size lets
// it go before it asks for memory, so no more is held than before.
class TFreedBuffer {
public:
  ~TFreedBuffer() { Release(); }
  void* Take(size_t bytes) {
    std::lock_guard<std::mutex> hold(FLock);
    if (FBuffer && FBytes == bytes) return std::exchange(FBuffer, nullptr);
    ReleaseHeld();
    return nullptr;
  }
  // False when not kept: the caller frees it.
  // Not under AddressSanitizer, which is to catch a use of a freed buffer.
  bool Keep(void* p, size_t bytes) noexcept {
    if (bytes > kKeepUpTo || kGap) return false;
    std::lock_guard<std::mutex> hold(FLock);
    ReleaseHeld();
    FBuffer = p;
    FBytes = bytes;
    return true;
  }
  void Release() noexcept {
    std::lock_guard<std::mutex> hold(FLock);
    ReleaseHeld();
  }

private:
  static constexpr size_t kKeepUpTo = size_t(256) << 20;
  void ReleaseHeld() noexcept {
    if (FBuffer) ::operator delete(FBuffer, std::align_val_t(kHugePage));
    FBuffer = nullptr;
  }
  std::mutex FLock;
  void* FBuffer = nullptr;
  size_t FBytes = 0;
};

TFreedBuffer& FreedBuffer() {
  // Never destroyed, as buffers held by statics may go after it would.
  static auto* freed = new TFreedBuffer;
  return *freed;
}

}  // namespace

TPixelBatch::TPixelBatch() { ++BatchDepth; }

TPixelBatch::~TPixelBatch() {
  if (--BatchDepth > 0 || !Carving) return;
  std::lock_guard<std::mutex> hold(Lock);
  Close(Carving);
  Carving = nullptr;
}

int64_t BatchedPixelBytes() {
  std::lock_guard<std::mutex> hold(Lock);
  int64_t bytes = 0;
  for (const TChunk* c : Chunks())
    bytes += int64_t(std::count(c->Held, c->Held + kChunkPages, true)) * int64_t(kHugePage);
  return bytes;
}

void* AllocatePixelMemory(size_t bytes) {
  if (bytes >= BatchedPixelsFrom && bytes < kHugeFrom && BatchDepth > 0)
    if (void* p = Carve(bytes)) return p;
  if (bytes < kHugeFrom) return ::operator new(bytes);
  if (void* p = FreedBuffer().Take(bytes)) return p;
  // Huge pages where they are whole: the tail takes small ones, not a 2 MB page.
  void* p = ::operator new(bytes, std::align_val_t(kHugePage));
  ::madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);  // advice only: without huge pages it still works
  return p;
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes >= kHugeFrom) {
    if (!FreedBuffer().Keep(p, bytes)) ::operator delete(p, std::align_val_t(kHugePage));
    return;
  }
  if (bytes >= BatchedPixelsFrom && Uncarve(p, bytes)) return;
  ::operator delete(p);
}

}  // namespace plat
