// The Help menu, the about box, and the help context of every command, menu
// and region of the main window (the topics of the help pages).
#include <QMenuBar>

#include <utility>

#include "dialogs/AboutUnit.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/ui/Application.h"
#include "platform/ui/Help.h"
#include "platform/ui/SecretPanel.h"

namespace {

// Help context of the welcome topic, opened by the welcome command's handler below; the table
// gives the welcome menu item the same value.
constexpr int WelcomeContext = 3;

// Commands by object name; each number is an anchor of the help pages.
const std::pair<const char*, int> CommandContexts[] = {
    {"NewImageAct", 21},     {"OpenAct", 22},          {"CleanupMRUAct", 23},   {"SaveAct", 24},
    {"SaveAsAct", 25},       {"CloseAct", 26},         {"CloseAllAct", 27},     {"ExitAct", 28},
    {"UndoAct", 31},         {"RedoAct", 32},          {"CutAct", 33},          {"CopyAct", 34},
    {"PasteAct", 35},        {"SelectAllAct", 36},     {"UnselectAct", 37},     {"FillSelectionAct", 38},
    {"DelSelctionAct", 39},  {"ZoomInAct", 41},        {"ZoomOutAct", 42},      {"ToggleGridAct", 43},
    {"ToggleSelectAct", 44}, {"GoParentAct", 45},      {"PropEditAct", 52},     {"Rotate180Act", 53},
    {"Rotate90Act", 54},     {"Rotate90ccwAct", 55},   {"HMirrorAct", 56},      {"VMirrorAct", 57},
    {"GrayscaleAct", 58},    {"GrayAndBlendAct", 59},  {"GetTranspColAct", 71}, {"GetInvColorAct", 72},
    {"SwapColAct", 73},      {"PaletteEditorAct", 74}, {"ToggleSmoothAct", 75}, {"NextColAct", 76},
    {"PrevColAct", 77},      {"Select1", 81},          {"Magicwand1", 82},      {"Pencil1", 83},
    {"Fill1", 84},           {"Line1", 85},            {"Rectangle1", 86},      {"Ellipse1", 87},
    {"CenterRectAct1", 88},  {"Centerellipse1", 89},   {"Text1", 90},           {"Settransparentcolor1", 91},
    {"Options1", 15},        {"Contents1", 100},       {"Index1", 100},         {"WelcometoBrixel1", 3},
    {"About1", 113},         {"AddFrameAct", 161},     {"InsertFrameAct", 162}, {"DelFrameAct", 163},
    {"MovieAct", 164},       {"ApplyAct", 17},         {"CancelAct", 17},       {"ChgTranspAct", 17},
};

// The menus of the menu bar, in their order.
const int MenuContexts[] = {20, 30, 40, 50, 70, 80, 15, 100};

}  // namespace

// Points the four Help commands at their handlers and enables them, since MakeAction leaves every
// command disabled. Then it gives help contexts to commands, menus and window regions. The
// commands must already exist, because bind dereferences what findChild returns. The region fields
// must already be built.
void TMainForm::BindHelp() {
  // Looks the command up by object name and replaces its OnExecute with a wrapper that drops the
  // action argument. It then enables the command.
  auto bind = [this](const char* name, std::function<void()> handler) {
    auto* a = findChild<plat::TAction*>(name);
    a->OnExecute = [handler](plat::TAction&) { handler(); };
    a->setEnabled(true);
  };
  bind("Contents1", [this] { Contents1Click(); });
  bind("Index1", [this] { Index1Click(); });
  bind("WelcometoBrixel1", [this] { WelcometoBrixel1Click(); });
  bind("About1", [this] { About1Click(); });

  // A table entry whose command is not found is skipped, so the table may name commands that were
  // not built.
  for (const auto& [name, context] : CommandContexts)
    if (auto* a = findChild<plat::TAction*>(name)) plat::SetHelpContext(a, context);
  // Menus are matched to MenuContexts by position in the menu bar, in the order BuildMenus adds
  // them. File gets 20, Edit 30, and so on to Configuration at 15 and Help at 100.
  const QList<QAction*> menus = menuBar()->actions();
  // Stops at the shorter of the two lists, so a menu added past the eighth gets no context here.
  for (int i = 0; i < menus.size() && i < int(std::size(MenuContexts)); ++i)
    if (QMenu* m = menus[i]->menu()) {
      plat::SetHelpContext(m, MenuContexts[i]);
      // Submenus such as Filters take their parent menu's context.
      for (QAction* a : m->actions())
        if (a->menu()) plat::SetHelpContext(a->menu(), MenuContexts[i]);  // Filters, Reopen
    }
  // MRUMenu is not in the menu bar, so the loop above never reaches it; it gets the same context
  // as CleanupMRUAct.
  plat::SetHelpContext(MRUMenu, 23);

  const std::pair<QWidget*, int> regions[] = {{this, 10},          {Navigator, 11}, {BackZoomPanel, 12},
                                              {Panel4, 13},        {Panel1, 14},    {pnlGroup, 16},
                                              {pnlProperties, 17}, {ViewBox, 18},   {StatBar, 19}};
  for (const auto& [widget, context] : regions) plat::SetHelpContext(widget, context);
}

// Does nothing when there is no application instance; the same holds for the next two handlers.
void TMainForm::Contents1Click() {
  if (auto* app = plat::TApplication::Instance()) app->HelpCommand(plat::HELP_FINDER, 0);
}

void TMainForm::Index1Click() {
  if (auto* app = plat::TApplication::Instance()) app->HelpCommand(plat::HELP_KEY, 0);
}

void TMainForm::WelcometoBrixel1Click() {
  if (auto* app = plat::TApplication::Instance()) app->HelpContext(WelcomeContext);
}

void TMainForm::About1Click() {
  // The about box is modal: exec returns only when it closes. SecretPanel2 is activated before it
  // is shown.
  TAboutBox box(this);
  box.SecretPanel2->SetActive(true);
  box.exec();
}
