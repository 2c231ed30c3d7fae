// The safe writer and what it leaves when killed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/FileCalls.h"
#include "platform/system/Files.h"
#include "platform/system/KilledSaves.h"
#include "platform/system/Stream.h"

namespace plat {

using calls::FileError;
using calls::FileRefused;
using calls::NotAFile;
using calls::ReadAt;
using calls::WriteAt;

namespace {

void SyncOrRaise(int fd, const std::string& name) {
  if (::fsync(fd) != 0) FileError<EWriteError>("write", name, errno);
}

struct TClosing {
  int Fd;
  ~TClosing() { ::close(Fd); }
};

// What a save keeps beside its target while it runs, hidden:
// ".<name>.tmp<pid>-<n>" the new bytes (and the old ones while they are
// copied), ".<name>.old<pid>-<n>" the old ones, whole, while the file is
// written over in place.
constexpr std::string_view kNewBytes = ".tmp";
constexpr std::string_view kOldBytes = ".old";

std::string Beside(const std::string& target, std::string_view kind, const std::string& suffix) {
  return ExtractFilePath(target) + "." + ExtractFileName(target) + std::string(kind) + suffix;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A new temporary beside target, never more open than mode; suffix gets its
// "<pid>-<n>", which no old copy beside it has either. Errors name shown.
int CreateBeside(const std::string& target, mode_t mode, std::string& name, std::string& suffix,
                 const std::string& shown) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    suffix = std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    name = Beside(target, kNewBytes, suffix);
    if (Exists(Beside(target, kOldBytes, suffix))) continue;  // a killed save's, of a process with our number
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 100) FileError<EFCreateError>("create", shown, errno);
  }
}

// from becomes to, where nothing may be yet: an old copy of a killed save
// of ours would be lost.
void MoveNoReplace(const std::string& from, const std::string& to, const std::string& shown) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) FileError<EFCreateError>("create", shown, errno);
  // A file system without the flag; the name was free when the temporary was made.
  if (Exists(to) || ::rename(from.c_str(), to.c_str()) != 0) FileError<EFCreateError>("create", shown, EEXIST);
}

struct TLeftover {
  std::string Path, Suffix;
  bool Old;  // the old bytes, else new ones
};

// When the process pid started, in seconds since 1970; -1 when unknown.
int64_t ProcessStart(pid_t pid) {
  static const int64_t boot = [] {
    FILE* f = std::fopen("/proc/stat", "re");
    long long seconds = -1;
    for (char line[256]; f && std::fgets(line, sizeof line, f);)
      if (std::sscanf(line, "btime %lld", &seconds) == 1) break;
    if (f) std::fclose(f);
    return int64_t(seconds);
  }();
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
  if (!f || boot < 0) {
    if (f) std::fclose(f);
    return -1;
  }
  char text[1024];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  // The name in parentheses may hold anything; the start is the 20th field after it.
  const char* p = std::strrchr(text, ')');
  for (int field = 0; p && field < 20; ++field) p = std::strchr(p + 1, ' ');
  if (!p) return -1;
  return boot + int64_t(std::strtoull(p + 1, nullptr, 10) / uint64_t(::sysconf(_SC_CLK_TCK)));
}

// Whether the process that made file may still be saving: its number runs,
// and not as a program started after the file was last written (numbers
// come round again, after a restart above all).
bool SaveMayRun(pid_t pid, const std::string& file) {
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  struct stat st;
  const int64_t start = ProcessStart(pid);
  // Two seconds for the boot time's rounding.
  return start < 0 || ::stat(file.c_str(), &st) != 0 || start <= int64_t(st.st_mtim.tv_sec) + 2;
}

// Such files of saves of target whose process is gone: a save killed part way.
std::vector<TLeftover> LeftBeside(const std::string& target) {
  std::vector<TLeftover> found;
  const std::string dir = ExtractFilePath(target), prefix = "." + ExtractFileName(target);
  DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!folder) return found;
  while (const dirent* e = ::readdir(folder)) {
    std::string_view rest = e->d_name;
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    const bool old = rest.starts_with(kOldBytes);
    if (!old && !rest.starts_with(kNewBytes)) continue;
    rest.remove_prefix(4);
    const size_t dash = rest.find('-');
    const auto digits = [](std::string_view s) {
      return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) continue;
    const pid_t pid = pid_t(std::stol(std::string(rest.substr(0, dash))));
    // A save that still runs, here or in another process, keeps its files.
    if (pid == ::getpid() || SaveMayRun(pid, dir + e->d_name)) continue;
    found.push_back({dir + e->d_name, std::string(rest), old});
  }
  ::closedir(folder);
  return found;
}

