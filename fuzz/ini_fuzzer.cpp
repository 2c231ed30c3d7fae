// The settings file's reader on any bytes: every section and key is read in
// each form, then keys are written and deleted and a section erased, and the
// file must say so when read again. A write that would take the file past
// its size bound is refused by design: that is no fault when the file stood
// within the write's length of the bound and is left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzOpen.h"
#include "platform/system/IniFile.h"
#include "platform/system/Text.h"

namespace {

// More than the key this target writes, with its section's line, could add.
constexpr size_t kWriteRoom = 256;

void CheckRefusal(const std::string& path, const uint8_t* data, size_t size) {
  if (size + kWriteRoom <= size_t(plat::TIniFile::MaxFileSize)) std::abort();
  std::ifstream in(path, std::ios::binary);
  const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (kept.size() != size || (size && std::memcmp(kept.data(), data, size) != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TInputFile file(".ini");
  plat::TIniFile ini(file.Write(data, size));
  const std::vector<std::string> sections = ini.ReadSections();
  for (const std::string& section : sections) {
    if (!ini.SectionExists(section)) std::abort();
    for (const std::string& key : ini.ReadSection(section)) {
      if (!ini.ValueExists(section, key)) std::abort();
      ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, 0);
      ini.ReadBool(section, key, false);
    }
  }
  try {
    ini.WriteString("MRU files", "Item_0", " /tmp/a b=c ");
  } catch (const plat::EIniFileException&) {
    CheckRefusal(file.Path, data, size);
    return 0;
  }
  if (ini.ReadString("MRU files", "Item_0", "") != "/tmp/a b=c") std::abort();
  ini.WriteInteger("Options", "Zoom", -17);
  if (ini.ReadInteger("Options", "Zoom", 0) != -17) std::abort();
  ini.DeleteKey("Options", "Zoom");
  if (!sections.empty()) {
    ini.EraseSection(sections.front());
    // Only the first of sections of the same name goes.
    int left = 0;
    for (const std::string& s : ini.ReadSections()) left += plat::SameText(s, sections.front());
    int before = 0;
    for (const std::string& s : sections) before += plat::SameText(s, sections.front());
    if (left != before - 1) std::abort();
  }
  return 0;
}
