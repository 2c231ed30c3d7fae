#pragma once
// What one case costs: the processor time of this thread (a loaded machine
// does not make it longer) and how far the resident memory rose above where
// it stood when the case began. The kernel's high-water mark is reset for the
// case, so a peak an earlier case reached does not hide this one's; free
// memory is handed back to the system first, so that the case cannot reuse
// pages that are already resident without their being counted.
#include <gtest/gtest.h>
#include <malloc.h>

#include "testsupport/CaseBounds.h"

// AddressSanitizer's: empties its quarantine and returns free memory.
extern "C" __attribute__((weak)) void __sanitizer_purge_allocator();
// AddressSanitizer's: the bytes the program holds, without red zones.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

// The heap blocks the program holds now: for what stays of a case, which the
// resident size, with freed and quarantined memory in it, does not tell.
inline size_t LiveHeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

struct TCaseCost {
  double Seconds = 0;
  long Kilobytes = 0;
};

// Runs the case and measures it alone. Cases that run at the same time in
// one process would be counted together; tests run one case at a time.
template <class Case>
TCaseCost CostOf(Case&& run) {
  if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  malloc_trim(0);
  if (!casecost::ResetPeak()) ADD_FAILURE() << "the peak memory cannot be reset here";
  const long startKilobytes = casecost::StatusKilobytes("VmRSS:");
  const double startSeconds = casecost::ThreadSeconds();
  run();
  TCaseCost cost;
  cost.Seconds = casecost::ThreadSeconds() - startSeconds;
  cost.Kilobytes = casecost::StatusKilobytes("VmHWM:") - startKilobytes;
  return cost;
}
