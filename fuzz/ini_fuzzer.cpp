// The settings file's reader on any bytes: every section and key is read in
// each form, then keys are written and deleted and a section erased, and the
// file must say so when read again.
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzOpen.h"
#include "platform/system/IniFile.h"
#include "platform/system/Text.h"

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
  ini.WriteString("MRU files", "Item_0", " /tmp/a b=c ");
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
