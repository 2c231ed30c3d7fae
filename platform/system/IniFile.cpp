/*
 * Reads and writes an ini file as a list of parsed lines, cached per path in a process-wide map
 * under one mutex. Load stats the file and rereads it only when its device, inode, size or times
 * differ from the cached stamp; readers get a shared const list. Every write goes through Change,
 * which edits a copy and stores it with the safe writer, then caches the written lines with the
 * file's new stamp. Between BeginUpdate and EndUpdate, Change edits one batch copy instead, stored
 * once at the outermost EndUpdate.
 */
#include "platform/system/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/system/Places.h"
#include "platform/system/Stream.h"
#include "platform/system/Text.h"

namespace plat {

namespace {

using TLine = TIniFile::TLine;
using TLines = TIniFile::TLines;

// Only spaces and tabs count; other whitespace stays in names and values.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// What a line of the file is, worked out once when it is read or written.
TLine Parse(std::string text) {
  TLine line;
  std::string_view t = Trimmed(text);
  // A section name runs to the first ']'; with none it is the rest of the line, so "[a" names "a".
  if (!t.empty() && t[0] == '[') {
    size_t close = t.find(']');
    line.Kind = TLine::Section;
    line.Name = Trimmed(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  } else if (!t.empty() && t[0] != ';') {
    size_t eq = text.find('=');
    if (eq != std::string::npos) {
      line.Kind = TLine::Key;
      line.Name = Trimmed(std::string_view(text).substr(0, eq));
    }
  }
  line.Text = std::move(text);
  return line;
}

std::optional<std::string> ValueOf(const TLine& line) {
  // Only called on Key lines, which hold an '='. E.g. `k = "a b" ` gives a b; `"a'` keeps both
  // marks since they differ.
  std::string_view v = Trimmed(std::string_view(line.Text).substr(line.Text.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  // Over-long values read as missing, so callers get their default.
  if (v.size() > TIniFile::MaxValueLength) return std::nullopt;
  return std::string(v);
}

// LF, CR LF and a lone CR each end a line, so no name read keeps a CR that
// a write would have to turn into something else. One pass over the text,
// whatever its line ends.
TLines Split(const std::string& text) {
  TLines lines;
  const std::string_view t(text);
  size_t p = 0;
  while (p < t.size()) {
    // E.g. "a\r\nb\rc\n" gives a, b, c; a final line end adds no empty line, and empty text gives
    // no lines.
    const size_t eol = std::min(t.find_first_of("\r\n", p), t.size());
    lines.push_back(Parse(std::string(t.substr(p, eol - p))));
    if (eol == t.size()) break;
    p = eol + (t.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

struct TRange {
  size_t Header, End;  // header line, first line after the section
};

std::optional<TRange> FindSection(const TLines& lines, const std::string& section) {
  // The first section of that name wins; a later duplicate is never read or written.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].Kind != TLine::Section || !SameText(lines[i].Name, section)) continue;
    size_t e = i + 1;
    while (e < lines.size() && lines[e].Kind != TLine::Section) ++e;
    return TRange{i, e};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const TLines& lines, const TRange& r, const std::string& ident) {
  for (size_t i = r.Header + 1; i < r.End; ++i)
    if (lines[i].Kind == TLine::Key && SameText(lines[i].Name, ident)) return i;
  return std::nullopt;
}

bool Blank(const TLine& line) { return Trimmed(line.Text).empty(); }

// A line break in a name or value would start a new line of the file.
std::string OneLine(std::string s) {
  // Replaced with spaces rather than removed, so the text keeps its length.
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// Which file a path named when it was read: another program's write (or a
// rename over it) changes one of these.
struct TStamp {
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = -1;
  // Includes the change time, so a rewrite that restores size and modified time still differs.
  int64_t MTime = 0, CTime = 0;
  bool operator==(const TStamp&) const = default;
};

std::optional<TStamp> StampOf(const std::string& path) {
  struct stat st;
  // A folder, device or missing file gives no stamp, and Load treats it as absent.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return TStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec,
                st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec};
}

// The files read so far, shared by every object on the same path.
struct TKept {
  TStamp Stamp;
  std::shared_ptr<const TLines> Lines;
};
std::mutex KeptLock;
// Keyed by the path string as given, so two spellings of one file are cached apart.
std::map<std::string, TKept> Kept;

// One shared empty list, returned whenever there is nothing to read.
const std::shared_ptr<const TLines>& NoLines() {
  static const std::shared_ptr<const TLines> none = std::make_shared<const TLines>();
  return none;
}

void Keep(const std::string& path, std::shared_ptr<const TLines> lines) {
  std::lock_guard<std::mutex> lock(KeptLock);
  // Stamps the file as just written; if it cannot be stat'ed the entry is dropped so the next Load
  // rereads.
  if (auto stamp = StampOf(path)) Kept[path] = TKept{*stamp, std::move(lines)};
  else Kept.erase(path);
}

}  // namespace

std::shared_ptr<const TLines> TIniFile::Load() const {
  // During an update reads see the batch copy once made, else the snapshot from BeginUpdate, never
  // the disk.
  if (FUpdating) return FBatch ? FBatch : FBatchRead;
  std::optional<TStamp> stamp = StampOf(FFileName);
  std::lock_guard<std::mutex> lock(KeptLock);
  if (!stamp) {  // a missing (or unreadable kind of) file gives the defaults
    Kept.erase(FFileName);
    return NoLines();
  }
  auto it = Kept.find(FFileName);
  if (it != Kept.end() && it->second.Stamp == *stamp) return it->second.Lines;
  // Every read searches the lines: their number must stay small.
  if (stamp->Size > MaxFileSize) {
    Kept[FFileName] = TKept{*stamp, NoLines()};
    return NoLines();
  }
  std::string text;
  try {
    TFileStream in(FFileName, fmOpenRead);
    text.resize(size_t(in.Size()));
    // A short read trims the text to what arrived.
    text.resize(size_t(in.Read(text.data(), int64_t(text.size()))));
  } catch (const Exception&) {  // a settings file that cannot be read gives the defaults
    // Not cached, so the next read tries the file again.
    return NoLines();
  }
  auto lines = std::make_shared<const TLines>(Split(text));
  Kept[FFileName] = TKept{*stamp, lines};
  return lines;
}

void TIniFile::Store(TLines lines) {
  std::string text;
  for (const auto& l : lines) {
    // Every line, the last included, ends in LF.
    text += l.Text;
    text += '\n';
  }
  // Load would read a larger file as empty: the settings on disk stay as they are.
  if (int64_t(text.size()) > MaxFileSize)
    throw EIniFileException("The settings file \"" + FFileName + "\" would be larger than " +
                            std::to_string(MaxFileSize >> 20) + " MiB: the settings were not saved.");
  TSafeFileWriter w(FFileName);
  // Commit renames or copies into place; if any step throws, Keep is skipped and the cache stays
  // as before.
  w.Stream().WriteBuffer(text.data(), int64_t(text.size()));
  w.Commit();
  Keep(FFileName, std::make_shared<const TLines>(std::move(lines)));
}

void TIniFile::Change(const std::function<bool(TLines&)>& change) {
  if (FUpdating) {
    // The first change of a batch copies the snapshot; later ones edit that copy. Dirty stays set
    // once any change reports true.
    if (!FBatch) FBatch = std::make_shared<TLines>(*FBatchRead);
    FBatchDirty |= change(*FBatch);
    return;
  }
  // The cached list is shared and const, so edits go to a copy.
  TLines lines = *Load();
  if (change(lines)) Store(std::move(lines));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  auto lines = Load();
  auto r = FindSection(*lines, section);
  if (!r) return def;
  auto k = FindKey(*lines, *r, ident);
  if (!k) return def;
  return ValueOf((*lines)[*k]).value_or(def);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  int v;
  // The empty default makes a missing key fail the parse and give def.
  return TryStrToInt(ReadString(section, ident, ""), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  // Any nonzero integer reads as true; a non-numeric value gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  // The line is built and parsed once, before the lambda, and moved into the lines in whichever
  // case applies.
  std::string sec = OneLine(section), key = OneLine(ident);
  TLine line = Parse(key + "=" + OneLine(value));
  Change([&](TLines& lines) {
    auto r = FindSection(lines, sec);
    if (!r) {
      // A blank line separates the new section from the one before, unless the file is empty or
      // already ends in a blank.
      if (!lines.empty() && !Blank(lines.back())) lines.push_back(Parse(""));
      lines.push_back(Parse("[" + sec + "]"));
      lines.push_back(std::move(line));
    } else if (auto k = FindKey(lines, *r, key)) {
      lines[*k] = std::move(line);
    } else {
      size_t at = r->End;  // after the last non-blank line of the section
      while (at > r->Header + 1 && Blank(lines[at - 1])) --at;
      lines.insert(lines.begin() + long(at), std::move(line));
    }
    return true;
  });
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
  if (auto r = FindSection(*lines, section))
    for (size_t i = r->Header + 1; i < r->End; ++i)
      if ((*lines)[i].Kind == TLine::Key) keys.push_back((*lines)[i].Name);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& l : *Load())
    if (l.Kind == TLine::Section) names.push_back(l.Name);
  return names;
}

bool TIniFile::SectionExists(const std::string& section) const {
  return FindSection(*Load(), section).has_value();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  auto lines = Load();
  auto r = FindSection(*lines, section);
  return r && FindKey(*lines, *r, ident);
}

void TIniFile::EraseSection(const std::string& section) {
  Change([&](TLines& lines) {
    auto r = FindSection(lines, section);
    if (!r) return false;
    lines.erase(lines.begin() + long(r->Header), lines.begin() + long(r->End));
    // Drop the blank line that separated it from the section before.
    if (r->Header > 0 && r->Header == lines.size() && Blank(lines.back())) lines.pop_back();
    return true;
  });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Change([&](TLines& lines) {
    auto r = FindSection(lines, section);
    // A missing section or key returns false, and nothing is written.
    auto k = r ? FindKey(lines, *r, ident) : std::nullopt;
    if (!k) return false;
    lines.erase(lines.begin() + long(*k));
    return true;
  });
}

void TIniFile::BeginUpdate() {
  // Only the outermost call snapshots the file; nested ones just count.
  if (FUpdating == 0) {
    FBatchRead = Load();
    FBatch.reset();
    FBatchDirty = false;
  }
  ++FUpdating;
}

void TIniFile::EndUpdate() {
  // An unmatched call is ignored; inner calls only count down.
  if (FUpdating == 0 || --FUpdating > 0) return;
  std::shared_ptr<TLines> batch = std::move(FBatch);
  // FUpdating is already 0, so Store's Keep and later Loads go to the cache and the disk again.
  FBatchRead.reset();
  // FBatchDirty is only set by a change that also created FBatch, so batch is not null here.
  if (FBatchDirty) Store(std::move(*batch));
}

std::string SettingsFilePath(const std::string& folder, const std::string& name) {
  std::string local = folder + name;
  // A file not there yet counts as writable; one that exists must be writable itself.
  bool fileOk = access(local.c_str(), F_OK) == 0 ? access(local.c_str(), W_OK) == 0 : true;
  if (access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 && fileOk) return local;
  const std::filesystem::path dir = UserFolder("XDG_CONFIG_HOME", ".config");
  // Without a per-user folder the local path is used anyway.
  if (dir.empty()) return local;
  std::error_code ec;
  // Errors are ignored; a folder that could not be made shows up when the file is written.
  std::filesystem::create_directories(dir, ec);
  return (dir / name).string();
}

}  // namespace plat
