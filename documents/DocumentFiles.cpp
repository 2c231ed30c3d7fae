#include "documents/DocumentFiles.h"

#include <unistd.h>


#include "platform/system/Exceptions.h"
#include "platform/system/KilledSaves.h"
#include "platform/system/Services.h"

namespace {

// What happened to the file since it was read, "" when nothing did.
std::string WhatHappened(const plat::TFileStamp& known, const plat::TFileStamp& now, const std::string& path) {
  const std::string name = "\"" + path + "\"";
  if (!now.Exists) return name + " was deleted after it was opened. Save it there again?";
  if (now.Link && !known.Link) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    const std::string to = n > 0 ? "\"" + std::string(target, size_t(n)) + "\"" : "another file";
    return name + " was replaced by a link to " + to + " after it was opened. Replace the link with this picture? " +
           to + " stays as it is.";
  }
  if (now.Device != known.Device || now.Inode != known.Inode)
    return name + " was replaced by another file after it was opened. Overwrite it?";
  // Size and time may stay when another program rewrites the file: its bytes tell.
  if (now.Size != known.Size || now.Modified != known.Modified ||
      (known.Fingerprint && plat::FileStampOf(path, true).Fingerprint != known.Fingerprint))
    return name + " was changed by another program after it was opened. Overwrite the changes?";
  return "";
}

}  // namespace

std::unique_ptr<plat::TLinkReplacement> ConfirmOverwrite(const plat::TFileStamp& known, const std::string& knownPath,
                                                         const std::string& path) {
  if (!known.Exists || path != knownPath) return nullptr;
  const plat::TFileStamp now = plat::FileStampOf(path);
  // What is no file now (a folder, a device) the writer refuses with its own message.
  if (now.Exists && !plat::FileExists(path)) return nullptr;
  const std::string question = WhatHappened(known, now, path);
  if (question.empty()) return nullptr;
  if (plat::MessageDlg(question, plat::mkWarning, plat::mbYesNo) != plat::mrYes) throw plat::EAbort("");
  // The save must not reach the file the link leads to: the link itself goes,
  // once the new bytes are written.
  if (now.Link && !known.Link) return std::make_unique<plat::TLinkReplacement>(path);
  return nullptr;
}

void RecoverKilledSave(const std::string& path) {
  const plat::TKilledSave found = plat::FindKilledSave(path);
  if (found.Original.empty()) return;
  const std::string question = "\"" + path +
                               "\" was being saved when the program stopped, and may be damaged. The file as it was "
                               "before is kept as \"" +
                               found.Original + "\". Put it back?";
  if (plat::MessageDlg(question, plat::mkWarning, plat::mbYesNo) == plat::mrYes) plat::PutOriginalBack(path, found);
}
