// The palettes folder and its default files.
#include "documents/PaletteFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

// The 5-bit built-in palette is eight hues of four saturations at one
// lightness: no black, white or grey. The seeded file keeps its three
// brightest saturations and puts a grey ramp from black to white in the
// place of the dullest, the first column of the palette grid.
void SeedPalette32(TWorkPalette& pal) {
  BuiltInPalette(pal, 5);
  for (int h = 0; h < 8; ++h) {
    const uint8_t grey = uint8_t((255 * h + 3) / 7);
    pal.Entries[4 * h] = {grey, grey, grey, 0};
  }
}

// A file holding exactly the former seed of that name, never edited: it is
// written again with the current one.
bool IsFormerSeed(const std::string& path, const TSeedPalette& seed) {
  if (seed.Bits != 5) return false;
  TWorkPalette former, stored;
  BuiltInPalette(former, 5);
  try {
    ReadPaletteFile(path, stored);
  } catch (const plat::EStreamError&) {
    return false;
  }
  return stored.Count == former.Count &&
         std::memcmp(stored.Entries, former.Entries, sizeof(former.Entries[0]) * former.Count) == 0;
}

}  // namespace

void SeedPalette(TWorkPalette& pal, int bits) {
  if (bits == 0) DefaultPalette(pal);
  else if (bits == 5) SeedPalette32(pal);
  else BuiltInPalette(pal, uint8_t(bits));
}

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
    if (plat::FileExists(path) && !IsFormerSeed(path, seed)) continue;
    TWorkPalette pal;
    SeedPalette(pal, seed.Bits);
    try {
      WritePaletteFile(path, pal);
    } catch (const plat::EStreamError&) {
      // A folder that cannot be written must not stop the start; the chooser
      // lists what is there.
    }
  }
}
