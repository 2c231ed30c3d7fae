/*
 * Each TTestDir makes its own uniquely named folder under the system temp directory and deletes it
 * with everything inside when destroyed.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards, and a file reader.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TTestDir {
public:
  TTestDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brixel-shell-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer and creates the folder.
    Dir = mkdtemp(tmpl.data());
  }
  ~TTestDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Path(const std::string& name) const { return Dir + "/" + name; }

private:
  std::string Dir;
};
