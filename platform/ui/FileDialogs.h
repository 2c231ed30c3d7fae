#pragma once
// The open and save dialogs. Filters are "description|patterns|..." pairs
// with patterns joined by ';'; FilterIndex counts from 1. Everything goes
// through an installed service, so tests choose files without a window.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace plat {

enum TOpenOption {
  ofAllowMultiSelect = 1,
  ofFileMustExist = 2,
  ofPathMustExist = 4,
  ofOverwritePrompt = 8,
  ofNoReadOnlyReturn = 16,
  ofNoChangeDir = 32,  // the process's folder is never changed anyway
};

class TOpenDialog {
public:
  explicit TOpenDialog(bool save = false) : FSave(save) {}
  virtual ~TOpenDialog() = default;
  bool IsSaveDialog() const { return FSave; }

  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;  // with or without its dot
  std::string FileName;    // the first chosen file after Execute
  std::vector<std::string> Files;
  int Options = 0;
  int HelpContext = 0;  // the topic F1 opens while the dialog shows
  // Runs when the user confirms; clearing canClose keeps the dialog open.
  std::function<void(TOpenDialog& sender, bool& canClose)> OnCanClose;

  // True when confirmed.
  bool Execute();

  // The description and pattern pairs of Filter.
  static std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter);

private:
  bool FSave;
};

class TSaveDialog : public TOpenDialog {
public:
  TSaveDialog() : TOpenDialog(true) {}
};

class TFileDialogService {
public:
  virtual ~TFileDialogService() = default;
  // Shows the dialog; on confirmation fills FileName and Files and returns true.
  virtual bool Execute(TOpenDialog& dialog) = 0;
};

// nullptr reinstates the Qt dialogs.
void InstallFileDialogService(TFileDialogService* service);

// Tests: answers from a queue (cancel when it is empty) and records what each
// dialog was shown with. A confirmed answer runs OnCanClose like a real one.
class TScriptedFileDialogs : public TFileDialogService {
public:
  struct TShown {
    bool Save;
    std::string Title, InitialDir, FileName, DefaultExt, Filter;
    int FilterIndex;
  };
  bool Execute(TOpenDialog& dialog) override;
  std::deque<std::vector<std::string>> Answers;  // an empty list cancels
  std::vector<TShown> Shown;
};

}  // namespace plat
