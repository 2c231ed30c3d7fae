#pragma once
// The settings file: an ini file written through on every call, so several
// objects (and windows) can share one file. The file is read once and kept
// for the whole process; a read checks only that the file on disk is still
// the one kept, and reads it again when somebody else changed it. Sections and keys match
// without regard to case; values are trimmed and lose one pair of enclosing
// quotes on reading. Writing keeps every other line, the order of sections and
// keys, and comments as they were; a new key goes to the end of its section, a
// new section to the end of the file after a blank line. Lines end in LF when
// written; CR LF and a lone CR end a line on reading. A value longer than
// MaxValueLength is damage and reads as missing; so is a whole file larger
// than MaxFileSize (the program's own stays far below it): it reads as empty,
// and the first write replaces it. A write that would make the file larger
// than that raises EIniFileException and leaves the file as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"

namespace plat {

class EIniFileException : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EIniFileException"; }
};

class TIniFile {
public:
  static constexpr size_t MaxValueLength = 32767;
  static constexpr int64_t MaxFileSize = 1 << 20;
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives def.
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);  // "1" / "0"

  std::vector<std::string> ReadSection(const std::string& section) const;  // the keys, in file order
  std::vector<std::string> ReadSections() const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

  // Between these, the calls work on one copy of the file, written once at
  // the end (a save of many keys then costs one write). Calls nest.
  void BeginUpdate();
  void EndUpdate();

  struct TLine {
    enum TKind : uint8_t { Other, Section, Key };
    std::string Text;
    std::string Name;  // of the section or key
    TKind Kind = Other;
  };
  using TLines = std::vector<TLine>;

private:
  std::shared_ptr<const TLines> Load() const;
  void Store(TLines lines);
  // Runs change on the lines (the batch's own while updating) and stores
  // them when it says it changed them.
  void Change(const std::function<bool(TLines&)>& change);
  std::string FFileName;
  int FUpdating = 0;
  std::shared_ptr<const TLines> FBatchRead;  // the file when the update began
  std::shared_ptr<TLines> FBatch;            // its copy, made by the first change
  bool FBatchDirty = false;
};

// Where the settings file lives: folder + name while that folder (or the file
// in it) is writable, else the per-user configuration folder
// ($XDG_CONFIG_HOME/Brixel, by default ~/.config/Brixel), created when needed,
// so settings are never silently lost. folder ends with a separator.
std::string SettingsFilePath(const std::string& folder, const std::string& name);

}  // namespace plat
