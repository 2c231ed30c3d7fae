// A document saved back to its file asks first when the file changed since
// it was read: rewritten, replaced, deleted or turned into a link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "documents/DocumentFiles.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/tests/Fixtures.h"
#include "documents/tests/IcoFixtures.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"
#include "testsupport/KilledSave.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// A document saved to path; the function saves it there again.
template <class Kind>
std::function<void()> SavedPicture(const std::string& path) {
  std::shared_ptr<Kind> doc = Picture<Kind>({"rg", "bk"}, 8);
  doc->SaveToFile(path);
  return [doc, path] { doc->SaveToFile(path); };
}

std::function<void()> SavedAnimation(const std::string& path) {
  auto group = std::make_shared<TGifImageGroup>();
  group->SetWidth(2);
  group->SetHeight(2);
  group->AddFrame();
  group->AddFrame();
  group->SaveToFile(path);
  return [group, path] { group->SaveToFile(path); };
}

std::function<void()> SavedIcon(const std::string& path) {
  auto group = std::make_shared<TIconGroup>();
  AddSubIcon(*group, Rows(16, std::string(16, 'k')), 4);
  group->SaveToFile(path);
  return [group, path] { group->SaveToFile(path); };
}

// The file as it is: its bytes, or what a link names, "" when there is none.
std::string Seen(const std::string& path) {
  std::error_code ec;
  if (fs::is_symlink(path)) return "link to " + fs::read_symlink(path).string();
  if (!fs::exists(path, ec)) return "";
  const std::vector<uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// The same, opened from the file path holds.
template <class Kind>
std::function<void()> Opened(const std::string& path) {
  auto doc = std::make_shared<Kind>();
  doc->LoadFromFile(path);
  return [doc, path] { doc->SaveToFile(path); };
}

// Every kind of document, saved to a file and opened from it: each reads and
// writes its file its own way.
const struct {
  const char* File;
  std::function<void()> (*Saved)(const std::string&);
  std::function<void()> (*Opened)(const std::string&);
} kKinds[] = {
    {"a.bmp", SavedPicture<TWorkBitmap>, Opened<TWorkBitmap>},
    {"a.jpg", SavedPicture<TWorkJpeg>, Opened<TWorkJpeg>},
    {"a.gif", SavedPicture<TWorkGifImage>, Opened<TWorkGifImage>},
    {"b.gif", SavedAnimation, Opened<TGifImageGroup>},
    {"a.ico", SavedIcon, Opened<TIconGroup>},
};

// While one lives, no file of this process grows past a few bytes.
struct TTinyFiles {
  TTinyFiles() {
    ::getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit small = Saved;
    small.rlim_cur = 8;
    OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~TTinyFiles() {
    ::setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, OldHandler);
  }
  rlimit Saved{};
  void (*OldHandler)(int) = nullptr;
};

class ChangedFiles : public ::testing::Test {
protected:
  void SetUp() override { plat::Services::Install(&Messages); }
  void TearDown() override { plat::Services::Install(static_cast<plat::TMessageService*>(nullptr)); }
  TempDir Dir;
  plat::TScriptedMessages Messages;
};

}  // namespace

TEST_F(ChangedFiles, TheUserIsAskedBeforeWhatChangedIsOverwritten) {
  const std::string path = Dir.File("doc.bmp"), other = Dir.File("other.bmp");
  WriteAll(other, {'t', 'h', 'e', 'i', 'r', 's'});
  const struct {
    const char* Name;
    std::function<void()> Change;
    const char* Asked;
  } changes[] = {
      {"rewritten in place by another program", [&] { std::ofstream(path, std::ios::binary) << "BM"; },
       "was changed by another program after it was opened"},
      {"replaced", [&] { WriteAll(path + ".new", ReadAll(path)); fs::rename(path + ".new", path); },
       "was replaced by another file after it was opened"},
      {"deleted", [&] { fs::remove(path); }, "was deleted after it was opened"},
      {"a link to another file put in its place", [&] { fs::remove(path); fs::create_symlink(other, path); },
       "was replaced by a link to \""},
  };
  for (const auto& c : changes) {
    for (const plat::TMsgResult answer : {plat::mrNo, plat::mrYes}) {
      SCOPED_TRACE(testing::Message() << c.Name << (answer == plat::mrYes ? ", overwritten" : ", kept"));
      fs::remove(path);
      const std::function<void()> save = SavedPicture<TWorkBitmap>(path);
      const std::string saved = Seen(path);
      c.Change();
      const std::string changed = Seen(path);
      Messages.Calls.clear();
      Messages.Answers = {answer};
      if (answer == plat::mrNo) {
        EXPECT_THROW(save(), plat::EAbort);
        EXPECT_EQ(Seen(path), changed);
      } else {
        save();
        EXPECT_EQ(Seen(path), saved);
        save();  // now it is the file saved: no question
      }
      ASSERT_EQ(Messages.Calls.size(), 1u);
      EXPECT_NE(Messages.Calls[0].Text.find("\"" + path + "\" "), std::string::npos) << Messages.Calls[0].Text;
      EXPECT_NE(Messages.Calls[0].Text.find(c.Asked), std::string::npos) << Messages.Calls[0].Text;
      EXPECT_EQ(Messages.Calls[0].Buttons, plat::mbYesNo);
      EXPECT_EQ(Seen(other), "theirs");  // never written through the link
    }
  }
}

