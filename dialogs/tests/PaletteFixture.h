#pragma once
// A program folder of its own with the seeded palettes folder, scripted
// message boxes and the errors the handlers raise, for the palette windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/PaletteChoiceUnit.h"
#include "documents/PaletteFolder.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/WhenModal.h"

class PaletteFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    Program = std::filesystem::temp_directory_path() / ("brixel-pal-" + std::to_string(::getpid()) + "-" +
                                                        std::to_string(Counter()++));
    std::filesystem::create_directories(Program);
    plat::SetProgramFolderForTest(Program.string());
    Folder = PalettesFolder();
    SeedPalettesFolder(Folder);
    plat::Services::Install(&Messages);
    plat::SetUiExceptionHandler([this](const std::exception& e) { Errors.push_back(e.what()); });
  }
  void TearDown() override {
    plat::SetUiExceptionHandler(nullptr);
    plat::Services::Install(static_cast<plat::TMessageService*>(nullptr));
    plat::SetProgramFolderForTest("");
    std::error_code ec;
    std::filesystem::remove_all(Program, ec);
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((Folder + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<std::string> Listed(const plat::TFileListBox& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Item(i));
    return names;
  }
  // Selects the listed file of that name (runs the list's change handler).
  static void Choose(plat::TFileListBox& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i) == name) return list.SetItemIndex(i);
    ADD_FAILURE() << name << " is not listed";
  }

  std::filesystem::path Program;
  std::string Folder;
  plat::TScriptedMessages Messages;
  std::vector<std::string> Errors;

private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
};

// Presses the left button at from on w, moves to each point (in w's
// coordinates, which may lie outside it) and releases at the last one:
// the way the drag manager sees a real drag.
inline void DragAlong(QWidget* w, QPoint from, const std::vector<QPoint>& path) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (QPoint p : path) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  const QPoint last = path.empty() ? from : path.back();
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(last), QPointF(w->mapToGlobal(last)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}
