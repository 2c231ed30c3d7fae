#pragma once
// One application for the whole executable, and a main window on a fresh
// program folder with scripted message boxes and file dialogs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dialogs/OptionsUnit.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/ToolState.h"
#include "mainwindow/MainWidgets.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Pointer.h"
#include "testsupport/ModalWatchdog.h"

inline plat::TApplication& MainTestApp() {
  static int argc = 1;
  static char name[] = "mainwindow_tests";
  static char* argv[] = {name, nullptr};
  static plat::TApplication* app = [] {
    auto* a = new plat::TApplication(argc, argv);
    a->SetTitle("Brixel");
    WatchModalWindows();
    return a;
  }();
  return *app;
}

class MainFixture : public ::testing::Test {
protected:
  void SetUp() override {
    MainTestApp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "brixel-main-XXXXXX").string();
    Dir = mkdtemp(tmpl.data());
    Dir += "/";
    plat::SetProgramFolderForTest(Dir);
    plat::Services::Install(&Messages);
    plat::InstallFileDialogService(&Dialogs);
    // The real pointer would follow whatever the desktop does meanwhile.
    plat::InstallPointer(&Mouse);
    TMainForm::Arguments().clear();
  }
  void TearDown() override {
    if (Form) {
      // Whatever is still open goes without questions.
      for (int i = 0; i < Navigator(*Form)->NodeCount(); ++i)
        if (TWorkImage* im = Navigator(*Form)->Node(i)->Image()) im->Modified = false;
      Form.reset();
    }
    OptionsForm = nullptr;
    Options.reset();
    plat::InstallPointer(nullptr);
    plat::InstallFileDialogService(nullptr);
    plat::Services::Install(static_cast<plat::TMessageService*>(nullptr));
    plat::SetProgramFolderForTest("");
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }

  TMainForm& MakeForm() {
    Form = std::make_unique<TMainForm>();
    return *Form;
  }

  // The options window as the program makes it, after the main window:
  // it reads the settings file the main window names.
  TOptionsForm& MakeOptions() {
    OptionsForm = nullptr;
    Options = std::make_unique<TOptionsForm>();
    OptionsForm = Options.get();
    return *Options;
  }

  // A w x h 24-bit BMP in one colour.
  std::string WriteBmp(const std::string& name, int w = 4, int h = 3, plat::TColor c = 0x0000FF) {
    plat::TBitmap b(w, h, plat::pf24bit);
    plat::FillRect(b, plat::Rect(0, 0, w, h), c);
    const std::string path = Dir + name;
    b.SaveToFile(path);
    return path;
  }

  // A small JPEG file written by the JPEG document itself.
  std::string JpegFile(const std::string& name) {
    TWorkJpeg doc;
    InitImage(doc, 8, 8, nullptr, 24);
    const std::string path = Dir + name;
    doc.SaveToFile(path);
    return path;
  }

  std::string Ini() const {
    std::ifstream in(Dir + "Brixel.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteIni(const std::string& text) const { std::ofstream(Dir + "Brixel.ini") << text; }

  TWorkImage* Doc(int absoluteIndex) const { return Navigator(*Form)->Node(absoluteIndex)->Image(); }
  int Nodes() const { return Navigator(*Form)->NodeCount(); }
  // A command as the user gives it: updated first (as the idle loop does),
  // then run with errors going to the error box.
  static void Trigger(plat::TAction* a) {
    a->Update();
    a->trigger();
  }
  // A shown window of 900 x 700 on the file, at 800 %.
  TMainForm& OpenShown(const std::string& file) {
    TMainForm& f = MakeForm();
    f.resize(900, 700);
    f.show();
    OpenThroughDialog({file});
    ZoomCombo(f)->setCurrentIndex(3);
    f.ApplyZoom();
    return f;
  }
  // Opens files the way the Open command does, through its action.
  void OpenThroughDialog(std::vector<std::string> files) {
    Dialogs.Answers.push_back(std::move(files));
    Trigger(OpenAct(*Form));
  }

  std::string Dir;
  plat::TScriptedMessages Messages;
  plat::TScriptedFileDialogs Dialogs;
  plat::TScriptedPointer Mouse;
  std::unique_ptr<TMainForm> Form;
  std::unique_ptr<TOptionsForm> Options;
};
