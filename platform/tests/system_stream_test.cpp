/*
 * Tests the stream classes: TMemoryStream, TCountingStream, TBufferStream, TFileStream and
 * TSafeFileWriter. Memory and counting streams allow positions past the end and zero-fill the gap
 * on a write, while negative positions raise EStreamError. Open, create and write errors raise
 * exception types whose message names the path. TSafeFileWriter writes to a temporary beside the
 * target and replaces the target only on Commit. For a hard-linked file it writes in place,
 * keeping an ".old" copy until the new bytes are synced. The FileStreams fixture gives each test
 * its own mkdtemp folder, removed in TearDown.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Returns the file's whole bytes in binary mode, or an empty string if it cannot be opened.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Creates a fresh folder under /tmp for each test and removes it and all its contents afterwards.
class FileStreams : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brixel-stream-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    Dir = tmpl;
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Counts every entry in the folder, hidden ones included, so a temporary left by a save is
  // noticed.
  size_t EntryCount() const { return size_t(std::distance(fs::directory_iterator(Dir), fs::directory_iterator())); }
  fs::path Dir;
};

}  // namespace

TEST(MemoryStream, ShortReadsSeekOriginsAndGaps) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Position(), 6);
  // From the end of 6 bytes, -2 gives 4.
  EXPECT_EQ(s.Seek(-2, soEnd), 4);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2);  // short read reports what it delivered
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(s.Read(buf, 8), 0);
  // The position was 6 after the reads, so -3 gives 3.
  EXPECT_EQ(s.Seek(-3, soCurrent), 3);
  EXPECT_EQ(s.Seek(1, soBeginning), 1);

  // Positions beyond the end are allowed; reading there delivers nothing and
  // writing there zero-fills the gap.
  EXPECT_EQ(s.Seek(10, soBeginning), 10);
  EXPECT_EQ(s.Read(buf, 1), 0);
  EXPECT_EQ(s.Size(), 6);
  s.WriteBuffer("Z", 1);
  // Writing one byte at position 10 makes the size 11.
  ASSERT_EQ(s.Size(), 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 11), std::string("abcdef\0\0\0\0Z", 11));

  // -1 from the start and -12 from an end of 11 would both land before 0.
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(s.Seek(-12, soEnd), EStreamError);
  EXPECT_EQ(s.Position(), 11);  // a refused seek leaves the position
}

// Growing keeps the position at 3, shrinking to 1 pulls it back to 1, and regrowing fills with
// zeros.
TEST(MemoryStream, SetSizeZeroFillsAndClampsPosition) {
  TMemoryStream s;
  s.WriteBuffer("xyz", 3);
  s.SetSize(6);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 6), std::string("xyz\0\0\0", 6));
  s.SetSize(1);
  EXPECT_EQ(s.Position(), 1);
  s.SetSize(3);
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{'x', 0, 0}));  // regrown bytes are zero again
  EXPECT_THROW(s.SetSize(-1), EStreamError);
}

// The counting stream ends where a memory stream given the same calls would.
TEST(CountingStream, SizesAsAMemoryStreamWould) {
  TMemoryStream memory;
  TCountingStream counting;
  // The same calls on both: write 6 bytes (position 6), back 2 to 4, write 3 (size 7), seek to 10,
  // write 1 (size 11), then cut to 8, which pulls the position to 8.
  for (TStream* s : {static_cast<TStream*>(&memory), static_cast<TStream*>(&counting)}) {
    s->WriteBuffer("abcdef", 6);
    s->Seek(-2, soCurrent);
    s->WriteBuffer("XYZ", 3);
    s->Seek(10, soBeginning);
    s->WriteBuffer("Q", 1);
    s->SetSize(8);
  }
  EXPECT_EQ(counting.Size(), memory.Size());
  EXPECT_EQ(counting.Position(), memory.Position());
  EXPECT_THROW(counting.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(counting.SetSize(-1), EStreamError);
}

// The buffer stream reads fixed bytes. ReadBuffer raises EReadError when fewer bytes remain than
// asked for, and any write or resize raises EWriteError.
TEST(Stream, BufferTransfersRaiseOnShortCounts) {
  const char data[] = "0123";
  TBufferStream b(data, 4);
  char out[5];
  EXPECT_THROW(b.ReadBuffer(out, 5), EReadError);
  b.SetPosition(0);
  b.ReadBuffer(out, 4);
  EXPECT_EQ(std::string(out, 4), "0123");
  EXPECT_THROW(b.WriteBuffer("x", 1), EWriteError);
  EXPECT_THROW(b.SetSize(0), EWriteError);

  // A null buffer of size 0 behaves as an empty stream.
  TBufferStream empty(nullptr, 0);
  EXPECT_EQ(empty.Read(out, 1), 0);
  EXPECT_EQ(empty.Size(), 0);
}

TEST(Stream, CopyFromWholeSourceOrCount) {
  TMemoryStream src, dst;
  std::string big(200000, 'q');  // spans several copy chunks
  big[150000] = 'r';
  src.WriteBuffer(big.data(), int64_t(big.size()));
  EXPECT_EQ(dst.CopyFrom(src, 0), int64_t(big.size()));  // 0: the whole source from its start
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.Memory()), big.size()), big);

  // Positioned so that the two bytes copied are the 'q' at 149999 and the 'r' at 150000.
  src.SetPosition(149999);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 2), 2);
  EXPECT_EQ(part.Bytes(), (std::vector<uint8_t>{'q', 'r'}));
  src.SetPosition(int64_t(big.size()) - 1);
  // Only one byte remains, so the copy of 2 raises EReadError.
  EXPECT_THROW(part.CopyFrom(src, 2), EReadError);
}

TEST_F(FileStreams, FileStreamRoundTripAndErrorsNameThePath) {
  std::string path = (Dir / "a.bin").string();
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("hello world", 11);
    // 11 bytes minus 5 gives 6.
    EXPECT_EQ(f.Seek(-5, soEnd), 6);
    // The size drops to 8, leaving "hello wo" on disk.
    f.SetSize(8);
    EXPECT_EQ(f.Size(), 8);
  }
  {
    TFileStream f(path, fmOpenRead);
    char buf[16];
    EXPECT_EQ(f.Read(buf, 16), 8);
    EXPECT_EQ(std::string(buf, 8), "hello wo");
    // A stream opened with fmOpenRead refuses writes.
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream f(path, fmCreate);  // truncates
    EXPECT_EQ(f.Size(), 0);
  }

  std::string missing = (Dir / "missing.bmp").string();
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // The message is the quoted path followed by the system's error text.
    EXPECT_EQ(e.Message, "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(Dir.string(), fmOpenRead), EFOpenError);  // a folder is no file
  std::string nowhere = (Dir / "no" / "x.bmp").string();
  try {
    TFileStream f(nowhere, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    // Only the prefix is checked, since the error text after it may vary.
    EXPECT_NE(e.Message.find("Cannot create file \"" + nowhere + "\". "), std::string::npos);
  }
}

TEST_F(FileStreams, MemoryStreamFileLoadAndSave) {
  fs::path p = Dir / "m.bin";
  TMemoryStream s;
  s.WriteBuffer("\x00\x01\x02", 3);
  // The three bytes include a zero byte, which must survive the round trip.
  s.SaveToFile(p.string());
  EXPECT_EQ(ReadAll(p), std::string("\x00\x01\x02", 3));
  TMemoryStream back;
  back.WriteBuffer("junk", 4);
  // LoadFromFile replaces the "junk" rather than appending, and rewinds to 0.
  back.LoadFromFile(p.string());
  EXPECT_EQ(back.Bytes(), s.Bytes());
  EXPECT_EQ(back.Position(), 0);
  EXPECT_THROW(back.LoadFromFile((Dir / "none").string()), EFOpenError);
  EXPECT_EQ(back.Bytes(), s.Bytes());  // a failed load leaves the stream
}

TEST_F(FileStreams, SafeWriterReplacesOnlyOnCommit) {
  fs::path p = Dir / "doc.gif";
  WriteAll(p, "old");
  ::chmod(p.c_str(), 0640);
  {
    TSafeFileWriter w(p.string());
    w.Stream().WriteBuffer("new!", 4);
    EXPECT_EQ(ReadAll(p), "old");
    EXPECT_EQ(EntryCount(), 2u);  // the temporary sits beside the target
  }  // not committed: the old file stays and the temporary is gone
  EXPECT_EQ(ReadAll(p), "old");
  EXPECT_EQ(EntryCount(), 1u);

  {
    TSafeFileWriter w(p.string());
    w.Stream().WriteBuffer("new!", 4);
    w.Commit();
    // After Commit the writer hands out no stream.
    EXPECT_THROW(w.Stream(), EWriteError);
  }
  EXPECT_EQ(ReadAll(p), "new!");
  EXPECT_EQ(EntryCount(), 1u);
  // The replacing file keeps the old file's mode.
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms(0640));

  // Through a link the linked file is replaced and the link kept.
  fs::create_symlink(p, Dir / "link.gif");
  {
    TSafeFileWriter w((Dir / "link.gif").string());
    w.Stream().WriteBuffer("via", 3);
    w.Commit();
  }
  // The link itself stays a link, and the file it points to gets the new bytes.
  EXPECT_TRUE(fs::is_symlink(Dir / "link.gif"));
  EXPECT_EQ(ReadAll(p), "via");

  // A missing folder, or a target that is a folder, fails when the writer is made.
  EXPECT_THROW(TSafeFileWriter((Dir / "no" / "x").string()), EFCreateError);
  EXPECT_THROW(TSafeFileWriter(Dir.string()), EFCreateError);
}

// Runs 600 random writes, reads, seeks and resizes on a buffered file stream and a memory stream.
// After each call both must report the same position and size, and at the end the file must hold
// the memory stream's bytes.
TEST_F(FileStreams, BufferedFileActsAsMemoryThroughMixedCalls) {
  const std::string path = (Dir / "mixed.bin").string();
  std::mt19937 rng(7);
  // BlockSize + 3 makes some transfers cross a whole block.
  const int64_t sizes[] = {1, 7, 255, 4000, 70000, TFileStream::BlockSize + 3};
  TMemoryStream m;
  {
    TFileStream f(path, fmCreate);
    std::vector<uint8_t> data, got, want;
    for (int i = 0; i < 600; ++i) {
      // Mostly the five smaller sizes; about one time in eight the index may also reach BlockSize
      // + 3.
      const int64_t n = sizes[rng() % (rng() % 8 == 0 ? 6 : 5)];
      // Values 0 and 1 write, which makes writes twice as likely as reads; 2 reads, 3 seeks, and
      // the rest sometimes resize.
      switch (rng() % 5) {
        case 0:
        case 1:
          data.resize(size_t(n));
          for (auto& b : data) b = uint8_t(rng());
          ASSERT_EQ(f.Write(data.data(), n), m.Write(data.data(), n));
          break;
        case 2:
          got.assign(size_t(n), 0);
          want.assign(size_t(n), 0);
          ASSERT_EQ(f.Read(got.data(), n), m.Read(want.data(), n)) << i;
          ASSERT_EQ(got, want) << i;
          break;
        case 3: {
          const auto origin = TSeekOrigin(rng() % 3);
          // The offset reaches up to 2000 past the end, and relative origins subtract the size so
          // some targets go backwards.
          const int64_t to = int64_t(rng() % uint32_t(m.Size() + 2000)) - (origin == soBeginning ? 0 : m.Size());
          // Seeks that would land before 0 are skipped, since both streams refuse them.
          if (origin == soCurrent ? m.Position() + to < 0 : origin == soEnd && m.Size() + to < 0) break;
          ASSERT_EQ(f.Seek(to, origin), m.Seek(to, origin)) << i;
          break;
        }
        default:
          if (rng() % 8 == 0) {
            const int64_t size = int64_t(rng() % uint32_t(m.Size() + 100));
            f.SetSize(size);
            m.SetSize(size);
          }
      }
      ASSERT_EQ(f.Position(), m.Position()) << i;
      ASSERT_EQ(f.Size(), m.Size()) << i;
      // Both streams are emptied once they pass 8 MiB, so the test stays small.
      if (m.Size() > (8 << 20)) {
        f.SetSize(0);
        m.SetSize(0);
      }
    }
  }
  // f has been destroyed by now, so its buffered bytes are expected on disk.
  const std::string file = ReadAll(path);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), m.Bytes());
}

// A pipe, a device and a folder must be refused by both the reader and the safe writer, each with
// its reason after the path.
TEST_F(FileStreams, OnlyRegularFilesOpen) {
  const std::string pipe = (Dir / "p.gif").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string Path, Why;
  } cases[] = {{pipe, "Is a pipe, not a file"}, {"/dev/null", "Is a device, not a file"}, {Dir.string(), "Is a directory"}};
  for (const auto& c : cases) {
    try {
      TFileStream f(c.Path, fmOpenRead);  // at once: a pipe would wait for a writer
      ADD_FAILURE() << c.Path;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message, "Cannot open file \"" + c.Path + "\". " + c.Why);
    }
    try {
      TSafeFileWriter w(c.Path);  // a rename would put a file in the device's place
      ADD_FAILURE() << c.Path;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message, "Cannot create file \"" + c.Path + "\". " + c.Why);
    }
  }
  // Creating over the pipe also fails, and the pipe and the device are left as they were.
  EXPECT_THROW(TFileStream(pipe, fmCreate), EFCreateError);
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

TEST_F(FileStreams, SafeWriterKeepsOwnerGroupAndMode) {
  const fs::path p = Dir / "theirs.gif";
  WriteAll(p, "old");
  // As root, another user's file stays theirs; otherwise one's own ids.
  const uid_t uid = ::geteuid() == 0 ? 12345 : ::getuid();
  const gid_t gid = ::geteuid() == 0 ? 23456 : ::getgid();
  ASSERT_EQ(::chown(p.c_str(), uid, gid), 0);
  // The mode includes the setgid bit, so special bits are checked as well.
  ASSERT_EQ(::chmod(p.c_str(), 02654), 0);
  TSafeFileWriter w(p.string());
  w.Stream().WriteBuffer("new", 3);
  w.Commit();
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  // Masking with 07777 keeps the special bits in the comparison.
  EXPECT_EQ(st.st_mode & 07777, 02654u);
  EXPECT_EQ(ReadAll(p), "new");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileStreams, SafeWriterKeepsHardLinksAndPutsTheOldBytesBack) {
  const fs::path a = Dir / "a.gif", b = Dir / "b.gif";
  WriteAll(a, "old bytes");
  fs::create_hard_link(a, b);
  const auto inode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode(a);
  {
    TSafeFileWriter w(a.string());
    w.Stream().WriteBuffer("new", 3);
    // Before Commit the linked name still shows the old bytes.
    EXPECT_EQ(ReadAll(b), "old bytes");
    w.Commit();
  }
  EXPECT_EQ(ReadAll(b), "new");
  // The same inode means the file was written in place, not replaced.
  EXPECT_EQ(inode(a), before);
  EXPECT_EQ(fs::hard_link_count(a), 2u);
  EXPECT_EQ(EntryCount(), 2u);  // no temporary left

  // A file size limit stops the copy part way: the old bytes come back.
  const std::string big(size_t(3 * TFileStream::BlockSize), 'n');
  {
    TSafeFileWriter w(a.string());
    w.Stream().WriteBuffer(big.data(), int64_t(big.size()));  // a large write goes straight to the file
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // A limit of 2 blocks makes the in-place write of 3 blocks fail part way.
    small.rlim_cur = rlim_t(2 * TFileStream::BlockSize);
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
    // ending the process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(w.Commit(), EWriteError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_TRUE(ReadAll(b) == "new");  // not megabytes of output on a failure
  EXPECT_EQ(fs::hard_link_count(a), 2u);
  EXPECT_EQ(EntryCount(), 2u);
}

namespace {

// The hidden files beside dir's files: what a save keeps while it runs.
std::vector<std::string> Hidden(const fs::path& dir) {
  // Sorted, so an ".old" name comes before a ".tmp" name for the same file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file and a second name of it, so that saves write it in place.
struct TLinkedPair {
  // The hard link gives the file two names, which makes saves write it in place.
  explicit TLinkedPair(const fs::path& dir, const std::string& bytes) : A(dir / "a.gif"), B(dir / "b.gif") {
    WriteAll(A, bytes);
    fs::create_hard_link(A, B);
  }
  fs::path A, B;
};

const int64_t kBlock = TFileStream::BlockSize;

}  // namespace

// A save in place first keeps the old bytes in a synced copy beside the
// file, and removes it once the new bytes are on disk.
TEST_F(FileStreams, SafeWriterInPlaceKeepsTheOldBytesBesideUntilTheNewAreSynced) {
  const std::string old(size_t(3 * kBlock), 'o'), fresh(size_t(6 * kBlock), 'n');
  TLinkedPair files(Dir, old);
  std::vector<std::string> seen;
  {
    TSafeFileWriter w(files.A.string());
    w.Stream().WriteBuffer(fresh.data(), int64_t(fresh.size()));
    // Looks at the folder just before the in-place block at offset 4 * kBlock. Returning 0 lets
    // the step go ahead.
    w.OnStep = [&](TSafeFileWriter::TStep step, int64_t at) {
      if (step != TSafeFileWriter::stInPlaceBlock || at != 4 * kBlock) return 0;
      seen = Hidden(Dir);
      for (const std::string& name : seen) {
        if (name.find(".old") == std::string::npos) continue;
        EXPECT_TRUE(ReadAll(Dir / name) == old);
      }
      return 0;
    };
    w.Commit();
  }
  // Halfway through, the hidden copy of the old bytes and the temporary holding the new ones both
  // exist.
  ASSERT_EQ(seen.size(), 2u);  // the new bytes and the old ones
  EXPECT_EQ(seen[0].rfind(".a.gif.old", 0), 0u);
  EXPECT_EQ(seen[1].rfind(".a.gif.tmp", 0), 0u);
  EXPECT_TRUE(ReadAll(files.B) == fresh);
  EXPECT_EQ(Hidden(Dir), std::vector<std::string>{});
}

// The faults a save meets: killed at a chosen block, or failing twice; the
// next save of the file finds and removes what the killed one left.
TEST_F(FileStreams, SafeWriterSurvivesAKillAndRepeatedWriteErrors) {
  const std::string old(size_t(3 * kBlock), 'o'), fresh(size_t(6 * kBlock), 'n');
  // Killed at the third block written over the file.
  {
    TLinkedPair files(Dir, old);
    // The child writes the new bytes and is killed at the in-place block at offset 2 * kBlock.
    const pid_t child = ::fork();
    if (child == 0) {
      TSafeFileWriter w(files.A.string());
      w.Stream().WriteBuffer(fresh.data(), int64_t(fresh.size()));
      w.OnStep = [](TSafeFileWriter::TStep step, int64_t at) {
        if (step == TSafeFileWriter::stInPlaceBlock && at == 2 * kBlock) ::raise(SIGKILL);
        return 0;
      };
      w.Commit();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::vector<std::string> left = Hidden(Dir);
    ASSERT_EQ(left.size(), 2u);
    // Sorted names put the ".old" copy first.
    EXPECT_TRUE(ReadAll(Dir / left[0]) == old);    // the old bytes, whole
    EXPECT_TRUE(ReadAll(Dir / left[1]) == fresh);  // the new ones, whole
    // The first two blocks over the file were already new when the kill came.
    EXPECT_TRUE(ReadAll(files.B).substr(0, size_t(2 * kBlock)) == fresh.substr(0, size_t(2 * kBlock)));
    // The next save finds the killed save's files and removes them.
    TSafeFileWriter again(files.A.string());
    again.Stream().WriteBuffer("again", 5);
    again.Commit();
    EXPECT_EQ(ReadAll(files.B), "again");
    EXPECT_EQ(Hidden(Dir), std::vector<std::string>{});
    fs::remove(files.A);
    fs::remove(files.B);
  }
  // Killed while the new bytes were written beside the file: it stays whole.
  {
    // A single name, so the save writes to a temporary beside the file.
    WriteAll(Dir / "a.gif", old);
    const pid_t child = ::fork();
    if (child == 0) {
      TSafeFileWriter w((Dir / "a.gif").string());
      w.Stream().WriteBuffer(fresh.data(), int64_t(fresh.size()));
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Killed before Commit: only the temporary is left, and the file is untouched.
    EXPECT_EQ(Hidden(Dir).size(), 1u);
    EXPECT_TRUE(ReadAll(Dir / "a.gif") == old);
    TSafeFileWriter again((Dir / "a.gif").string());
    again.Stream().WriteBuffer("again", 5);
    again.Commit();
    EXPECT_EQ(Hidden(Dir), std::vector<std::string>{});
    fs::remove(Dir / "a.gif");
  }
  // One write error: the old bytes come back. Two: both versions are kept
  // whole, and the error names them.
  for (const int errors : {1, 2}) {
    SCOPED_TRACE(errors);
    TLinkedPair files(Dir, old);
    int failed = 0;
    std::string message;
    try {
      TSafeFileWriter w(files.A.string());
      w.Stream().WriteBuffer(fresh.data(), int64_t(fresh.size()));
      w.OnStep = [&](TSafeFileWriter::TStep step, int64_t at) {
        // The first failure comes at the block at 2 * kBlock. Each later in-place step, including
        // putting the old bytes back, also fails until the count reaches errors.
        if (step != TSafeFileWriter::stInPlaceBlock || !((at == 2 * kBlock || failed > 0) && failed < errors)) return 0;
        ++failed;
        return EIO;
      };
      w.Commit();
    } catch (const EWriteError& e) {
      message = e.Message;
    }
    EXPECT_EQ(failed, errors);
    const std::vector<std::string> left = Hidden(Dir);
    if (errors == 1) {
      EXPECT_TRUE(ReadAll(files.B) == old);
      EXPECT_EQ(left, std::vector<std::string>{});
    } else {
      ASSERT_EQ(left.size(), 2u);
      EXPECT_TRUE(ReadAll(Dir / left[0]) == old);
      EXPECT_TRUE(ReadAll(Dir / left[1]) == fresh);
      // With two failures, the message names both hidden files left behind.
      for (const std::string& name : left) EXPECT_NE(message.find((Dir / name).string()), std::string::npos) << message;
    }
    // Empties the folder so the next round starts fresh.
    fs::remove_all(Dir);
    fs::create_directory(Dir);
  }
}

TEST_F(FileStreams, SafeWriterKeepsTheUsersExtendedAttributes) {
  const fs::path p = Dir / "tagged.gif";
  WriteAll(p, "old");
  // Two attributes in the user namespace, which the safe writer is expected to carry over.
  ASSERT_EQ(::setxattr(p.c_str(), "user.xdg.comment", "a cat", 5, 0), 0);
  ASSERT_EQ(::setxattr(p.c_str(), "user.rating", "5", 1, 0), 0);
  TSafeFileWriter w(p.string());
  w.Stream().WriteBuffer("new", 3);
  w.Commit();
  char value[16] = {};
  // getxattr returns the value's length, 5 bytes with no terminator.
  EXPECT_EQ(::getxattr(p.c_str(), "user.xdg.comment", value, sizeof value), 5);
  EXPECT_STREQ(value, "a cat");
  EXPECT_EQ(::getxattr(p.c_str(), "user.rating", value, sizeof value), 1);
  EXPECT_EQ(ReadAll(p), "new");
}
