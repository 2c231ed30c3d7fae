#pragma once
// File tests, the process's current folder and file-name pieces. Paths are
// UTF-8 and use '/'; relative names resolve against the current folder.
#include <cstdint>
#include <string>

namespace plat {

bool FileExists(const std::string& path);  // a regular file: no folder, pipe or device
bool FileIsReadOnly(const std::string& path);  // exists and may not be written
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);

// "/a/b.c.d": path "/a/", name "b.c.d", extension ".d" (empty when the name has no dot).
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
// Replaces the extension, or appends ext when there is none; ext carries its dot.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// What a path leads to, to tell later whether it still leads to the same
// file, unchanged.
struct TFileStamp {
  bool Exists = false;
  bool Link = false;  // the path itself is a symbolic link
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0, Modified = 0;  // bytes; nanoseconds since 1970
  // Of the bytes (TFingerprint), for a rewrite that kept size and time; 0 when not taken.
  uint64_t Fingerprint = 0;
  bool operator==(const TFileStamp&) const = default;
};
// With fingerprint the file is read whole (a file that cannot be read has none).
TFileStamp FileStampOf(const std::string& path, bool fingerprint = false);

}  // namespace plat
