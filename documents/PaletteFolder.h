#pragma once
// Where the palette files live: "Palettes" in the program's folder while that
// can be written (the same rule as the settings file), else the per-user data
// folder ($XDG_DATA_HOME/Brixel/Palettes, by default
// ~/.local/share/Brixel/Palettes). Palette files are always named by full
// path; the process's current folder is never changed.
#include <string>

struct TWorkPalette;

// The folder, with its trailing separator, created when missing. The
// program folder ends with a separator.
std::string PalettesFolderFor(const std::string& programFolder);

// The default palette files, in the palette-file form: the built-in palette
// of every depth from 1 to 8 bits ("Default.plt2" to "Default.plt256"), so
// that every colour mode of a new image finds one, and the 264-colour default
// palette ("Default.plt").
struct TSeedPalette {
  const char* Name;
  int Bits;  // 0: the 264-colour default palette
};
inline constexpr TSeedPalette SeedPalettes[] = {
    {"Default.plt2", 1},  {"Default.plt4", 2},   {"Default.plt8", 3},    {"Default.plt16", 4}, {"Default.plt32", 5},
    {"Default.plt64", 6}, {"Default.plt128", 7}, {"Default.plt256", 8}, {"Default.plt", 0}};

// The palette of a seed: the built-in palette of its depth, except at 5 bits,
// whose built-in palette has no black, white or grey: there a grey ramp from
// black to white takes the place of the dullest of its four saturations.
void SeedPalette(TWorkPalette& pal, int bits);

// Writes each of the default palette files the folder lacks; files already
// there are left alone, except a 5-bit one holding the former seed unedited. A file that cannot be written is skipped: the
// program starts all the same and lists what there is.
void SeedPalettesFolder(const std::string& folder);
