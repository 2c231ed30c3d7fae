#pragma once
// What saves killed part way leave beside a file (see TSafeFileWriter), found
// before the file is opened.
//
// A save writes its new bytes to ".<name>.tmp<pid>-<n>" first. Only a file
// written over in place is ever partly new: before its first byte changes,
// its old bytes are copied whole and synced, and only then named
// ".<name>.old<pid>-<n>" (the n of the new bytes). So an old copy means the
// copy over the file may have begun and not ended, and it is whole; new
// bytes without an old copy mean the file was never touched, or holds them
// all.
#include <string>

namespace plat {

struct TKilledSave {
  // The whole old bytes of a file that a save stopped while writing over it:
  // the file may be a mix of old and new. "" when the file is whole.
  std::string Original;
};

// The leftovers of saves of path by processes that are gone. What is of no
// use goes at once: an old copy once the file holds the same bytes, or all
// of that save's new bytes; new bytes beside a whole file. An old copy of a
// file that may be mixed is kept, and named. Raises nothing: a leftover that
// cannot be read is kept.
TKilledSave FindKilledSave(const std::string& path);

// The original's bytes written back over path (which keeps its other names),
// then what the killed saves left removed. EWriteError / EFCreateError /
// EFOpenError.
void PutOriginalBack(const std::string& path, const TKilledSave& save);

}  // namespace plat
