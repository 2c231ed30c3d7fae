// What a killed or failing save leaves, and the fingerprints that tell a
// rewritten file from the one read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Fingerprint.h"
#include "platform/system/KilledSaves.h"
#include "platform/system/Stream.h"
#include "testsupport/KilledSave.h"

using namespace plat;
namespace fs = std::filesystem;
using TStep = TSafeFileWriter::TStep;

namespace {

std::string BytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutBytes(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class SafeFiles : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brixel-safe-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    Dir = tmpl;
    A = Dir / "a.gif";
    B = Dir / "b.gif";
  }
  void TearDown() override { fs::remove_all(Dir); }
  // a.gif, and b.gif as its second name when linked (saves then write in place).
  void MakeFile(const std::string& bytes, bool linked) {
    fs::remove(A);
    fs::remove(B);
    PutBytes(A, bytes);
    if (linked) fs::create_hard_link(A, B);
  }
  std::vector<std::string> Hidden() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir))
      if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path Dir, A, B;
};

const int64_t kBlk = TFileStream::BlockSize;

}  // namespace

// Killed at each point of a save: what is left beside the file goes when the
// file is whole; when it may be mixed, the old copy is kept, named, and put
// back on request.
TEST_F(SafeFiles, AKilledSaveLeavesAWholeFileOrItsOriginalNamed) {
  const std::string old(size_t(3 * kBlk), 'o'), fresh(size_t(4 * kBlk), 'n');
  const std::string firstBlockOnly = std::string(size_t(kBlk), 'n') + old.substr(size_t(kBlk));
  const struct {
    const char* Name;
    bool Linked;
    const std::string& Bytes;
    TStep Step;
    int64_t At;
    bool Mixed;
  } cases[] = {
      {"one name, killed before the rename", false, fresh, TSafeFileWriter::stFolderSync, -1, false},
      {"killed while the old bytes are copied beside", true, fresh, TSafeFileWriter::stOldBlock, kBlk, false},
      {"killed before a byte of the file changed", true, fresh, TSafeFileWriter::stInPlaceBlock, 0, false},
      {"killed once every byte that changes was written", true, firstBlockOnly, TSafeFileWriter::stInPlaceBlock,
       kBlk, false},
      {"killed part way over the file", true, fresh, TSafeFileWriter::stInPlaceBlock, 2 * kBlk, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeFile(old, c.Linked);
    killedsave::KilledSave(A.string(), c.Bytes, c.Step, c.At);
    const std::string left = BytesOf(A);
    ASSERT_FALSE(Hidden().empty());
    const TKilledSave found = FindKilledSave(A.string());
    if (!c.Mixed) {
      EXPECT_EQ(found.Original, "");
      EXPECT_EQ(Hidden(), std::vector<std::string>{});
      EXPECT_TRUE(left == old || left == c.Bytes);
      continue;
    }
    ASSERT_EQ(fs::path(found.Original).parent_path(), Dir);
    EXPECT_EQ(fs::path(found.Original).filename().string().rfind(".a.gif.old", 0), 0u) << found.Original;
    EXPECT_TRUE(BytesOf(found.Original) == old);
    EXPECT_EQ(Hidden().size(), 2u);  // the old bytes and the new ones, both whole
    EXPECT_EQ(FindKilledSave(A.string()).Original, found.Original);  // finding removes nothing of a mixed file
    EXPECT_TRUE(BytesOf(A) == left);
    PutOriginalBack(A.string(), found);
    EXPECT_TRUE(BytesOf(B) == old);
    EXPECT_EQ(fs::hard_link_count(A), 2u);
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
  }
}

// A fault fails the save with the user's file named; the file keeps its
// bytes and its time, so that the next save sees no change by another program.
TEST_F(SafeFiles, AFailedSaveNamesTheFileAndLeavesItAsItWas) {
  const std::string old(size_t(3 * kBlk), 'o'), fresh(size_t(4 * kBlk), 'n');
  const struct {
    const char* Name;
    bool Linked;
    TStep Step;
    int64_t At;
    int Error;
    bool Written;  // the file holds the new bytes (the fault came after the rename)
  } cases[] = {
      {"a write over the file", true, TSafeFileWriter::stInPlaceBlock, kBlk, EIO, false},
      {"the disk full while the old bytes are copied", true, TSafeFileWriter::stOldBlock, kBlk, ENOSPC, false},
      {"the folder's sync before the file is written over", true, TSafeFileWriter::stFolderSync, 0, EIO, false},
      {"the folder's sync after the rename", false, TSafeFileWriter::stFolderSync, 0, EIO, true},
      {"a folder that cannot be synced at all", false, TSafeFileWriter::stFolderSync, 0, EINVAL, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeFile(old, c.Linked);
    const TFileStamp before = FileStampOf(A.string());
    std::string message = "no error";
    try {
      TSafeFileWriter w(A.string());
      w.Stream().WriteBuffer(fresh.data(), int64_t(fresh.size()));
      bool failed = false;  // once: putting the old bytes back works
      w.OnStep = [&](TStep step, int64_t at) {
        if (failed || step != c.Step || at != c.At) return 0;
        failed = true;
        return c.Error;
      };
      w.Commit();
    } catch (const EWriteError& e) {
      message = e.Message;
    }
    if (c.Error == EINVAL) EXPECT_EQ(message, "no error");
    else EXPECT_EQ(message, "Cannot write file \"" + A.string() + "\". " + std::strerror(c.Error));
    EXPECT_TRUE(BytesOf(A) == (c.Written ? fresh : old));
    if (!c.Written) {
      EXPECT_EQ(FileStampOf(A.string()), before);
    }
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
  }
}

// A stream's fingerprint is that of the file's whole bytes, however much of
// them it read and in what order; a changed byte changes it.
TEST_F(SafeFiles, AFingerprintIsOfTheWholeFileHoweverItWasRead) {
  std::string bytes(size_t(2 * kBlk + 77), '\0');
  std::mt19937 random(7);
  for (char& b : bytes) b = char(random());
  PutBytes(A, bytes);
  const uint64_t whole = FingerprintOf(bytes.data(), bytes.size());
  std::vector<char> buffer(bytes.size());
  const struct {
    const char* Name;
    std::function<void(TFileStream&)> Read;
  } reads[] = {
      {"nothing", [](TFileStream&) {}},
      {"a byte at a time, part of it", [&](TFileStream& s) {
         for (int i = 0; i < 5000; ++i) s.ReadBuffer(buffer.data(), 1);
       }},
      {"all at once", [&](TFileStream& s) { s.ReadBuffer(buffer.data(), int64_t(bytes.size())); }},
      {"from the middle on", [&](TFileStream& s) {
         s.Seek(kBlk + 3, soBeginning);
         s.ReadBuffer(buffer.data(), kBlk);
       }},
      {"in pieces, then again from the start", [&](TFileStream& s) {
         for (int i = 0; i < 300; ++i) s.ReadBuffer(buffer.data(), 1000);
         s.Seek(10, soBeginning);
         s.ReadBuffer(buffer.data(), 4000);
       }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.Name);
    TFileStream s(A.string(), fmOpenRead);
    r.Read(s);
    EXPECT_EQ(s.Fingerprint(), whole);
  }
  for (const size_t piece : {1u, 7u, 31u, 32u, 33u, 4096u}) {
    TFingerprint print;
    for (size_t at = 0; at < bytes.size(); at += piece)
      print.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(print.Value(), whole) << piece;
  }
  EXPECT_EQ(FileStampOf(A.string(), true).Fingerprint, whole);
  for (const size_t at : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
    std::string changed = bytes;
    changed[at] ^= 1;
    EXPECT_NE(FingerprintOf(changed.data(), changed.size()), whole) << at;
  }
  EXPECT_NE(FingerprintOf(bytes.data(), bytes.size() - 1), whole);
}

// The files of a save that may still run in another process are left alone;
// once its process number belongs to a program started after them (numbers
// come round again, after a restart above all) they are a killed save's.
TEST_F(SafeFiles, AProcessNumberTakenByALaterProgramHoldsNoSave) {
  const std::string old(size_t(3 * kBlk), 'o'), fresh(size_t(4 * kBlk), 'n');
  MakeFile(old, true);
  killedsave::KilledSave(A.string(), fresh, TSafeFileWriter::stInPlaceBlock, 2 * kBlk);
  int wait[2];
  ASSERT_EQ(::pipe(wait), 0);
  const pid_t later = ::fork();
  if (later == 0) {
    char c;
    ::close(wait[1]);
    (void)!::read(wait[0], &c, 1);
    ::_exit(0);
  }
  ::close(wait[0]);
  // The leftovers as the running process's.
  for (const std::string& name : Hidden()) {
    const size_t digits = name.find_first_of("0123456789");
    const std::string renamed = name.substr(0, digits) + std::to_string(later) + name.substr(name.find('-'));
    fs::rename(Dir / name, Dir / renamed);
  }
  const std::vector<std::string> running = Hidden();
  EXPECT_EQ(FindKilledSave(A.string()).Original, "");
  EXPECT_EQ(Hidden(), running);
  // Written an hour before that process started.
  struct stat st {};
  ASSERT_EQ(::stat(A.c_str(), &st), 0);
  const timespec past[2] = {{st.st_mtim.tv_sec - 3600, 0}, {st.st_mtim.tv_sec - 3600, 0}};
  for (const std::string& name : running) ASSERT_EQ(::utimensat(AT_FDCWD, (Dir / name).c_str(), past, 0), 0);
  const TKilledSave found = FindKilledSave(A.string());
  EXPECT_EQ(fs::path(found.Original).filename().string().rfind(".a.gif.old" + std::to_string(later) + "-", 0), 0u)
      << found.Original;
  ::close(wait[1]);
  ::waitpid(later, nullptr, 0);
}
