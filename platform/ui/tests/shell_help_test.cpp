#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <fstream>

#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"
#include "platform/ui/Help.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/ui/tests/ShellTestDir.h"

using namespace plat;

namespace {

struct ShellHelp : ::testing::Test {
  TTestDir Dir;
  std::string File = Dir.Path("BrixelHelp.html");
  std::vector<std::pair<std::string, std::string>> Shown;
  TScriptedMessages Messages;
  TMessageService* Previous = &Services::Messages();

  void SetUp() override {
    TestApp();
    std::ofstream(File) << "<html></html>";
    SetHelpViewer([this](const std::string& f, const std::string& place) {
      Shown.emplace_back(f, place);
      return true;
    });
    Services::Install(&Messages);
  }
  void TearDown() override {
    SetHelpViewer(nullptr);
    Services::Install(Previous);
  }
};

}  // namespace

TEST_F(ShellHelp, CommandsOpenTheirPlaceOfTheFile) {
  const char keyword[] = "Pencil";
  struct {
    unsigned Command;
    uintptr_t Data;
    const char* Place;
  } cases[] = {{HELP_FINDER, 0, ""},
               {HELP_KEY, 0, "index"},
               {HELP_KEY, reinterpret_cast<uintptr_t>(keyword), "index:Pencil"},
               {HELP_CONTEXT, 3, "context-3"}};
  for (const auto& c : cases) {
    Shown.clear();
    EXPECT_TRUE(ShowHelp(File, c.Command, c.Data));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].first, File);
    EXPECT_EQ(Shown[0].second, c.Place);
  }
  EXPECT_TRUE(Messages.Calls.empty());
  EXPECT_THROW(HelpPlace(2, 0), Exception);
}

TEST_F(ShellHelp, AMissingFileOrARefusingViewerIsReported) {
  EXPECT_FALSE(ShowHelp(Dir.Path("none.html"), HELP_FINDER, 0));
  EXPECT_TRUE(Shown.empty());
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Kind, mkError);
  EXPECT_NE(Messages.Calls[0].Text.find("none.html"), std::string::npos);

  SetHelpViewer([](const std::string&, const std::string&) { return false; });
  EXPECT_FALSE(ShowHelp(File, HELP_FINDER, 0));
  EXPECT_EQ(Messages.Calls.size(), 2u);
}

TEST_F(ShellHelp, F1OpensTheTopicOfTheFocusedControlOrItsParent) {
  QWidget form;
  auto* withOwn = new QLineEdit(&form);
  auto* inherits = new QLineEdit(&form);
  SetHelpContext(&form, 60);
  SetHelpContext(withOwn, 7);
  THelpKeyFilter filter([this] { return File; });
  qApp->installEventFilter(&filter);
  form.show();

  withOwn->setFocus();
  QTest::keyClick(withOwn, Qt::Key_F1);
  inherits->setFocus();
  QTest::keyClick(inherits, Qt::Key_F1);
  SetHelpContext(&form, 0);
  QTest::keyClick(inherits, Qt::Key_F1);  // no context: nothing opens
  qApp->removeEventFilter(&filter);

  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0].second, "context-7");
  EXPECT_EQ(Shown[1].second, "context-60");
}
