#include "platform/system/Stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"

namespace plat {

namespace {

std::string Reason(int err) { return std::strerror(err); }

template <class E>
[[noreturn]] void FileError(const char* verb, const std::string& path, int err) {
  throw E(std::string("Cannot ") + verb + " file \"" + path + "\". " + Reason(err));
}

// Base + offset for the three origins; a negative or overflowing result raises.
int64_t SeekTarget(int64_t base, int64_t offset) {
  int64_t pos;
  if (__builtin_add_overflow(base, offset, &pos) || pos < 0) throw EStreamError("Stream seek error");
  return pos;
}

}  // namespace

// ---- TStream ----

int64_t TStream::Size() {
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t chunk = 64 * 1024;
  std::vector<uint8_t> buffer(size_t(std::min(count, chunk)));
  for (int64_t left = count; left > 0;) {
    int64_t n = std::min(left, chunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = int64_t(Data.size());
  if (count <= 0 || Pos >= size) return 0;
  int64_t n = std::min(count, size - Pos);
  std::memcpy(buffer, Data.data() + Pos, size_t(n));
  Pos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end;
  if (__builtin_add_overflow(Pos, count, &end)) throw EWriteError("Stream write error");
  if (end > int64_t(Data.size())) SetSize(end);
  std::memcpy(Data.data() + Pos, buffer, size_t(count));
  Pos = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : int64_t(Data.size());
  Pos = SeekTarget(base, offset);
  return Pos;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  if (uint64_t(size) > Data.max_size()) throw EOutOfMemory("Out of memory");
  try {
    Data.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory");
  }
  Pos = std::min(Pos, size);
}

void TMemoryStream::Clear() {
  Data.clear();
  Data.shrink_to_fit();
  Pos = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  TMemoryStream loaded;
  loaded.SetSize(source.Size());
  source.ReadBuffer(loaded.Memory(), int64_t(loaded.Data.size()));
  Data.swap(loaded.Data);
  Pos = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(Data.data(), int64_t(Data.size())); }

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& path) {
  TSafeFileWriter writer(path);
  SaveToStream(writer.Stream());
  writer.Commit();
}

// ---- TBufferStream ----

TBufferStream::TBufferStream(const void* data, int64_t size)
    : Data(static_cast<const uint8_t*>(data)), Len(data && size > 0 ? size : 0) {}

int64_t TBufferStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || Pos >= Len) return 0;
  int64_t n = std::min(count, Len - Pos);
  std::memcpy(buffer, Data + Pos, size_t(n));
  Pos += n;
  return n;
}

int64_t TBufferStream::Write(const void*, int64_t) { throw EWriteError("Stream write error"); }

int64_t TBufferStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : Len;
  Pos = SeekTarget(base, offset);
  return Pos;
}

void TBufferStream::SetSize(int64_t) { throw EWriteError("Stream write error"); }

// ---- TCountingStream ----

int64_t TCountingStream::Write(const void*, int64_t count) {
  if (count <= 0) return 0;
  Pos += count;
  Len = std::max(Len, Pos);
  return count;
}

int64_t TCountingStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : Len;
  Pos = SeekTarget(base, offset);
  return Pos;
}

void TCountingStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  Len = size;
  Pos = std::min(Pos, Len);
}

// ---- TFileStream ----

namespace {

// Why an open file is no document: strerror's words for a folder, the kind
// for the rest (a pipe would block, a device never ends).
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "Is a directory";
  if (S_ISFIFO(mode)) return "Is a pipe, not a file";
  if (S_ISSOCK(mode)) return "Is a socket, not a file";
  return "Is a device, not a file";
}

template <class E>
[[noreturn]] void FileRefused(const char* verb, const std::string& path, const char* why) {
  throw E(std::string("Cannot ") + verb + " file \"" + path + "\". " + why);
}