TEST_F(ChangedFiles, EveryKindOfDocumentAsks) {
  const struct {
    const char* File;
    std::function<std::function<void()>(const std::string&)> Saved;
  } kinds[] = {
      {"a.bmp", SavedPicture<TWorkBitmap>}, {"a.jpg", SavedPicture<TWorkJpeg>},
      {"a.gif", SavedPicture<TWorkGifImage>}, {"b.gif", SavedAnimation}, {"a.ico", SavedIcon},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.File);
    const std::string path = Dir.File(k.File);
    const std::function<void()> save = k.Saved(path);
    Messages.Calls.clear();
    save();
    EXPECT_EQ(Messages.Calls.size(), 0u);  // unchanged: saved without a question
    WriteAll(path, {'x'});
    EXPECT_THROW(save(), plat::EAbort);
    EXPECT_EQ(Seen(path), "x");
    EXPECT_EQ(Messages.Calls.size(), 1u);
  }
}

// Another program that rewrites the file in place keeping its size and time
// (coarse timestamps, touch -r) is seen by the bytes, by a document that read
// the file and by one that saved it.
TEST_F(ChangedFiles, ARewriteThatKeepsSizeAndTimeIsSeen) {
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.File);
    const std::string path = Dir.File(k.File);
    const std::function<void()> saved = k.Saved(path);
    const std::function<void()> opened = k.Opened(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::vector<uint8_t> bytes = ReadAll(path);
    bytes[bytes.size() / 2] ^= 0x10;
    std::ofstream(path, std::ios::binary | std::ios::in).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    for (const auto& save : {opened, saved}) {
      Messages.Calls.clear();
      Messages.Answers = {plat::mrNo};
      EXPECT_THROW(save(), plat::EAbort);
      ASSERT_EQ(Messages.Calls.size(), 1u);
      EXPECT_NE(Messages.Calls[0].Text.find("was changed by another program"), std::string::npos);
      EXPECT_EQ(ReadAll(path), bytes);
    }
  }
}

// A link put in the file's place goes only once the new file is written: a
// save that fails leaves it, one that works puts the file there.
TEST_F(ChangedFiles, ALinkIsReplacedOnlyByAFileWritten) {
  const std::string other = Dir.File("other");
  WriteAll(other, {'t', 'h', 'e', 'i', 'r', 's'});
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.File);
    const std::string path = Dir.File(k.File);
    const std::function<void()> save = k.Saved(path);
    const std::string saved = Seen(path);
    fs::remove(path);
    fs::create_symlink(other, path);
    Messages.Answers = {plat::mrYes, plat::mrYes};
    {
      TTinyFiles tiny;
      EXPECT_THROW(save(), plat::EWriteError);
    }
    EXPECT_EQ(Seen(path), "link to " + other);
    save();
    EXPECT_EQ(Seen(path), saved);
    EXPECT_EQ(Seen(other), "theirs");
    fs::remove(path);
  }
}

// A save killed while it wrote over a file of two names left it mixed: the
// user is told before it opens, and may have the original back; until then
// the copy stays.
TEST_F(ChangedFiles, AFileAKillMayHaveMixedIsToldOfAndCanBePutBack) {
  const int64_t block = plat::TFileStream::BlockSize;
  const std::string old(size_t(2 * block + 1), 'o'), fresh(size_t(3 * block), 'n');
  const std::string path = Dir.File("a.bmp"), second = Dir.File("b.bmp");
  for (const plat::TMsgResult answer : {plat::mrNo, plat::mrYes}) {
    SCOPED_TRACE(answer == plat::mrYes ? "put back" : "kept");
    fs::remove(path);
    fs::remove(second);
    WriteAll(path, std::vector<uint8_t>(old.begin(), old.end()));
    fs::create_hard_link(path, second);
    killedsave::KilledSave(path, fresh, plat::TSafeFileWriter::stInPlaceBlock, block);
    const std::string mixed = Seen(path);
    ASSERT_NE(mixed, old);
    Messages.Calls.clear();
    Messages.Answers = {answer, plat::mrNo};
    RecoverKilledSave(path);
    ASSERT_EQ(Messages.Calls.size(), 1u);
    const std::string& told = Messages.Calls[0].Text;
    EXPECT_EQ(told.find("\"" + path + "\" was being saved"), 0u) << told;
    EXPECT_NE(told.find("\"" + Dir.File(".a.bmp.old")), std::string::npos) << told;
    EXPECT_EQ(Messages.Calls[0].Buttons, plat::mbYesNo);
    RecoverKilledSave(path);
    EXPECT_EQ(Messages.Calls.size(), answer == plat::mrYes ? 1u : 2u);  // asked until it is put back
    EXPECT_EQ(Seen(second), answer == plat::mrYes ? old : mixed);
  }
}