// The extended attributes of the user's namespace, as the file has them;
// false when one of them cannot be given to the new file.
bool CopyUserAttributes(const std::string& from, int to) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return size == 0 || errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  std::vector<char> value;
  for (const char* n = names.data(); n < names.data() + size; n += std::strlen(n) + 1) {
    if (std::strncmp(n, "user.", 5) != 0) continue;
    const ssize_t length = ::getxattr(from.c_str(), n, nullptr, 0);
    if (length < 0) return false;
    value.resize(size_t(length));
    if (::getxattr(from.c_str(), n, value.data(), value.size()) != length ||
        ::fsetxattr(to, n, value.data(), value.size(), 0) != 0)
      return false;
  }
  return true;
}

thread_local std::vector<std::string> LinksReplaced;

}  // namespace

// ---- TLinkReplacement ----

TLinkReplacement::TLinkReplacement(std::string path) : Path(std::move(path)) { LinksReplaced.push_back(Path); }

TLinkReplacement::~TLinkReplacement() {
  const auto at = std::find(LinksReplaced.rbegin(), LinksReplaced.rend(), Path);
  if (at != LinksReplaced.rend()) LinksReplaced.erase(std::next(at).base());
}

bool TLinkReplacement::Replacing(const std::string& path) {
  return std::find(LinksReplaced.begin(), LinksReplaced.end(), path) != LinksReplaced.end();
}

// ---- TSafeFileWriter ----