// Whole transfers at an offset; a short count only at the end of the file.
int64_t ReadAt(int fd, uint8_t* p, int64_t count, int64_t at, const std::string& path) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, p + done, size_t(std::min<int64_t>(count - done, SSIZE_MAX)), off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileError<EReadError>("read", path, errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void WriteAt(int fd, const uint8_t* p, int64_t count, int64_t at, const std::string& path) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, p + done, size_t(std::min<int64_t>(count - done, SSIZE_MAX)), off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileError<EWriteError>("write", path, errno);
    if (n == 0) FileError<EWriteError>("write", path, ENOSPC);
    done += n;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode) : Path(path), ReadOnly(mode == fmOpenRead) {
  // Not blocking: a pipe with no writer would hold the open forever.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
              (mode == fmOpenRead ? O_RDONLY : mode == fmCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR);
  do {
    Fd = ::open(path.c_str(), flags, 0666);
  } while (Fd < 0 && errno == EINTR);
  const char* verb = mode == fmCreate ? "create" : "open";
  if (Fd < 0) {
    int err = errno;
    if (mode == fmCreate) FileError<EFCreateError>(verb, path, err);
    FileError<EFOpenError>(verb, path, err);
  }
  struct stat st;
  const char* why = ::fstat(Fd, &st) != 0 ? "Cannot read its status" : NotAFile(st.st_mode);
  if (why) {
    ::close(Fd);
    Fd = -1;
    if (mode == fmCreate) FileRefused<EFCreateError>(verb, path, why);
    FileRefused<EFOpenError>(verb, path, why);
  }
  FileSize = st.st_size;
}

TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (const Exception&) {  // a destructor may not raise: writers that care flush first
  }
  if (Fd >= 0) ::close(Fd);
}

void TFileStream::MakeBuffer() {
  if (Buf) return;
  // A reader needs no more room than the file has.
  BufCap = ReadOnly ? std::clamp<int64_t>(FileSize, 1, BlockSize) : BlockSize;
  Buf.reset(new uint8_t[size_t(BufCap)]);
}

void TFileStream::Fill() {
  MakeBuffer();
  BufStart = Pos;
  BufLen = 0;
  BufLen = ReadAt(Fd, Buf.get(), BufCap, Pos, Path);
}

void TFileStream::Flush() {
  if (!Dirty) return;
  Dirty = false;
  int64_t len = BufLen;
  BufLen = 0;
  WriteAt(Fd, Buf.get(), len, BufStart, Path);
  FileSize = std::max(FileSize, BufStart + len);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  Flush();
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (Pos >= BufStart && Pos < BufStart + BufLen) {
      int64_t n = std::min(count - done, BufStart + BufLen - Pos);
      std::memcpy(p + done, Buf.get() + (Pos - BufStart), size_t(n));
      Pos += n;
      done += n;
    } else if (count - done >= BlockSize) {  // large reads go straight to the caller
      int64_t n = ReadAt(Fd, p + done, count - done, Pos, Path);
      Pos += n;
      done += n;
      break;
    } else {
      Fill();
      if (BufLen == 0) break;
    }
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (ReadOnly) FileError<EWriteError>("write", Path, EBADF);
  int64_t end;
  if (__builtin_add_overflow(Pos, count, &end)) throw EWriteError("Stream write error");
  if (!Dirty) BufLen = 0;  // what was read there is about to change
  else if (Pos != BufStart + BufLen) Flush();
  auto* p = static_cast<const uint8_t*>(buffer);
  if (BufLen == 0 && count >= BlockSize) {
    WriteAt(Fd, p, count, Pos, Path);
    Pos = end;
    FileSize = std::max(FileSize, end);
    return count;
  }
  MakeBuffer();
  for (int64_t done = 0; done < count;) {
    if (BufLen == 0) BufStart = Pos;
    int64_t n = std::min(count - done, BufCap - BufLen);
    std::memcpy(Buf.get() + BufLen, p + done, size_t(n));
    BufLen += n;
    Dirty = true;
    Pos += n;
    done += n;
    if (BufLen == BufCap) Flush();
  }
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t end = std::max(FileSize, Dirty ? BufStart + BufLen : 0);
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : end;
  Pos = SeekTarget(base, offset);
  return Pos;
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  Flush();
  BufLen = 0;
  int r;
  do {
    r = ::ftruncate(Fd, off_t(size));
  } while (r < 0 && errno == EINTR);
  if (r < 0) FileError<EWriteError>("write", Path, errno);
  FileSize = size;
  Pos = std::min(Pos, size);
}

// ---- TSafeFileWriter ----

namespace {

// The folder of a file, so that a rename in it can be made durable.
void SyncFolderOf(const std::string& file) {
  std::string dir = ExtractFilePath(file);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename is done either way
  ::close(fd);
}

void SyncOrRaise(int fd, const std::string& name) {
  if (::fsync(fd) != 0) FileError<EWriteError>("write", name, errno);
}

struct TClosing {
  int Fd;
  ~TClosing() { ::close(Fd); }
};

// What a save keeps beside its target while it runs, hidden:
// ".<name>.tmp<pid>-<n>" the new bytes, ".<name>.old<pid>-<n>" the old ones
// while they are overwritten in place.
constexpr const char* kNewBytes = ".tmp";
constexpr const char* kOldBytes = ".old";

// A new such file, never more open than mode; errors name shown.
int CreateBeside(const std::string& target, const char* kind, mode_t mode, std::string& name,
                 const std::string& shown) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    name = ExtractFilePath(target) + "." + ExtractFileName(target) + kind + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 100) FileError<EFCreateError>("create", shown, errno);
  }
}

