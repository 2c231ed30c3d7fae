/*
 * The constructor records itself as the single instance and sends UI exceptions to ShowException.
 * It also installs the F1 help filter and the window icon. Windows made by CreateForm are owned in
 * FForms, and the first one made is the main window. Run shows it and enters the event loop.
 * notify turns any exception thrown during event delivery into the error box. The destructor
 * closes help, frees the windows, removes the handler and clears the instance.
 */
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QIcon>

#include <cctype>
#include <stdexcept>

#include "platform/system/Services.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Help.h"

namespace plat {

namespace {
TApplication* TheApplication = nullptr;
std::string& FolderOverride() {
  static std::string folder;
  return folder;
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Instance returns this object until its destructor resets the pointer.
  TheApplication = this;
  SetUiExceptionHandler([this](const std::exception& e) { ShowException(e); });
  // The filter reads FHelpFile through the lambda on each key press, so a later SetHelpFile takes
  // effect; with this as parent, Qt frees the filter.
  installEventFilter(new THelpKeyFilter([this] { return FHelpFile; }, this));
  // The icon of the installed desktop entry, which the desktop also finds by name.
  QIcon icon;
  // One picture per size, 16 to 256 pixels, all in one icon so Qt can pick the closest size.
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/brixel/icons/brixel-%1.png").arg(size));
  setWindowIcon(icon);
  setDesktopFileName("brixel");
}

TApplication::~TApplication() {
  CloseHelpWindow();
  // The windows are freed while the exception handler is still set and the instance pointer still
  // valid.
  DestroyForms();
  SetUiExceptionHandler(nullptr);
  TheApplication = nullptr;
}

TApplication* TApplication::Instance() { return TheApplication; }

void TApplication::SetTitle(const std::string& title) {
  FTitle = title;
  setApplicationName(QString::fromStdString(title));
}

bool TApplication::HelpCommand(unsigned command, uintptr_t data) { return ShowHelp(FHelpFile, command, data); }

bool TApplication::HelpContext(int context) {
  return HelpCommand(HELP_CONTEXT, static_cast<uintptr_t>(context));
}

void TApplication::AddForm(std::unique_ptr<QWidget> form) { FForms.push_back(std::move(form)); }

int TApplication::Run() {
  QWidget* main = MainForm();
  // With no window made, it returns 0 without running the event loop.
  if (!main) return 0;
  main->show();
  return exec();
}

void TApplication::DestroyForms() {
  while (!FForms.empty()) FForms.pop_back();
}

std::string ExceptionBoxText(const std::string& message) {
  // "Disk full" becomes "Disk full." while "Done!" and the empty string stay as they are; the cast
  // keeps ispunct defined for bytes above 127.
  if (!message.empty() && !std::ispunct(static_cast<unsigned char>(message.back())))
    return message + ".";
  return message;
}

void TApplication::ShowException(const std::exception& e) {
  Services::Messages().Show(mkError, FTitle, ExceptionBoxText(e.what()), mbOK);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    // Exceptions that are not std::exception still get a box, with a fixed message.
    ShowException(std::runtime_error("Unknown error"));
  }
  return false;
}

std::string ProgramFolder() {
  if (!FolderOverride().empty()) return FolderOverride();
  std::string dir = QCoreApplication::applicationDirPath().toStdString();
  // For example "/opt/app" becomes "/opt/app/".
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void SetProgramFolderForTest(const std::string& folder) {
  FolderOverride() = folder;
  // The same normalising as ProgramFolder; an empty name leaves the override empty, so
  // ProgramFolder goes back to the real folder.
  if (!folder.empty() && folder.back() != '/') FolderOverride() += '/';
}

}  // namespace plat
