// The palettes folder and its default files.
#include "documents/PaletteFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "documents/GraphUtils.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Places.h"

namespace fs = std::filesystem;

namespace {

bool Writable(const fs::path& p) { return access(p.c_str(), W_OK) == 0; }

fs::path UserDataFolder() { return plat::UserFolder("XDG_DATA_HOME", ".local/share"); }

std::string WithSeparator(const fs::path& p) {
  std::string s = p.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

std::string PalettesFolderFor(const std::string& programFolder) {
  const fs::path local = fs::path(programFolder.empty() ? "./" : programFolder) / "Palettes";
  std::error_code ec;
  const bool exists = fs::is_directory(local, ec);
  if (exists ? Writable(local) : Writable(local.parent_path())) {
    fs::create_directories(local, ec);
    return WithSeparator(local);
  }
  const fs::path user = UserDataFolder();
  // Without a home there is nowhere else: a read-only folder is still listed.
  if (user.empty()) return WithSeparator(local);
  fs::create_directories(user / "Palettes", ec);
  return WithSeparator(user / "Palettes");
}

void SeedPalettesFolder(const std::string& folder) {
  for (const TSeedPalette& seed : SeedPalettes) {
    const std::string path = folder + seed.Name;
    if (plat::FileExists(path)) continue;
    TWorkPalette pal;
    if (seed.Bits == 0)
      DefaultPalette(pal);
    else
      BuiltInPalette(pal, uint8_t(seed.Bits));
    try {
      WritePaletteFile(path, pal);
    } catch (const plat::EStreamError&) {
      // A folder that cannot be written must not stop the start; the chooser
      // lists what is there.
    }
  }
}
