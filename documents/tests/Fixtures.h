/*
 * Lets tests write pictures and selections as rows of colour characters and read bitmaps back the
 * same way, so an expected result can be written as text. Picture sizes an image through InitImage
 * and paints each pixel by ColorOf, while RowsOf and Selected turn a bitmap or a mask back into
 * rows. TempDir gives each test a folder of its own, and ReadAll and WriteAll move whole files
 * through a memory stream.
 */
#pragma once
// Small pictures for the document tests, written as rows of characters.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "documents/WorkBitmaps.h"

namespace fixtures {

using Rows = std::vector<std::string>;

// Colours by character: '.' white, 'k' black, 'r' red, 'g' green, 'b' blue,
// 'y' yellow, 'm' clMarkUnselected, 't' clMarkTransparent.
inline plat::TColor ColorOf(char c) {
  // Built on the first call; at() throws std::out_of_range for a character missing from the table,
  // so a mistyped fixture row fails at once.
  static const std::map<char, plat::TColor> colors = {
      {'.', plat::clWhite}, {'k', plat::clBlack}, {'r', plat::clRed},
      {'g', plat::clLime},  {'b', plat::clBlue},  {'y', plat::clYellow},
      {'m', clMarkUnselected}, {'t', clMarkTransparent}};
  return colors.at(c);
}

inline char CharOf(plat::TColor c) {
  // The characters are tried in table order and the first match wins; a colour outside the table
  // reads back as '?'.
  for (char ch : std::string(".krgbymt"))
    if (ColorOf(ch) == c) return ch;
  return '?';
}

// Width x height image of the rows' colours; the mask selects nothing.
template <class Kind = TSelectBitmap>
std::unique_ptr<Kind> Picture(const Rows& rows, uint8_t bits = 24) {
  auto image = std::make_unique<Kind>();
  // The width is read from rows[0], so rows must not be empty and every row should be as long as
  // the first.
  InitImage(*image, int(rows[0].size()), int(rows.size()), nullptr, bits);
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x) image->Image->SetPixelColor(x, y, ColorOf(rows[y][x]));
  // Clearing the flag lets a fresh picture start out unmodified before the code under test touches
  // it.
  image->Modified = false;
  return image;
}

inline void FillBitmap(plat::TBitmap& b, const Rows& rows) {
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x) b.SetPixelColor(x, y, ColorOf(rows[y][x]));
}

inline Rows RowsOf(const plat::TBitmap& b) {
  Rows rows(size_t(b.Height()), std::string(size_t(b.Width()), ' '));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) rows[y][x] = CharOf(b.PixelColor(x, y));
  return rows;
}

// '#' selected, anything else not.
inline void Select(TSelectBitmap& image, const Rows& rows) {
  // Clearing first leaves every pixel not marked '#' unselected; black in the mask is the mark
  // that Selected reads back.
  image.ClearSelection();
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x)
      if (rows[y][x] == '#') image.Mask->SetPixelColor(x, y, plat::clBlack);
}

inline Rows Selected(const TSelectBitmap& image) {
  Rows rows(size_t(image.Mask->Height()), std::string(size_t(image.Mask->Width()), '.'));
  for (int y = 0; y < image.Mask->Height(); ++y)
    for (int x = 0; x < image.Mask->Width(); ++x)
      if (image.Mask->PixelColor(x, y) == plat::clBlack) rows[y][x] = '#';
  return rows;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
  TempDir() {
    // The process id and a counter shared by every TempDir keep the folders of parallel runs, and
    // of several TempDirs in one run, apart.
    Path = std::filesystem::temp_directory_path() /
           ("brixel-docs-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
    std::filesystem::create_directories(Path);
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions come back first so a folder a test made read-only can still be removed;
    // the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  std::filesystem::path Path;

private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
};

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  plat::TMemoryStream m;
  m.LoadFromFile(path);
  return m.Bytes();
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  plat::TMemoryStream m;
  m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  m.SaveToFile(path);
}

}  // namespace fixtures
