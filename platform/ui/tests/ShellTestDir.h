/*
 * Gives each test a unique temporary folder: mkdtemp fills in the XXXXXX of the template, and the
 * destructor removes the folder with everything in it.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <stdlib.h>

#include <filesystem>
#include <string>

class TTestDir {
public:
  TTestDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brixel-shell-XXXXXX").string();
    Dir = mkdtemp(tmpl.data());
  }
  ~TTestDir() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Path(const std::string& name) const { return Dir + "/" + name; }

private:
  std::string Dir;
};
