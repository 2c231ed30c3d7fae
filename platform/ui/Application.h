#pragma once
// The application object: the program's title and help file, the windows that
// live as long as the program (the first one made is the main window), and the
// box that shows any exception no handler caught.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class TApplication : public QApplication {
public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  static TApplication* Instance();  // nullptr before one exists

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& title);
  const std::string& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const std::string& file) { FHelpFile = file; }
  // Help commands on the help file (platform/ui/Help.h); F1 opens the topic
  // of the focused control. False when the help could not be shown.
  bool HelpCommand(unsigned command, uintptr_t data);
  bool HelpContext(int context);

  // Makes a long-lived window, owned by the application until DestroyForms.
  template <class TForm>
  TForm* CreateForm() {
    auto form = std::make_unique<TForm>();
    TForm* result = form.get();
    AddForm(std::move(form));
    return result;
  }
  QWidget* MainForm() const { return FForms.empty() ? nullptr : FForms.front().get(); }
  // Shows the main window and runs the event loop until it has closed.
  int Run();
  // Frees the long-lived windows, the last made first.
  void DestroyForms();

  // The error box: captioned with the title, one OK button; a message that
  // does not end in punctuation gets a full stop.
  void ShowException(const std::exception& e);

  // Exceptions must not unwind through Qt's event delivery.
  bool notify(QObject* receiver, QEvent* event) override;

private:
  void AddForm(std::unique_ptr<QWidget> form);
  std::string FTitle;
  std::string FHelpFile;
  std::vector<std::unique_ptr<QWidget>> FForms;
};

// The text the error box shows for a message.
std::string ExceptionBoxText(const std::string& message);

// The folder of the program file, with its trailing separator. Tests put
// their own folder in its place (an empty name restores the real one).
std::string ProgramFolder();
void SetProgramFolderForTest(const std::string& folder);

}  // namespace plat
