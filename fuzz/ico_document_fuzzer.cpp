// An icon file opened as a user opens it: the group's LoadFromFile, then every
// sub-icon in the edit buffer and the zoomed view, as selecting each shows it.
#include <cstdint>
#include <cstdlib>

#include "documents/FrameGroups.h"
#include "fuzz/FuzzOpen.h"
#include "platform/system/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TInputFile file(".ico");
  fuzz::TRun run;
  TIconGroup group;
  try {
    group.LoadFromFile(file.Write(data, size));
  } catch (const plat::Exception& e) {  // "Out of memory." is a finding
    if (!fuzz::Refusal(e)) std::abort();
    if (group.Count() != 0) std::abort();  // a failed read adds nothing
    return 0;
  }
  if (group.Count() == 0 || group.IsModified()) std::abort();
  for (int i = 0; i < group.Count(); ++i) fuzz::Show(run, *group.GetFrame(i));
  return 0;
}