// Such files of saves of target whose process is gone: a save killed part way.
std::vector<std::string> LeftBeside(const std::string& target) {
  std::vector<std::string> found;
  const std::string dir = ExtractFilePath(target), prefix = "." + ExtractFileName(target);
  DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!folder) return found;
  while (const dirent* e = ::readdir(folder)) {
    std::string_view rest = e->d_name;
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    if (!rest.starts_with(kNewBytes) && !rest.starts_with(kOldBytes)) continue;
    rest.remove_prefix(4);
    const size_t dash = rest.find('-');
    const auto digits = [](std::string_view s) {
      return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) continue;
    const pid_t pid = pid_t(std::stol(std::string(rest.substr(0, dash))));
    // A save that still runs, here or in another process, keeps its files.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM) continue;
    found.push_back(dir + e->d_name);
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

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& path) : Target(path) {
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  // A rename over a device or pipe would replace it with a file.
  if (const char* why = exists ? NotAFile(st.st_mode) : nullptr) FileRefused<EFCreateError>("create", path, why);
  // A protected file stays protected, as if it were opened for writing.
  if (exists && ::access(path.c_str(), W_OK) != 0) FileError<EFCreateError>("create", path, errno);
  if (char* real = exists ? ::realpath(path.c_str(), nullptr) : nullptr) {  // write through a link
    Target = real;
    std::free(real);
  }
  // Never more open than the file it replaces, not even for a moment.
  const int fd = CreateBeside(Target, kNewBytes, exists ? 0600 : 0666, Temp, path);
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
  SyncFolderOf(Target);
  // The file now holds the whole new picture: what killed saves left is of no use.
  for (const std::string& left : LeftBeside(Target)) ::unlink(left.c_str());
}

void TSafeFileWriter::CopyBlocks(int from, int to, int64_t size, const std::string& fromName,
                                 const std::string& toName, bool overTarget) {
  std::vector<uint8_t> block(size_t(std::min(size, TFileStream::BlockSize)));
  for (int64_t at = 0; at < size;) {
    const int64_t n = ReadAt(from, block.data(), std::min(size - at, TFileStream::BlockSize), at, fromName);
    if (n <= 0) FileError<EReadError>("read", fromName, EIO);
    if (overTarget && OnInPlaceBlock) OnInPlaceBlock(at);
    WriteAt(to, block.data(), n, at, toName);
    at += n;
  }
  if (::ftruncate(to, off_t(size)) != 0) FileError<EWriteError>("write", toName, errno);
  SyncOrRaise(to, toName);
}

// The temporary holds the whole new file, on disk; the target gets its bytes
// over the old ones. The old bytes go first to a synced copy beside it, so
// that neither a failed write nor a crash part way loses them; the copy goes
// once the new bytes are on disk.
void TSafeFileWriter::CopyInPlace(const std::string& name) {
  const int fd = ::open(Target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) FileError<EFCreateError>("create", name, errno);
  const TClosing closing{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) FileError<EFCreateError>("create", name, errno);
  std::string kept;
  const int old = CreateBeside(Target, kOldBytes, 0600, kept, name);
  const TClosing closingOld{old};
  try {
    CopyBlocks(fd, old, st.st_size, name, kept, false);
  } catch (const Exception&) {
    ::unlink(kept.c_str());
    throw;
  }
  SyncFolderOf(Target);
  const int64_t size = File->FileSize;
  try {
    // The room first: a full disk then refuses before a byte has changed.
    if (size > st.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, size - st.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
      FileError<EWriteError>("write", name, errno);
    CopyBlocks(File->Fd, fd, size, name, name, true);
  } catch (const Exception& e) {
    try {
      CopyBlocks(old, fd, st.st_size, kept, name, true);
    } catch (const Exception&) {  // the old bytes are only in their copy now, the new ones in the temporary
      Done = true;
      throw EWriteError(e.Message + ". The new file is kept as \"" + Temp + "\", the old one as \"" + kept + "\"");
    }
    ::unlink(kept.c_str());
    throw;
  }
  ::unlink(kept.c_str());
}

}  // namespace plat
