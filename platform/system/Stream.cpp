#include "platform/system/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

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

TFileStream::TFileStream(const std::string& path, TFileMode mode) : Path(path) {
  int flags = O_CLOEXEC | (mode == fmOpenRead ? O_RDONLY : mode == fmCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR);
  do {
    Fd = ::open(path.c_str(), flags, 0666);
  } while (Fd < 0 && errno == EINTR);
  int err = Fd < 0 ? errno : 0;
  struct stat st;
  if (Fd >= 0 && ::fstat(Fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // O_RDONLY opens folders too
    ::close(Fd);
    Fd = -1;
    err = EISDIR;
  }
  if (Fd < 0) {
    if (mode == fmCreate) FileError<EFCreateError>("create", path, err);
    FileError<EFOpenError>("open", path, err);
  }
}

TFileStream::~TFileStream() {
  if (Fd >= 0) ::close(Fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::read(Fd, p + done, size_t(std::min<int64_t>(count - done, SSIZE_MAX)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileError<EReadError>("read", Path, errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::write(Fd, p + done, size_t(std::min<int64_t>(count - done, SSIZE_MAX)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileError<EWriteError>("write", Path, errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(Fd, off_t(offset), whence);
  if (pos < 0) {
    if (errno == EINVAL) throw EStreamError("Stream seek error");
    FileError<EStreamError>("seek in", Path, errno);
  }
  return pos;
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  int64_t pos = Position();
  int r;
  do {
    r = ::ftruncate(Fd, off_t(size));
  } while (r < 0 && errno == EINTR);
  if (r < 0) FileError<EWriteError>("write", Path, errno);
  if (pos > size) Seek(size, soBeginning);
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

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& path) : Target(path) {
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) FileError<EFCreateError>("create", path, EISDIR);
  // A protected file stays protected, as if it were opened for writing.
  if (exists && ::access(path.c_str(), W_OK) != 0) FileError<EFCreateError>("create", path, errno);
  if (char* real = exists ? ::realpath(path.c_str(), nullptr) : nullptr) {  // write through a link
    Target = real;
    std::free(real);
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    Temp = ExtractFilePath(Target) + "." + ExtractFileName(Target) + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    int fd = ::open(Temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (exists) ::fchmod(fd, st.st_mode & 07777);
      File.reset(new TFileStream(path, fd));  // errors name the file the user chose
      return;
    }
    if (errno != EEXIST || attempt > 100) FileError<EFCreateError>("create", path, errno);
  }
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
  const std::string& name = File->FileName();
  if (::fsync(File->Fd) != 0) FileError<EWriteError>("write", name, errno);
  int fd = File->Fd;
  File->Fd = -1;
  if (::close(fd) != 0) FileError<EWriteError>("write", name, errno);  // NFS reports late errors here
  if (::rename(Temp.c_str(), Target.c_str()) != 0) FileError<EFCreateError>("create", name, errno);
  Done = true;
  File.reset();
  SyncFolderOf(Target);
}

}  // namespace plat
