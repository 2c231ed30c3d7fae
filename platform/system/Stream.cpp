/*
 * Implements the stream family: TStream's helpers work only through the virtual Read, Write and
 * Seek. The subclasses here supply those calls plus SetSize. TMemoryStream owns a growable byte
 * vector; TBufferStream reads a caller's memory without owning or changing it; TCountingStream
 * stores nothing and only tracks position and length. TFileStream keeps one buffer that is either
 * a read cache or a run of pending writes, marked by Dirty, and feeds the bytes it meets at the
 * file's front into a running fingerprint. The calls helpers format error messages and loop pread
 * and pwrite until done.
 */
#include "platform/system/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/FileCalls.h"

namespace plat {

using calls::FileError;
using calls::FileRefused;
using calls::NotAFile;
using calls::ReadAt;
using calls::WriteAt;

namespace {

// Base + offset for the three origins; a negative or overflowing result raises.
int64_t SeekTarget(int64_t base, int64_t offset) {
  int64_t pos;
  // A position past the end is allowed; for example, base 10 with offset -11 gives -1 and raises.
  if (__builtin_add_overflow(base, offset, &pos) || pos < 0) throw EStreamError("Stream seek error");
  return pos;
}

}  // namespace

// ---- TStream ----

int64_t TStream::Size() {
  // Size saves the position, seeks to the end and then restores it, so it relies on Seek returning
  // the new position.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 never reaches Read, so the buffer may then be null.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  // A count of 0 means the whole source: it is rewound first, so bytes before its current position
  // are copied too.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t chunk = 64 * 1024;
  // The buffer is no larger than the copy needs. For 100 KiB it holds 65536 bytes, and two passes
  // move 65536 and then 36864.
  std::vector<uint8_t> buffer(size_t(std::min(count, chunk)));
  for (int64_t left = count; left > 0;) {
    int64_t n = std::min(left, chunk);
    // A short source raises here, after earlier chunks have already been written.
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = int64_t(Data.size());
  // Pos may lie past the data after a seek; reads there return 0.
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
  // Writing past the end grows the vector, and resize zero-fills any gap left by an earlier seek.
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
  // Sizes beyond max_size, or allocations that fail, all surface as EOutOfMemory rather than a
  // standard exception.
  if (uint64_t(size) > Data.max_size()) throw EOutOfMemory("Out of memory");
  try {
    Data.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory");
  }
  // Shrinking pulls Pos back to the new end.
  Pos = std::min(Pos, size);
}

void TMemoryStream::Clear() {
  Data.clear();
  // shrink_to_fit asks the vector to release its capacity too, not just its contents.
  Data.shrink_to_fit();
  Pos = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> bytes;
  // The swap hands the bytes out without copying and leaves the stream empty.
  bytes.swap(Data);
  Pos = 0;
  return bytes;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  // Loading goes into a temporary first. A failed read then leaves this stream's bytes and
  // position as they were.
  TMemoryStream loaded;
  loaded.SetSize(source.Size());
  source.ReadBuffer(loaded.Memory(), int64_t(loaded.Data.size()));
  Data.swap(loaded.Data);
  Pos = 0;
}

// The whole content is written, whatever Pos is.
void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(Data.data(), int64_t(Data.size())); }

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& path) {
  TSafeFileWriter writer(path);
  // Commit is reached only if SaveToStream did not raise.
  SaveToStream(writer.Stream());
  writer.Commit();
}

// ---- TBufferStream ----

TBufferStream::TBufferStream(const void* data, int64_t size)
    : Data(static_cast<const uint8_t*>(data)), Len(data && size > 0 ? size : 0) {}

// Len is 0 for a null pointer or a non-positive size, so such a stream reads nothing.
int64_t TBufferStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || Pos >= Len) return 0;
  int64_t n = std::min(count, Len - Pos);
  std::memcpy(buffer, Data + Pos, size_t(n));
  Pos += n;
  return n;
}

// The buffer is read-only, so any write or resize raises.
int64_t TBufferStream::Write(const void*, int64_t) { throw EWriteError("Stream write error"); }

int64_t TBufferStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : Len;
  Pos = SeekTarget(base, offset);
  return Pos;
}

void TBufferStream::SetSize(int64_t) { throw EWriteError("Stream write error"); }

// ---- TCountingStream ----

