#pragma once
// Running the peer tools of the interop tests.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fixtures {

// Whether the tool can run: a path as it stands, a bare name from the PATH.
inline bool HaveTool(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return ::access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  for (std::string dirs = path ? path : ""; !dirs.empty();) {
    const size_t colon = dirs.find(':');
    const std::string dir = dirs.substr(0, colon);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    dirs = colon == std::string::npos ? "" : dirs.substr(colon + 1);
  }
  return false;
}

// Whether the system's Python has Pillow.
inline bool HavePillow() {
  return HaveTool("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

// The command's output, error output included; status gets pclose's result.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
  }
  return out;
}

// Standard output alone, for tools whose output is parsed.
inline std::string StdoutOf(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

#ifdef BRIXEL_SOURCE_DIR
// The command that runs one of the tests' Python scripts from the source tree
// (a path from the top, e.g. "documents/tests/chromium_gif.py") with the
// system's Python, which has Pillow; -B leaves no bytecode in the tree.
inline std::string PythonScript(const std::string& path) {
  return "/usr/bin/python3 -B '" BRIXEL_SOURCE_DIR "/" + path + "'";
}
#endif

}  // namespace fixtures
