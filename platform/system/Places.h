#pragma once
// Where the program finds what it ships and keeps what it writes. Run from
// its build folder, all of it is in the program's own folder. Installed, as
// <prefix>/bin/ beside <prefix>/share/brixel/, it reads the help and the
// palettes it ships from share/brixel and writes only to the user's folders,
// as the desktop's conventions have it: settings in $XDG_CONFIG_HOME/Brixel
// (~/.config/Brixel), palettes in $XDG_DATA_HOME/Brixel (~/.local/share/Brixel).
#include <filesystem>
#include <string>

namespace plat {

// Every folder ends with a separator.
struct TProgramPlaces {
  bool Installed = false;
  std::string Shared;    // the help pages and, installed, the palettes to seed from ("Palettes/")
  std::string Settings;  // the folder the settings file is first looked for in
  std::string Data;      // the folder that holds "Palettes/"
};

// The program's folder under $variable (an XDG base folder), else under
// $HOME/fallback; empty without either. Not created.
std::filesystem::path UserFolder(const char* variable, const char* fallback);

// programFolder ends with a separator. Without a home folder an installed
// program writes beside itself, as one run from its build folder does.
TProgramPlaces ProgramPlaces(const std::string& programFolder);

// Copies each file of from that to lacks; files already there are kept. A
// file that cannot be copied is skipped.
void CopyMissingFiles(const std::string& from, const std::string& to);

}  // namespace plat
