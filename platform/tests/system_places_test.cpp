/*
 * Tests plat::ProgramPlaces, which picks the shared, settings and data folders from the program's
 * folder and the environment, and plat::CopyMissingFiles. Each case runs in a fresh mkdtemp folder
 * (TTempDir). TEnvironment sets HOME, XDG_CONFIG_HOME and XDG_DATA_HOME for the case and restores
 * them when it is destroyed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Places.h"

namespace fs = std::filesystem;

namespace {

// Holds a unique temporary folder whose Path ends in '/', so names can be appended directly, and
// removes the folder on destruction.
struct TTempDir {
  TTempDir() {
    std::string t = (fs::temp_directory_path() / "brixel-places-XXXXXX").string();
    // mkdtemp replaces the X's in t in place with a unique suffix and creates the folder.
    Path = std::string(mkdtemp(t.data())) + "/";
  }
  ~TTempDir() {
    std::error_code ec;
    // The error_code form keeps removal failures from throwing in a destructor.
    fs::remove_all(Path, ec);
  }
  std::string Path;
};

// The environment of one case, put back afterwards.
struct TEnvironment {
  // Records each variable's value, or that it was unset, before applying the case's values. A
  // nullptr unsets the variable.
  TEnvironment(const char* home, const char* config, const char* data) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      if (const char* v = getenv(name)) Saved.emplace_back(name, v);
      else Saved.emplace_back(name, std::nullopt);
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", config);
    Set("XDG_DATA_HOME", data);
  }
  ~TEnvironment() {
    // Sets back each saved value and unsets the variables that were absent.
    for (const auto& [name, value] : Saved) Set(name.c_str(), value ? value->c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // The name of each variable and its value before the case, or nullopt if it was unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

}  // namespace

// Only <prefix>/bin/ beside <prefix>/share/brixel/ counts as installed; an
// installed program writes to the user's folders, made when missing.
TEST(ProgramPlaces, BuildFolderOrInstalledLayout) {
  TTempDir dir;
  const std::string& d = dir.Path;
  fs::create_directories(d + "build/app");
  fs::create_directories(d + "lonely/bin");
  fs::create_directories(d + "usr/bin");
  fs::create_directories(d + "usr/share/brixel");
  struct TCase {
    const char* Program;
    const char *Home, *Config, *Data;
    bool Installed;
    std::string Shared, Settings, Stored;
  } cases[] = {
      {"build/app/", "home", nullptr, nullptr, false, d + "build/app/", d + "build/app/", d + "build/app/"},
      {"lonely/bin/", "home", nullptr, nullptr, false, d + "lonely/bin/", d + "lonely/bin/", d + "lonely/bin/"},
      {"usr/bin/", "home", nullptr, nullptr, true, d + "usr/share/brixel/", d + "home/.config/Brixel/",
       d + "home/.local/share/Brixel/"},
      {"usr/bin/", "home", "cfg", "dat", true, d + "usr/share/brixel/", d + "cfg/Brixel/", d + "dat/Brixel/"},
      {"usr/bin/", nullptr, nullptr, nullptr, true, d + "usr/share/brixel/", d + "usr/bin/", d + "usr/bin/"},
  };
  // Cases: a build folder, and a bin folder with no share/brixel beside it, use the program folder
  // for all three places. An installed program uses ~/.config and ~/.local/share, or the XDG
  // folders when those are set, and falls back to its bin folder when HOME is unset.
  for (const TCase& c : cases) {
    auto in = [&](const char* p) { return p ? d + p : std::string(); };
    // setenv copies its strings, so the temporaries made by in() may end with this statement.
    const TEnvironment env(c.Home ? in(c.Home).c_str() : nullptr, c.Config ? in(c.Config).c_str() : nullptr,
                           c.Data ? in(c.Data).c_str() : nullptr);
    const plat::TProgramPlaces places = plat::ProgramPlaces(d + c.Program);
    EXPECT_EQ(places.Installed, c.Installed) << c.Program;
    EXPECT_EQ(places.Shared, c.Shared) << c.Program;
    EXPECT_EQ(places.Settings, c.Settings) << c.Program;
    EXPECT_EQ(places.Data, c.Stored) << c.Program;
    // The user's folders are checked only when they were derived from HOME; they must exist after
    // the call.
    if (c.Installed && c.Home) {
      EXPECT_TRUE(fs::is_directory(places.Settings) && fs::is_directory(places.Data));
    }
  }
}

// Only top-level files missing from the destination are copied. The user's "to/b" keeps its bytes,
// and the subfolder "sub" is not copied.
TEST(ProgramPlaces, CopyMissingFilesKeepsTheUsersOwn) {
  TTempDir dir;
  fs::create_directories(dir.Path + "from/sub");
  fs::create_directories(dir.Path + "to");
  std::ofstream(dir.Path + "from/a") << "shipped a";
  std::ofstream(dir.Path + "from/b") << "shipped b";
  std::ofstream(dir.Path + "to/b") << "mine";
  plat::CopyMissingFiles(dir.Path + "from/", dir.Path + "to/");
  auto text = [&](const char* name) {
    std::ifstream in(dir.Path + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text("to/a"), "shipped a");
  EXPECT_EQ(text("to/b"), "mine");
  EXPECT_FALSE(fs::exists(dir.Path + "to/sub"));
  plat::CopyMissingFiles(dir.Path + "missing/", dir.Path + "to/");  // nothing to copy, no error
}
