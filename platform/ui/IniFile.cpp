/*
 * Reads and writes an INI-style file by loading all its lines, editing the vector and writing it
 * back whole through TSafeFileWriter. Sections and keys are matched with SameText, and the first
 * match wins. Between BeginUpdate and EndUpdate, Load and Store use an in-memory batch, so many
 * writes cost one read and one write. SettingsFilePath chooses between the given folder and the
 * user's configuration folder.
 */
#include "platform/ui/IniFile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/system/Stream.h"
#include "platform/ui/Text.h"

namespace plat {

namespace {

// The section name of a header line, or nothing.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string t = TrimBlanks(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  size_t close = t.find(']');
  // An unclosed header such as "[Main" still names the section "Main".
  return TrimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a key line (comments and lines without '=' have none).
std::optional<std::string> KeyOf(const std::string& line) {
  std::string t = TrimBlanks(line);
  // The comment test uses the trimmed line, but '=' is found in the raw line, and the key is then
  // trimmed: " a = 1" gives "a".
  if (t.empty() || t[0] == ';') return std::nullopt;
  size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return TrimBlanks(line.substr(0, eq));
}

std::string ValueOf(const std::string& line) {
  // The value starts after the first '=', so "a=b=c" gives "b=c"; a pair of matching quotes is
  // stripped, keeping any blanks inside.
  std::string v = TrimBlanks(line.substr(line.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

struct TRange {
  size_t Header, End;  // header line, first line after the section
};

std::optional<TRange> FindSection(const std::vector<std::string>& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionOf(lines[i]);
    if (!name || !SameText(*name, section)) continue;
    size_t e = i + 1;
    while (e < lines.size() && !SectionOf(lines[e])) ++e;
    return TRange{i, e};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<std::string>& lines, const TRange& r,
                              const std::string& ident) {
  for (size_t i = r.Header + 1; i < r.End; ++i) {
    auto key = KeyOf(lines[i]);
    // Only the first matching key in the section counts.
    if (key && SameText(*key, ident)) return i;
  }
  return std::nullopt;
}

// A line break in a name or value would start a new line of the file.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::vector<std::string> TIniFile::Load() const {
  // During a batch, the in-memory lines stand in for the file, including writes not yet stored.
  if (FUpdating) return FBatch;
  std::vector<std::string> lines;
  std::ifstream in(FFileName, std::ios::binary);
  // A missing or unreadable file reads as no lines, so reads give defaults and a write creates the
  // file.
  if (!in) return lines;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    size_t len = end - pos;
    // A '\r' before the newline is dropped; a last line without a newline is kept, and a final
    // newline adds no empty line.
    if (len > 0 && text[end - 1] == '\r') --len;
    lines.push_back(text.substr(pos, len));
    pos = nl == std::string::npos ? text.size() : nl + 1;
  }
  return lines;
}

void TIniFile::Store(const std::vector<std::string>& lines) {
  // In a batch the lines are only remembered; the outermost EndUpdate writes them.
  if (FUpdating) {
    FBatch = lines;
    FBatchDirty = true;
    return;
  }
  std::string text;
  // Every line, including the last, is written with a bare '\n'.
  for (const auto& l : lines) {
    text += l;
    text += '\n';
  }
  TSafeFileWriter w(FFileName);
  w.Stream().WriteBuffer(text.data(), int64_t(text.size()));
  w.Commit();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  auto lines = Load();
  auto r = FindSection(lines, section);
  if (!r) return def;
  auto k = FindKey(lines, *r, ident);
  return k ? ValueOf(lines[*k]) : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  int v;
  // A missing key reads as an empty string and goes to TryStrToInt; def is returned when that
  // fails.
  return TryStrToInt(ReadString(section, ident, ""), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  // Any nonzero integer is true, and text that is not an integer gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  // Line breaks become blanks, so one call writes exactly one line.
  std::string sec = OneLine(section), key = OneLine(ident);
  std::string line = key + "=" + OneLine(value);
  auto lines = Load();
  auto r = FindSection(lines, sec);
  if (!r) {
    // A new section goes at the end, after a blank line unless the file already ends in one.
    if (!lines.empty() && !TrimBlanks(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + sec + "]");
    lines.push_back(line);
  } else if (auto k = FindKey(lines, *r, key)) {
    lines[*k] = line;
  } else {
    size_t at = r->End;  // after the last non-blank line of the section
    while (at > r->Header + 1 && TrimBlanks(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + long(at), line);
  }
  Store(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  auto lines = Load();
  if (auto r = FindSection(lines, section))
    for (size_t i = r->Header + 1; i < r->End; ++i)
      if (auto k = KeyOf(lines[i])) keys.push_back(*k);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& l : Load())
    if (auto s = SectionOf(l)) names.push_back(*s);
  return names;
}

bool TIniFile::SectionExists(const std::string& section) const {
  auto lines = Load();
  return FindSection(lines, section).has_value();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  auto lines = Load();
  auto r = FindSection(lines, section);
  return r && FindKey(lines, *r, ident);
}

void TIniFile::EraseSection(const std::string& section) {
  auto lines = Load();
  auto r = FindSection(lines, section);
  if (!r) return;
  lines.erase(lines.begin() + long(r->Header), lines.begin() + long(r->End));
  // Drop the blank line that separated it from the section before.
  if (r->Header > 0 && r->Header == lines.size() && TrimBlanks(lines.back()).empty()) lines.pop_back();
  Store(lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  auto lines = Load();
  auto r = FindSection(lines, section);
  if (!r) return;
  auto k = FindKey(lines, *r, ident);
  if (!k) return;
  lines.erase(lines.begin() + long(*k));
  Store(lines);
}

void TIniFile::BeginUpdate() {
  // Only the outermost call loads; nested calls only count.
  if (FUpdating == 0) {
    FBatch = Load();
    FBatchDirty = false;
  }
  ++FUpdating;
}

void TIniFile::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, and inner calls only decrement.
  if (FUpdating == 0 || --FUpdating > 0) return;
  // A batch with no writes does not touch the file.
  if (FBatchDirty) Store(FBatch);
  FBatch.clear();
}

std::string SettingsFilePath(const std::string& folder, const std::string& name) {
  std::string local = folder + name;
  // The file is acceptable when it does not exist yet, or exists and is writable.
  bool fileOk = access(local.c_str(), F_OK) == 0 ? access(local.c_str(), W_OK) == 0 : true;
  // An empty folder is checked as the current directory.
  if (access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 && fileOk) return local;
  std::filesystem::path dir;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) dir = std::filesystem::path(home) / ".config";
  else return local;
  dir /= "Brixel";
  std::error_code ec;
  // A failure to create the folder is ignored, and the path is returned anyway.
  std::filesystem::create_directories(dir, ec);
  return (dir / name).string();
}

}  // namespace plat
