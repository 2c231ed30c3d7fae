#pragma once
// Help requests: contents, keyword index and topics of the application's help
// file, and F1 opening the topic of the focused control.
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace plat {

// Help commands, numbered as the help system of the original desktop has them.
constexpr unsigned HELP_CONTEXT = 1, HELP_FINDER = 11, HELP_KEY = 0x101;

// The place a command opens in the help file: "" for the contents, "index"
// (or "index:<keyword>") for the keyword index, "context-<n>" for a topic.
// HELP_KEY's data is a C string or 0. Unknown commands raise plat::Exception.
std::string HelpPlace(unsigned command, uintptr_t data);

// Shows a place of a help file; false when it could not. The default hands
// the file, with the place as its fragment, to the desktop's viewer.
using THelpViewer = std::function<bool(const std::string& file, const std::string& place)>;
void SetHelpViewer(THelpViewer viewer);  // nullptr restores the default

// Runs a command on a help file. A missing file or a refusing viewer shows
// an error box and gives false.
bool ShowHelp(const std::string& helpFile, unsigned command, uintptr_t data);

// The help context of a control: its own, else its nearest parent's; 0 for none.
void SetHelpContext(QWidget* w, int context);
int HelpContextOf(const QWidget* w);

// F1 on a control with a help context opens that topic of the help file the
// given function names (read at each press, so it may change later).
class THelpKeyFilter : public QObject {
public:
  explicit THelpKeyFilter(std::function<std::string()> helpFile, QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<std::string()> FHelpFile;
};

}  // namespace plat
