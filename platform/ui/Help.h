#pragma once
// Help requests: contents, keyword index and topics of the program's help,
// shown in the program's own help window; F1 opens the topic of the focused
// control, or of the highlighted menu command.
//
// The help is HTML: the contents page (the help file, e.g. "BrixelHelp.html")
// and a folder of pages beside it named after it ("BrixelHelp/"), holding
// the keyword index "keywords.html". A topic with help context n carries the
// anchor <a name="context-n">; an index entry the anchor "kw-<keyword>".
#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace plat {

class THelpWindow;

// Help commands, numbered as the help system of the original desktop has them.
constexpr unsigned HELP_CONTEXT = 1, HELP_FINDER = 11, HELP_KEY = 0x101;

// The place a command opens in the help: "" for the contents, "index"
// (or "index:<keyword>") for the keyword index, "context-<n>" for a topic.
// HELP_KEY's data is a C string or 0. Unknown commands raise plat::Exception.
std::string HelpPlace(unsigned command, uintptr_t data);

// The index anchor of a keyword: "kw-" and the keyword in lower case with
// every run of other characters than letters and digits made one '-'.
std::string KeywordAnchor(const std::string& keyword);

// The page and anchor a place of the help opens. A keyword with no entry of
// its own opens the first entry it begins, else the top of the index. Empty
// when the pages are missing or no page holds the context's anchor.
QUrl HelpTarget(const std::string& helpFile, const std::string& place);

// Runs a command on the help and shows the help window there; a missing
// help file or topic shows an error box and gives false. While a modal window
// is up the help window opens above it and stays usable.
bool ShowHelp(const std::string& helpFile, unsigned command, uintptr_t data);

// The help window once made (null before, and after CloseHelpWindow).
THelpWindow* HelpWindow();
void CloseHelpWindow();

// The help context of a control: its own, else its nearest parent's, past
// its window to the window's owner; 0 for none. Commands (actions) carry one of their own, or none.
void SetHelpContext(QObject* o, int context);
int HelpContextOf(const QObject* o);

// F1 on a control with a help context opens that topic of the help file the
// given function names (read at each press, so it may change later); in an
// open menu, the topic of the highlighted command, else of the menu.
class THelpKeyFilter : public QObject {
public:
  explicit THelpKeyFilter(std::function<std::string()> helpFile, QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<std::string()> FHelpFile;
};

}  // namespace plat
