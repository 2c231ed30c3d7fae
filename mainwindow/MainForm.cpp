// Start-up, settings and shutdown of the main window.
#include <QCloseEvent>
#include <QShowEvent>

#include <filesystem>

#include "dialogs/OptionsUnit.h"
#include "dialogs/PaletteChoiceUnit.h"
#include "documents/DocumentFiles.h"
#include "documents/PaletteFolder.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/ToolState.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Files.h"
#include "platform/system/Places.h"
#include "platform/system/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Guarded.h"
#include "platform/system/Text.h"

namespace {
const char* const MainSection = "Main form settings";
const char* const MruSection = "MRU files";
}  // namespace

TMainForm::TMainForm() : MRUFiles(16), fsMain(this) {
  MainForm = this;
  setObjectName("MainForm");
  setWindowTitle("Brixel");
  BuildMenus();
  BuildToolBars();
  BuildWorkArea();
  BuildStorage();
  resize(632, 434);

  OpenDlg.Title = "Open image";
  OpenDlg.Filter =
      "All files (*.*)|*.*|"
      "All graphics files (*.bmp; *.gif; *.jpg; *.jpeg; *.ico)|*.bmp;*.gif;*.jpg;*.jpeg;*.ico|"
      "Bitmaps (*.bmp)|*.bmp|"
      "GIF images (*.gif)|*.gif|"
      "JPEG images (*.jpg, *.jpeg)|*.jpg; *.jpeg|"
      "Icons (*.ico)|*.ico";
  OpenDlg.FilterIndex = 2;
  OpenDlg.HelpContext = 22;  // the topics of Open and Save As
  OpenDlg.Options = plat::ofAllowMultiSelect | plat::ofFileMustExist | plat::ofPathMustExist | plat::ofNoChangeDir;
  SaveDlg.Filter =
      "All graphics files (*.gif;*.jpg;*.jpeg;*.bmp;*.ico)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico|"
      "CompuServe GIF Image (*.gif)|*.gif|"
      "JPEG Image File (*.jpg; *.jpeg)|*.jpg;*.jpeg|"
      "Bitmaps (*.bmp)|*.bmp|"
      "Icons (*.ico)|*.ico";
  // Save As asks before overwriting, about the name it will write (SaveDlgCanClose).
  SaveDlg.HelpContext = 25;
  SaveDlg.Options = plat::ofPathMustExist | plat::ofNoReadOnlyReturn | plat::ofNoChangeDir;
  OpenDlg.OnCanClose = [this](plat::TOpenDialog& d, bool& c) { OpenDlgCanClose(d, c); };
  SaveDlg.OnCanClose = [this](plat::TOpenDialog& d, bool& c) { SaveDlgCanClose(d, c); };

  Timer1.SetEnabled(false);
  Timer1.SetInterval(100);

  // Bind the handlers of the commands built so far.
  BindFileCommands();
  BindCurrentDocument();
  BindColorHandlers();
  BindView();
  BindSelectionTools();
  BindFrames();
  BindProperties();
  BindEditCommands();
  BindHelp();

  FormCreate();
}

TMainForm::~TMainForm() {
  RemoveDialogHost();
  EditBuffer.reset();
  ViewBitmap.reset();
  if (MainForm == this) MainForm = nullptr;
}

std::vector<std::string>& TMainForm::Arguments() {
  static std::vector<std::string> args;
  return args;
}

void TMainForm::BuildStorage() {
  fsMain.IniSection = MainSection;
  fsMain.AddString("OpenDlg", "InitialDir", [this] { return OpenDlg.InitialDir; },
                   [this](const std::string& v) { OpenDlg.InitialDir = v; });
  for (QToolButton* b : {ctFillOnlyBtn, ctOutFillBtn, ctOutlineBtn, PoorSelBtn, AddSelBtn, SubSelBtn, XorSelBtn})
    fsMain.AddBoolean(b->objectName().toStdString(), "Down", [b] { return b->isChecked(); },
                      [b](bool v) { SetGroupedDown(b, v); });
}

bool TMainForm::WarningsOn() const { return ::WarningsOn(); }