TSafeFileWriter::TSafeFileWriter(const std::string& path) : Target(path) {
  struct stat st;
  // A link the user chose to replace is no file to keep anything of.
  const bool replacing = TLinkReplacement::Replacing(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  bool exists = !replacing && ::stat(path.c_str(), &st) == 0;
  // A rename over a device or pipe would replace it with a file.
  if (const char* why = exists ? NotAFile(st.st_mode) : nullptr) FileRefused<EFCreateError>("create", path, why);
  // A protected file stays protected, as if it were opened for writing.
  if (exists && ::access(path.c_str(), W_OK) != 0) FileError<EFCreateError>("create", path, errno);
  if (char* real = exists ? ::realpath(path.c_str(), nullptr) : nullptr) {  // write through a link
    Target = real;
    std::free(real);
  }
  // Never more open than the file it replaces, not even for a moment.
  std::string suffix;
  const int fd = CreateBeside(Target, exists ? 0600 : 0666, Temp, suffix, path);
  Kept = Beside(Target, kOldBytes, suffix);
  if (exists) {
    // The owner first: giving a file away clears its set-id bits. A file
    // whose owner or attributes the new one cannot get, or with other
    // names, is written in place so that it keeps them.
    InPlace = ::fchown(fd, st.st_uid, st.st_gid) != 0 || st.st_nlink > 1 || !CopyUserAttributes(Target, fd);
    ::fchmod(fd, st.st_mode & 07777);
  }
  File.reset(new TFileStream(path, fd));  // errors name the file the user chose
}

TSafeFileWriter::~TSafeFileWriter() {
  if (!Done) {
    File.reset();
    ::unlink(Temp.c_str());
  }
}

TStream& TSafeFileWriter::Stream() {
  if (Done) throw EWriteError("Stream write error");
  return *File;
}

// The folder of the file, so that a rename or a new name in it is on disk.
void TSafeFileWriter::SyncFolder(const std::string& shown) {
  const std::string dir = ExtractFilePath(Target);
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a folder we may not read: its entries are the system's to write
  const TClosing closing{fd};
  int err = OnStep ? OnStep(stFolderSync, 0) : 0;
  if (!err && ::fsync(fd) != 0) err = errno;
  // Some file systems cannot sync a folder at all; that is no failure of this save.
  if (err && err != EINVAL && err != ENOTSUP) FileError<EWriteError>("write", shown, err);
}

void TSafeFileWriter::Commit() {
  if (Done) return;
  const std::string name = File->FileName();
  File->Flush();
  SyncOrRaise(File->Fd, name);
  if (InPlace) {
    CopyInPlace(name);
    Done = true;
    File.reset();
    ::unlink(Temp.c_str());
  } else {
    int fd = File->Fd;
    File->Fd = -1;
    if (::close(fd) != 0) FileError<EWriteError>("write", name, errno);  // NFS reports late errors here
    if (::rename(Temp.c_str(), Target.c_str()) != 0) FileError<EFCreateError>("create", name, errno);
    Done = true;
    File.reset();
  }
  SyncFolder(name);
  // The file now holds the whole new picture: what killed saves left is of no use.
  for (const TLeftover& left : LeftBeside(Target)) ::unlink(left.Path.c_str());
}

void TSafeFileWriter::CopyBlocks(int from, int to, int64_t size, TStep step, const std::string& shown) {
  std::vector<uint8_t> block(size_t(std::min(size, TFileStream::BlockSize)));
  for (int64_t at = 0; at < size;) {
    const int64_t n = ReadAt(from, block.data(), std::min(size - at, TFileStream::BlockSize), at, shown);
    if (n <= 0) FileError<EReadError>("read", shown, EIO);
    if (const int err = OnStep ? OnStep(step, at) : 0) FileError<EWriteError>("write", shown, err);
    WriteAt(to, block.data(), n, at, shown);
    at += n;
  }
  if (::ftruncate(to, off_t(size)) != 0) FileError<EWriteError>("write", shown, errno);
  SyncOrRaise(to, shown);
}

// The temporary holds the whole new file, on disk; the target gets its bytes
// over the old ones. The old bytes go first to a synced copy beside it, named
// as the old bytes only once whole and on disk, so that neither a failed
// write nor a crash part way loses them, and what is left tells whether the
// file may be mixed; the copy goes once the new bytes are on disk.
void TSafeFileWriter::CopyInPlace(const std::string& name) {
  const int fd = ::open(Target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) FileError<EFCreateError>("create", name, errno);
  const TClosing closing{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) FileError<EFCreateError>("create", name, errno);
  std::string copying, unused;
  const int old = CreateBeside(Target, 0600, copying, unused, name);
  const TClosing closingOld{old};
  try {
    CopyBlocks(fd, old, st.st_size, stOldBlock, name);
    MoveNoReplace(copying, Kept, name);
  } catch (const Exception&) {
    ::unlink(copying.c_str());
    throw;
  }
  try {
    SyncFolder(name);
  } catch (const Exception&) {  // the copy's name may not survive a crash: the file stays untouched
    ::unlink(Kept.c_str());
    throw;
  }
  const int64_t size = File->FileSize;
  try {
    // The room first: a full disk then refuses before a byte has changed.
    if (size > st.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, size - st.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
      FileError<EWriteError>("write", name, errno);
    CopyBlocks(File->Fd, fd, size, stInPlaceBlock, name);
  } catch (const Exception& e) {
    try {
      CopyBlocks(old, fd, st.st_size, stInPlaceBlock, name);
      // As it was: the next save asks about no change by another program.
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ::futimens(fd, times);
    } catch (const Exception&) {  // the old bytes are only in their copy now, the new ones in the temporary
      Done = true;
      throw EWriteError(e.Message + ". The new file is kept as \"" + Temp + "\", the old one as \"" + Kept + "\"");
    }
    ::unlink(Kept.c_str());
    throw;
  }
  ::unlink(Kept.c_str());
}

// ---- killed saves ----

namespace {

// Whether the two files hold the same bytes; false when one cannot be read.
bool SameBytes(const std::string& a, const std::string& b) {
  try {
    TFileStream x(a, fmOpenRead), y(b, fmOpenRead);
    if (x.Size() != y.Size()) return false;
    std::vector<uint8_t> p(size_t(std::min(x.Size(), TFileStream::BlockSize))), q(p.size());
    for (int64_t left = x.Size(); left > 0;) {
      const int64_t n = std::min<int64_t>(left, int64_t(p.size()));
      x.ReadBuffer(p.data(), n);
      y.ReadBuffer(q.data(), n);
      if (std::memcmp(p.data(), q.data(), size_t(n)) != 0) return false;
      left -= n;
    }
    return true;
  } catch (const Exception&) {  // unreadable: not shown the same, so nothing is removed for it
    return false;
  }
}

int64_t ModifiedOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

TKilledSave FindKilledSave(const std::string& path) {
  TKilledSave found;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return found;  // no file: nothing to tell whole or mixed
  const std::string target = real;
  std::free(real);
  if (!FileExists(target)) return found;
  // Each killed save by its suffix: its new bytes, its old ones.
  std::map<std::string, std::pair<std::string, std::string>> saves;
  for (const TLeftover& left : LeftBeside(target))
    (left.Old ? saves[left.Suffix].second : saves[left.Suffix].first) = left.Path;
  int64_t oldest = 0;
  for (const auto& [suffix, files] : saves) {
    const auto& [fresh, old] = files;
    if (!old.empty()) {
      const bool whole = SameBytes(target, old) || (!fresh.empty() && SameBytes(target, fresh));
      if (!whole) {
        // The first save to stop kept the bytes from before any of them.
        const int64_t time = ModifiedOf(old);
        if (found.Original.empty() || time < oldest) {
          found.Original = old;
          oldest = time;
        }
        continue;
      }
      ::unlink(old.c_str());
    }
    if (!fresh.empty()) ::unlink(fresh.c_str());
  }
  return found;
}

void PutOriginalBack(const std::string& path, const TKilledSave& save) {
  if (save.Original.empty()) return;
  TFileStream original(save.Original, fmOpenRead);
  TSafeFileWriter writer(path);
  writer.Stream().CopyFrom(original, 0);
  writer.Commit();  // which removes what the killed saves left
}

}  // namespace plat
