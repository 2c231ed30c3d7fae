#pragma once
// File tests, the process's current folder and file-name pieces. Paths are
// UTF-8 and use '/'; relative names resolve against the current folder.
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

}  // namespace plat
