#pragma once
// The one application of a window benchmark, headless, on a program folder
// of its own that is removed when the run ends.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/ui/Application.h"

inline plat::TApplication& BenchApplication(const char* name) {
  static plat::TApplication* app = [name] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    static std::string dir = [] {
      std::string t = (std::filesystem::temp_directory_path() / "brixel-bench-XXXXXX").string();
      return std::string(mkdtemp(t.data())) + "/";
    }();
    plat::SetProgramFolderForTest(dir);
    static struct TCleanup {
      ~TCleanup() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      }
    } cleanup;
    return new plat::TApplication(argc, argv);
  }();
  return *app;
}
