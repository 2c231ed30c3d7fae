// Writes the default palette files into a folder: the install ships them.
#include <cstdio>
#include <string>

#include "documents/PaletteFolder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  SeedPalettesFolder(std::string(argv[1]) + "/");
  return 0;
}
