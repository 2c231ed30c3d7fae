/*
 * File tests, the current folder, path splitting and file stamps, all through POSIX calls on
 * '/'-separated paths. The name helpers share NameStart and ExtStart, so a dot counts as an
 * extension only after the last '/'. FileStampOf gathers a stat snapshot and can add a fingerprint
 * read through TFileStream.
 */
#include "platform/system/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

namespace plat {

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Write permission is judged by access() for the real user, and only for an existing regular file.
bool FileIsReadOnly(const std::string& path) { return FileExists(path) && ::access(path.c_str(), W_OK) != 0; }

std::string GetCurrentDir() {
  std::vector<char> buffer(4096);
  // Doubles the buffer on ERANGE from 4096 bytes; the last size tried is 2 MiB (once the buffer
  // exceeds 1 MiB the next failure gives ""). Any other error also gives "".
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool SetCurrentDir(const std::string& dir) { return !dir.empty() && ::chdir(dir.c_str()) == 0; }

namespace {

size_t NameStart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot within the name part, npos when none.
size_t ExtStart(const std::string& path) {
  // For "/a.b/c" the dot at 2 lies before the name at 5, so there is no extension; ChangeFileExt
  // then appends ext whole.
  size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < NameStart(path) ? std::string::npos : dot;
}

}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFileExt(const std::string& path) {
  size_t dot = ExtStart(path);
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  // With no extension ExtStart gives npos, so substr keeps the whole path.
  return path.substr(0, ExtStart(path)) + ext;
}

TFileStamp FileStampOf(const std::string& path, bool fingerprint) {
  TFileStamp stamp;
  struct stat st;
  // A missing path leaves every field at its default, so two missing paths compare equal.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return stamp;
  stamp.Exists = true;
  // stat follows links, so these describe the file a link leads to; only Link uses lstat.
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  stamp.Modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  // An unreadable file keeps Fingerprint at 0, the "not taken" value.
  if (fingerprint) try {
      stamp.Fingerprint = TFileStream(path, fmOpenRead).Fingerprint();
    } catch (const Exception&) {  // no bytes to print: the size and time alone tell
    }
  return stamp;
}

}  // namespace plat
