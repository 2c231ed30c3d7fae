#pragma once
// Shared steps of the file documents' save.
#include <memory>
#include <string>

#include "documents/WorkBitmaps.h"
#include "platform/system/Files.h"
#include "platform/system/Stream.h"

// The document as it would look with its floating selection dropped.
template <class Kind>
std::unique_ptr<Kind> MergedCopy(const TWorkImage& document) {
  auto copy = std::make_unique<Kind>();
  copy->Assign(document);
  if (copy->Floating) copy->DropSelection();
  return copy;
}

// The document as it is written: itself, or, while a selection floats, its
// merged copy, kept in holder. Only then is a copy worth its memory.
template <class Kind>
const TWorkImage& AsSaved(const TWorkImage& document, std::unique_ptr<Kind>& holder) {
  if (document.Floating) holder = MergedCopy<Kind>(document);
  return holder ? *holder : document;
}

// Before a document is written back to the file it was read from (or last
// saved to): the path must still lead to that file, unchanged since (its
// bytes too, when their fingerprint was taken). When it was replaced, changed
// or deleted the user is asked, naming the file, and a refusal raises EAbort.
// A link that took the file's place is never written through: while the save
// keeps what this returns, the new file takes the link's place once written.
[[nodiscard]] std::unique_ptr<plat::TLinkReplacement> ConfirmOverwrite(const plat::TFileStamp& known,
                                                                      const std::string& knownPath,
                                                                      const std::string& path);

// Before path is opened: what a save of it that was killed part way left
// beside it goes when the file is whole; when the file may be mixed the user
// is told, and may have the original put back.
void RecoverKilledSave(const std::string& path);

// Every document's save: the overwrite question above first, then write
// puts the file's bytes into the stream of a safe writer, whose file takes
// the old one's place only once all of them are written, so a failed or
// killed save leaves the old file. The document's base SaveToFile then
// records the file it wrote.
template <class Write>
void WriteDocumentFile(const plat::TFileStamp& known, const std::string& knownPath, const std::string& path,
                       Write&& write) {
  const auto overwrite = ConfirmOverwrite(known, knownPath, path);
  plat::TSafeFileWriter writer(path);
  write(writer.Stream());
  writer.Commit();
}
