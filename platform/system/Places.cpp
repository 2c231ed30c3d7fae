/*
 * Works out where an installed or uninstalled run reads shipped files and writes its own, and
 * seeds files into a user folder. ProgramPlaces starts with every place set to the program folder
 * and only changes them when the folder is a "bin" beside a "share" folder for the program. User
 * folders come from XDG variables or HOME, created when made into places.
 */
#include "platform/system/Places.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {

namespace {

std::string Folder(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  // Adds the separator the places promise; a bare "" becomes "/".
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The folder, created when missing; empty when there is none.
fs::path Made(const fs::path& p) {
  if (p.empty()) return {};
  std::error_code ec;
  fs::create_directories(p, ec);
  // Errors are ignored: whether the folder is there afterwards decides.
  return fs::is_directory(p, ec) ? p : fs::path();
}

}  // namespace

fs::path UserFolder(const char* variable, const char* fallback) {
  // An empty variable counts as unset and falls through to HOME.
  if (const char* v = std::getenv(variable); v && *v) return fs::path(v) / "Brixel";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback / "Brixel";
  return {};
}

TProgramPlaces ProgramPlaces(const std::string& programFolder) {
  TProgramPlaces places{false, programFolder, programFolder, programFolder};
  // For "/usr/bin/", normalising keeps the trailing '/', so parent_path drops only it and gives
  // "/usr/bin"; share is then "/usr/share" plus the program's folder.
  const fs::path bin = fs::path(programFolder).lexically_normal().parent_path();
  const fs::path shared = bin.parent_path() / "share" / "brixel";
  std::error_code ec;
  if (bin.filename() != "bin" || !fs::is_directory(shared, ec)) return places;
  places.Installed = true;
  places.Shared = Folder(shared);
  // A user folder that cannot be made leaves that place at the program folder.
  if (const fs::path config = Made(UserFolder("XDG_CONFIG_HOME", ".config")); !config.empty())
    places.Settings = Folder(config);
  if (const fs::path data = Made(UserFolder("XDG_DATA_HOME", ".local/share")); !data.empty())
    places.Data = Folder(data);
  return places;
}

void CopyMissingFiles(const std::string& from, const std::string& to) {
  std::error_code ec;
  // A missing or unreadable source folder sets ec and copies nothing.
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    if (!e.is_regular_file(ec)) continue;
    // skip_existing: a file the user already has, changed or not, stays.
    fs::copy_file(e.path(), fs::path(to) / e.path().filename(), fs::copy_options::skip_existing, ec);
  }
}

}  // namespace plat
