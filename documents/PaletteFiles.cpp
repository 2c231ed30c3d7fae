// Palette files: the first 4 + 4 x Count bytes of a palette record, nothing else.
#include <algorithm>
#include <cstring>
#include <string>

#include "documents/GraphUtils.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"
#include "platform/system/Stream.h"

namespace {

int64_t RecordBytes(const TWorkPalette& pal) {
  return 4 + 4 * int64_t(std::min<int>(pal.Count, MaxPaletteEntries));
}

}  // namespace

void LoadPalette(const std::string& path, TWorkPalette& buffer) {
  if (path.empty() || !plat::FileExists(path)) {
    DefaultPalette(buffer);
    return;
  }
  // A short file leaves the rest of the record as it was; a failing one leaves
  // all of it.
  TWorkPalette read = buffer;
  plat::TFileStream file(path, plat::fmOpenRead);
  uint8_t head[4];
  const int64_t got = file.Read(head, 4);
  std::memcpy(&read, head, size_t(got));
  // The record holds no more than MaxPaletteEntries; a larger count is cut.
  read.Count = uint16_t(std::min<int>(read.Count, MaxPaletteEntries));
  if (got == 4) file.Read(read.Entries, 4 * int64_t(read.Count));
  buffer = read;
}

void SavePalette(const std::string& path, const TWorkPalette& buffer) {
  if (plat::FileExists(path)) {
    const plat::TMsgResult answer = plat::Services::Messages().Show(
        plat::mkWarning, "Warning",
        "The palette " + path + " already exists. Do you want to overwrite it?",
        plat::mbYesNoCancel);
    if (answer != plat::mrYes) return;
  }
  WritePaletteFile(path, buffer);
}

void WritePaletteFile(const std::string& path, const TWorkPalette& buffer) {
  plat::TSafeFileWriter writer(path);
  writer.Stream().WriteBuffer(&buffer, RecordBytes(buffer));
  writer.Commit();
}

void ReadPaletteFile(const std::string& path, TWorkPalette& buffer) {
  plat::TFileStream file(path, plat::fmOpenRead);
  const int64_t size = file.Size();
  TWorkPalette read = buffer;
  const std::string name = "The palette file \"" + path + "\"";
  if (size < 4 || file.Read(&read, 4) != 4) throw plat::EReadError(name + " is truncated.");
  if (read.Count > MaxPaletteEntries)
    throw plat::EReadError(name + " holds more than " + std::to_string(MaxPaletteEntries) + " colors.");
  const int64_t want = RecordBytes(read);
  if (size < want) throw plat::EReadError(name + " is truncated.");
  if (size > want) throw plat::EReadError(name + " is not a palette file.");
  if (file.Read(read.Entries, want - 4) != want - 4) throw plat::EReadError(name + " is truncated.");
  buffer = read;
}
