#pragma once
// Byte streams: Read reports how much it delivered, ReadBuffer/WriteBuffer raise
// on a short transfer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Fingerprint.h"

namespace plat {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  // Returns the number of bytes delivered; never raises at the end.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position; positions beyond the end are allowed, a negative
  // one raises EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  int64_t Size();
  void ReadBuffer(void* buffer, int64_t count);         // EReadError "Stream read error"
  void WriteBuffer(const void* buffer, int64_t count);  // EWriteError "Stream write error"
  // Copies count bytes from source at its position (count 0: the whole source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;  // extends, zero-filling a gap
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;  // new bytes are zero; the position stays within the data
  void Clear();
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& dest);
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path);
  uint8_t* Memory() { return Data.data(); }
  const uint8_t* Memory() const { return Data.data(); }
  const std::vector<uint8_t>& Bytes() const { return Data; }
  std::vector<uint8_t> TakeBytes();  // the bytes without a copy; the stream is left empty

private:
  std::vector<uint8_t> Data;
  int64_t Pos = 0;
};

// Keeps nothing, only counts: the size a writer's output would take.
class TCountingStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

private:
  int64_t Len = 0, Pos = 0;
};

// A read-only view of bytes owned by somebody else.
class TBufferStream : public TStream {
public:
  TBufferStream(const void* data, int64_t size);
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;  // EWriteError
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;                        // EWriteError

private:
  const uint8_t* Data;
  int64_t Len;
  int64_t Pos = 0;
};

enum TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };

// A file read and written through one large buffer: small reads and seeks
// within it cost no system call, and writes reach the file a block at a time.
// Only regular files open; a pipe, device or folder is refused at once.
class TFileStream : public TStream {
public:
  // fmOpenRead: EFOpenError "Cannot open file "<path>". <reason>";
  // fmCreate truncates or raises EFCreateError "Cannot create file "<path>". <reason>".
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;  // writes what is buffered and closes; never raises
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  // Hands the buffered bytes to the file: EWriteError. A writer that must
  // know its bytes arrived calls this before the stream goes.
  void Flush();
  const std::string& FileName() const { return Path; }
  // Of the file's whole bytes as they are now. What was read from the start
  // on counts at once, without a second reading.
  uint64_t Fingerprint();

  static constexpr int64_t BlockSize = 1 << 20;

private:
  friend class TSafeFileWriter;
  TFileStream(const std::string& name, int fd) : Path(name), Fd(fd) {}  // adopts an open, empty file
  void Fill();
  void MakeBuffer();
  void Printed(const uint8_t* p, int64_t at, int64_t count);  // bytes just read from the file
  std::string Path;
  int Fd = -1;
  bool ReadOnly = false;
  int64_t Pos = 0;       // where the next Read or Write goes
  int64_t FileSize = 0;  // as far as this stream knows: what it found or flushed
  // Buf holds the file's bytes from BufStart on (BufLen of them, room for
  // BufCap); when Dirty they are not in the file yet.
  std::unique_ptr<uint8_t[]> Buf;
  int64_t BufCap = 0, BufStart = 0, BufLen = 0;
  bool Dirty = false;
  // The fingerprint of the file's bytes before PrintedTo.
  TFingerprint Print;
  int64_t PrintedTo = 0;
};

// Writes a file through a temporary beside it, renamed over the target only
// when everything was written: a failed save never destroys the old file.
// An existing target keeps its owner, group, permission bits and extended
// attributes of the user's namespace; a symbolic link is followed. A target
// with other hard links, or whose owner or attributes a new file cannot be
// given, keeps them: the completed, synced temporary is copied over it in
// place, after its old bytes went whole to a synced copy beside it, which
// goes once the new bytes are on disk (a copy that fails puts the old bytes
// and the file's time back). The hidden files beside it,
// ".<name>.tmp<pid>-<n>" and ".<name>.old<pid>-<n>", that a save killed part
// way left are removed by the next save of the file; FindKilledSave
// (KilledSaves.h) tells whether the file is whole.
class TSafeFileWriter {
public:
  explicit TSafeFileWriter(const std::string& path);  // EFCreateError
  ~TSafeFileWriter();                                 // removes the temporary unless committed
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;
  TStream& Stream();                                  // EWriteError after Commit
  // EWriteError / EFCreateError, naming the file the writer was given. A
  // failed sync of the folder after the rename fails the save too.
  void Commit();

  // For tests, the points a fault or a kill is planted at: a block of the old
  // bytes copied beside the file, a block written over the file in place (the
  // new bytes, or the old ones put back), the sync of the folder.
  enum TStep { stOldBlock, stInPlaceBlock, stFolderSync };
  // Called before each step, with the block's offset; a nonzero errno it
  // returns fails the step as the system would.
  std::function<int(TStep, int64_t)> OnStep;

private:
  void CopyInPlace(const std::string& name);
  // from's first size bytes become the whole of to, synced; errors name shown.
  void CopyBlocks(int from, int to, int64_t size, TStep step, const std::string& shown);
  void SyncFolder(const std::string& shown);
  std::string Target, Temp, Kept;  // Kept: the old bytes' name while the file is written in place
  std::unique_ptr<TFileStream> File;
  bool Done = false;
  bool InPlace = false;
};

// While one lives, a TSafeFileWriter of path on this thread puts the new
// file in the place of a symbolic link there, instead of writing the file the
// link leads to. The link goes only when the new file is written.
class TLinkReplacement {
public:
  explicit TLinkReplacement(std::string path);
  ~TLinkReplacement();
  TLinkReplacement(const TLinkReplacement&) = delete;
  TLinkReplacement& operator=(const TLinkReplacement&) = delete;
  static bool Replacing(const std::string& path);

private:
  std::string Path;
};

}  // namespace plat