void TMainForm::FormCreate() {
  Mutex = std::make_unique<plat::TNamedMutex>("BrixelMutex");
  InstallDialogHost();
  AdvPanel3->setFixedHeight(8);
  ProgramFolder = plat::ProgramFolder();
  const plat::TProgramPlaces places = plat::ProgramPlaces(ProgramFolder);
  if (auto* app = plat::TApplication::Instance()) app->SetHelpFile(places.Shared + "BrixelHelp.html");
  // Before the new-image dialog lists it; an installed program starts from
  // the palettes it ships.
  const std::string palettes = PalettesFolder();
  if (places.Installed) plat::CopyMissingFiles(places.Shared + "Palettes/", palettes);
  SeedPalettesFolder(palettes);

  const std::string ini = plat::SettingsFilePath(places.Settings, "Brixel.ini");
  fsMain.IniFileName = ini;
  fsMain.Restore();
  SettingsFile = std::make_unique<plat::TIniFile>(ini);

  MRUFiles.LoadFromIni(*SettingsFile, MruSection);
  CleanupMRUActExecute();
  MRUMenu->setTitle("&Reopen");
  FileMenu->insertMenu(FileMenu->actions().at(2), MRUMenu);
  MRUFiles.SetRecentMenu(MRUMenu);

  Navigator->cbHints->setChecked(SettingsFile->ReadString("Navigator", "ShowHint", "1") == "1");

  Drag.SavedCursor = 9999;
  SetCurrentImage(nullptr);
  EditBuffer.reset();
  AntsPattern = 0xF0F0F0F0;
  Drag.Drawing = false;
  Drag.MovingLayer = false;

  GroupPreview->SetRowHeight(0, 16);
  GroupPreview->SetColWidth(0, 16);
  ZoomBox->resize(0, 0);
  ViewImg->resize(0, 0);

  const char* cursors[] = {"CR_SELECT", "CR_PEN", "CR_FILL", "CR_PICK", "CR_CROSS", "CR_ZOOM", "CR_PICKTRANSP", "CR_WAND"};
  const int indices[] = {1, 2, 5, 4, 3, 6, 7, 8};
  for (int i = 0; i < 8; ++i) plat::SetScreenCursor(indices[i], plat::LoadCursorResource(cursors[i]));

  ViewBitmap = std::make_unique<plat::TBitmap>(0, 0, plat::pf32bit);
  ViewBitmap->SetHandleType(plat::bmDIB);

  // Only the indices the program writes count; anything else is the default.
  int zoom = 3;
  if (!plat::TryStrToInt(SettingsFile->ReadString("Default zoom", "Index", "3"), zoom) || zoom < 0 || zoom > 4)
    zoom = 3;
  ZoomCombo->setCurrentIndex(zoom);

  ToggleGridAct->setChecked(true);
  ToggleSelectAct->setChecked(true);
  ShowGrid = true;
  ShowSelection = true;
  RepaintOnScroll = true;
  ApplyZoom();

  SelectBtn->SetDown(true);
}

void TMainForm::FormShow() {
  const auto& args = Arguments();
  // A full path, as the open dialog gives it: the title and the recent files
  // show the same name for the same file.
  const std::string file =
      args.empty() ? std::string() : std::filesystem::absolute(args.front()).lexically_normal().string();
  // A recent file that a killed save may have left mixed is told of now, not
  // when it is next opened and perhaps saved over; the file opened now is
  // asked about as it opens.
  for (int i = 0; i < MRUFiles.Count(); ++i)
    if (MRUFiles.Item(i) != file) plat::RunGuarded([&] { RecoverKilledSave(MRUFiles.Item(i)); });
  if (!file.empty() && Navigator->OpenImage(file)) MRUFiles.Add(file);
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (FShown || e->spontaneous()) return;
  FShown = true;
  // Keys work from the start: without a window manager nobody else gives
  // the window the keyboard focus.
  activateWindow();
  plat::RunGuarded([this] { FormShow(); });
}

void TMainForm::FormCloseQuery(bool& canClose) {
  CloseAllActExecute();
  canClose = Navigator->NodeCount() == 0;
  if (!canClose && WarningsOn())
    plat::MessageDlg("Can't close Brixel with open images.", plat::mkInformation, plat::mbOK);
}

void TMainForm::FormClose() {
  MRUFiles.SaveToIni(*SettingsFile, MruSection);
  fsMain.Save();
  SettingsFile->WriteString("Navigator", "ShowHint", Navigator->cbHints->isChecked() ? "1" : "0");
  SettingsFile->WriteString("Default zoom", "Index", std::to_string(ZoomCombo->currentIndex()));
}

void TMainForm::closeEvent(QCloseEvent* e) {
  bool canClose = false;
  plat::RunGuarded([&] {
    bool query = true;
    FormCloseQuery(query);
    canClose = query;
  });
  if (!canClose) {
    e->ignore();
    return;
  }
  plat::RunGuarded([this] { FormClose(); });
  e->accept();
}

void TMainForm::ExitActExecute() { close(); }

void TMainForm::OpenDlgCanClose(plat::TOpenDialog& sender, bool&) {
  OpenDlg.InitialDir = plat::ExtractFilePath(sender.FileName);
}
