/*
 * Exercises the file-name helpers on a table of paths, and the existence and current-folder calls
 * in a fresh temporary folder. The name cases show that only the last path part can carry an
 * extension and that its case is kept. The folder test changes the process-wide current folder and
 * puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/Files.h"

using namespace plat;

TEST(Files, NamePieces) {
  struct Case {
    const char *path, *dir, *name, *ext, *changed;
  } cases[] = {
      {"/a/b.c.d", "/a/", "b.c.d", ".d", "/a/b.c.gif"},
      {"pic.Bmp", "", "pic.Bmp", ".Bmp", "pic.gif"},
      {"/x.y/noext", "/x.y/", "noext", "", "/x.y/noext.gif"},  // a dot in a folder is no extension
      {"dir/", "dir/", "", "", "dir/.gif"},
      {"Default.plt256", "", "Default.plt256", ".plt256", "Default.gif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".gif"), c.changed) << c.path;
  }
}

TEST(Files, ExistenceAndCurrentFolder) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/brixel-files-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  // canonical gives the absolute, resolved form, which is what GetCurrentDir is compared with
  // after the change.
  fs::path dir = fs::canonical(tmpl);
  std::ofstream(dir / "f.plt") << "x";
  std::string old = GetCurrentDir();

  EXPECT_TRUE(FileExists((dir / "f.plt").string()));
  EXPECT_FALSE(FileExists(dir.string()));  // a folder is not a file
  EXPECT_FALSE(FileExists((dir / "g.plt").string()));
  EXPECT_FALSE(FileExists(""));

  ASSERT_TRUE(SetCurrentDir(dir.string()));
  EXPECT_EQ(GetCurrentDir(), dir.string());
  EXPECT_TRUE(FileExists("f.plt"));  // relative names resolve in the current folder
  // A failed change leaves the current folder where it was.
  EXPECT_FALSE(SetCurrentDir((dir / "none").string()));
  EXPECT_EQ(GetCurrentDir(), dir.string());

  ASSERT_TRUE(SetCurrentDir(old));
  fs::remove_all(dir);
}