int64_t TCountingStream::Write(const void*, int64_t count) {
  // Nothing is stored: from Pos 0 and Len 0, writing 10 gives Pos 10 and Len 10. Seeking to 4 and
  // writing 2 then gives Pos 6, with Len staying 10.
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

namespace calls {

template <class E>
void FileError(const char* verb, const std::string& path, int err) {
  // The message reads like: Cannot open file "a.txt". No such file or directory.
  throw E(std::string("Cannot ") + verb + " file \"" + path + "\". " + std::strerror(err));
}
// Explicit instantiations make these template definitions available to other translation units.
template void FileError<EReadError>(const char*, const std::string&, int);
template void FileError<EWriteError>(const char*, const std::string&, int);
template void FileError<EFCreateError>(const char*, const std::string&, int);
template void FileError<EFOpenError>(const char*, const std::string&, int);

template <class E>
void FileRefused(const char* verb, const std::string& path, const char* why) {
  throw E(std::string("Cannot ") + verb + " file \"" + path + "\". " + why);
}
template void FileRefused<EFCreateError>(const char*, const std::string&, const char*);
template void FileRefused<EFOpenError>(const char*, const std::string&, const char*);

// strerror's words for a folder, the kind for the rest (a pipe would block,
// a device never ends).
const char* NotAFile(mode_t mode) {
  // Only a regular file passes; every other kind gets a reason to refuse.
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "Is a directory";
  if (S_ISFIFO(mode)) return "Is a pipe, not a file";
  if (S_ISSOCK(mode)) return "Is a socket, not a file";
  return "Is a device, not a file";
}

int64_t ReadAt(int fd, uint8_t* p, int64_t count, int64_t at, const std::string& path) {
  int64_t done = 0;
  while (done < count) {
    // Each call is capped at SSIZE_MAX and retried on EINTR. A 0 return is end of file, so the
    // result can be shorter than count.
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
    // A pwrite that writes nothing would loop forever, so it is reported as a full disk.
    if (n == 0) FileError<EWriteError>("write", path, ENOSPC);
    done += n;
  }
}

}  // namespace calls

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
    // FileError always throws, so the open error is reached only for the modes other than create.
    if (mode == fmCreate) FileError<EFCreateError>(verb, path, err);
    FileError<EFOpenError>(verb, path, err);
  }
  struct stat st;
  // A failed fstat or a non-regular file refuses the open, and the descriptor is closed before
  // raising.
  const char* why = ::fstat(Fd, &st) != 0 ? "Cannot read its status" : NotAFile(st.st_mode);
  if (why) {
    ::close(Fd);
    Fd = -1;
    if (mode == fmCreate) FileRefused<EFCreateError>(verb, path, why);
    FileRefused<EFOpenError>(verb, path, why);
  }
  // FileSize is read once here and then kept current by Flush, Write and SetSize, never re-read.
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
  // BufLen is cleared before the read, so if ReadAt raises the buffer never claims stale bytes at
  // the new BufStart.
  BufLen = 0;
  BufLen = ReadAt(Fd, Buf.get(), BufCap, Pos, Path);
  Printed(Buf.get(), Pos, BufLen);
}

void TFileStream::Printed(const uint8_t* p, int64_t at, int64_t count) {
  // The fingerprint covers only an unbroken prefix [0, PrintedTo). With PrintedTo 100, a block at
  // 80 of 50 bytes adds bytes 100 to 129, making it 130. A block at 150 is ignored because it
  // would leave a gap.
  if (at > PrintedTo || at + count <= PrintedTo) return;
  Print.Add(p + (PrintedTo - at), size_t(at + count - PrintedTo));
  PrintedTo = at + count;
}

uint64_t TFileStream::Fingerprint() {
  // Pending writes are flushed first. The unprinted tail is then read from disk in BlockSize
  // pieces, stopping early if the file ended sooner than fstat said.
  Flush();
  struct stat st;
  if (::fstat(Fd, &st) != 0) FileError<EReadError>("read", Path, errno);
  if (PrintedTo < st.st_size) {
    std::vector<uint8_t> block(size_t(std::min<int64_t>(st.st_size - PrintedTo, BlockSize)));
    while (PrintedTo < st.st_size) {
      const int64_t n = ReadAt(Fd, block.data(), std::min<int64_t>(st.st_size - PrintedTo, BlockSize), PrintedTo, Path);
      if (n == 0) break;
      Printed(block.data(), PrintedTo, n);
    }
  }
  return Print.Value();
}

void TFileStream::Flush() {
  if (!Dirty) return;
  // Dirty and BufLen are cleared before writing, so after a failed WriteAt the destructor's Flush
  // does not retry the same write.
  Dirty = false;
  int64_t len = BufLen;
  BufLen = 0;
  WriteAt(Fd, Buf.get(), len, BufStart, Path);
  FileSize = std::max(FileSize, BufStart + len);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Pending writes go to disk first, and Flush leaves the buffer empty, so reads see them through
  // pread.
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
      Printed(p + done, Pos, n);
      Pos += n;
      done += n;
      // ReadAt already loops until count or end of file, so a short result means the end of the
      // file.
      break;
    } else {
      Fill();
      // An empty fill means end of file.
      if (BufLen == 0) break;
    }
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (ReadOnly) FileError<EWriteError>("write", Path, EBADF);
  if (PrintedTo > Pos) {  // the bytes printed change
    // The fingerprint restarts empty; a later Fingerprint call rebuilds it from offset 0.
    Print = TFingerprint();
    PrintedTo = 0;
  }
  int64_t end;
  if (__builtin_add_overflow(Pos, count, &end)) throw EWriteError("Stream write error");
  if (!Dirty) BufLen = 0;  // what was read there is about to change
  else if (Pos != BufStart + BufLen) Flush();
  auto* p = static_cast<const uint8_t*>(buffer);
  // An empty buffer and a write of at least BlockSize go straight to disk, without copying.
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
    // A full buffer is flushed, which empties it, so the next chunk starts a new buffer at Pos.
    if (BufLen == BufCap) Flush();
  }
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Unflushed bytes count toward the end. FileSize 100 with a dirty run of 30 at 90 gives an end
  // of 120.
  int64_t end = std::max(FileSize, Dirty ? BufStart + BufLen : 0);
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? Pos : end;
  Pos = SeekTarget(base, offset);
  return Pos;
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  Flush();
  // A clean read cache is also dropped, since truncating may remove bytes it holds.
  BufLen = 0;
  int r;
  do {
    r = ::ftruncate(Fd, off_t(size));
  } while (r < 0 && errno == EINTR);
  if (r < 0) FileError<EWriteError>("write", Path, errno);
  // Cutting below PrintedTo removes bytes the fingerprint covered, so it starts over.
  if (PrintedTo > size) {
    Print = TFingerprint();
    PrintedTo = 0;
  }
  FileSize = size;
  Pos = std::min(Pos, size);
}

}  // namespace plat
