// The file commands: open, recent files, save, save as, close, close all.
#include <algorithm>
#include <cctype>

#include "dialogs/NewImageDialog.h"
#include "documents/WorkBitmaps.h"
// After WorkBitmaps.h, which it builds on.
#include "documents/FrameGroups.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"
#include "platform/ui/Cursors.h"

namespace {

bool ContainsNoname(std::string name) {
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name.find("noname") != std::string::npos;
}

}  // namespace

void TMainForm::BindFileCommands() {
  NewImageAct->OnExecute = [this](plat::TAction&) { NewImageActExecute(); };
  NewImageAct->setEnabled(true);
  OpenAct->OnExecute = [this](plat::TAction&) { PictureOpenGo(); };
  OpenAct->setEnabled(true);
  SaveAct->OnExecute = [this](plat::TAction&) { SaveActExecute(); };
  SaveAct->OnUpdate = [this](plat::TAction& a) { SaveActUpdate(a); };
  SaveAsAct->OnExecute = [this](plat::TAction&) { SaveAsActExecute(); };
  SaveAsAct->OnUpdate = [this](plat::TAction& a) { SaveAsActUpdate(a); };
  CloseAct->OnExecute = [this](plat::TAction&) { CloseActExecute(); };
  CloseAct->OnUpdate = SaveAsAct->OnUpdate;
  CloseAllAct->OnExecute = [this](plat::TAction&) { CloseAllActExecute(); };
  CloseAllAct->OnUpdate = SaveAsAct->OnUpdate;
  ExitAct->OnExecute = [this](plat::TAction&) { ExitActExecute(); };
  ExitAct->setEnabled(true);
  CleanupMRUAct->OnExecute = [this](plat::TAction&) { CleanupMRUActExecute(); };
  CleanupMRUAct->setEnabled(true);
  MRUFiles.OnClick = [this](const std::string& name, const std::string&, int) { MRUFilesClick(name); };
}

std::string TMainForm::CurrentFileName() const {
  if (CurrentImage) return CurrentImage->GetFileName();
  if (CurrentGroup) return CurrentGroup->FileName;
  return {};
}

void TMainForm::UpdateCaption() {
  setWindowTitle(QString::fromStdString("Brixel: " + CurrentFileName()));
}

void TMainForm::PictureOpenGo() {
  if (!OpenDlg.Execute()) return;
  // An error ends the loop: the files before it stay open.
  for (const std::string& file : OpenDlg.Files) {
    Navigator->OpenImage(file);
    MRUFiles.Add(file);
  }
}

void TMainForm::MRUFilesClick(const std::string& recentName) {
  Navigator->OpenImage(recentName);
  MRUFiles.Add(recentName);
  OpenDlg.InitialDir = plat::ExtractFilePath(recentName);
}

void TMainForm::CleanupMRUActExecute() {
  for (int i = MRUFiles.Count() - 1; i >= 0; --i)
    if (!plat::FileExists(MRUFiles.Item(i))) MRUFiles.Remove(i);
  MRUFiles.SaveToIni(*SettingsFile, "MRU files");
}

void TMainForm::SaveCurrentTo(const std::string& file) {
  plat::TBusyCursor busy;
  if (CurrentImage) CurrentImage->SaveToFile(file);
  else if (CurrentGroup) CurrentGroup->SaveToFile(file);
}

void TMainForm::SaveActExecute() {
  const std::string name = CurrentFileName();
  if (ContainsNoname(name)) {
    SaveAsActExecute();
    return;
  }
  SaveCurrentTo(name);
}

void TMainForm::SaveActUpdate(plat::TAction& action) {
  if (auto* frame = dynamic_cast<TWorkFrame*>(CurrentImage))
    action.setEnabled(frame->Group && frame->Group->IsModified());
  else if (CurrentImage)
    action.setEnabled(CurrentImage->Modified);
  else
    action.setEnabled(CurrentGroup && CurrentGroup->IsModified());
}

void TMainForm::SaveAsActUpdate(plat::TAction& action) { action.setEnabled(CurrentImage || CurrentGroup); }

void TMainForm::SaveAsActExecute() {
  SaveDlg.Title = "Save As";
  const std::string path = CurrentFileName();
  SaveDlg.DefaultExt = plat::ExtractFileExt(path);
  SaveDlg.FileName = plat::ExtractFileName(path);
  SaveDlg.InitialDir = plat::ExtractFilePath(path);
  if (SaveDlg.InitialDir.empty()) SaveDlg.InitialDir = OpenDlg.InitialDir;
  // The last pattern that names the extension (case counts) picks the filter.
  const auto pairs = plat::TOpenDialog::FilterPairs(SaveDlg.Filter);
  for (int i = int(pairs.size()) - 1; i >= 0; --i)
    if (pairs[size_t(i)].second.find(SaveDlg.DefaultExt) != std::string::npos) {
      SaveDlg.FilterIndex = i + 1;
      break;
    }
  if (!SaveDlg.Execute()) return;
  // The document keeps its format, whatever extension was typed.
  const std::string file = plat::ChangeFileExt(SaveDlg.FileName, SaveDlg.DefaultExt);
  SaveDlg.FileName = file;
  SaveCurrentTo(file);
  TPicTreeNode* node = Navigator->Selected();
  if (CurrentImage) {
    if (EditBuffer) EditBuffer->Assign(*CurrentImage);
    if (node && node->parent()) node = static_cast<TPicTreeNode*>(node->parent());
  }
  if (node) node->setText(0, QString::fromStdString(plat::ExtractFileName(file)));
  MRUFiles.Add(file);
  UpdateCaption();
}

void TMainForm::CloseActExecute() {
  if (!CurrentImage && !CurrentGroup) return;
  TPicTreeNode* node = Navigator->Selected();
  // Closing a frame closes its whole group.
  if (CurrentImage && node && node->parent()) {
    Navigator->Select(static_cast<TPicTreeNode*>(node->parent()));
    node = Navigator->Selected();
  }
  if (CurrentImage) {
    if (CurrentImage->Modified) {
      const std::string text = "Image \"" + CurrentImage->GetFileName() +
                               "\" is not saved. Do you want to save it before close?";
      switch (plat::MessageDlg(text, plat::mkConfirmation, plat::mbYesNoCancel)) {
        case plat::mrCancel: return;
        case plat::mrYes:
          SaveActExecute();
          if (CurrentImage->Modified) return;
          break;
        default: break;
      }
    }
    delete CurrentImage;
    SetCurrentImage(nullptr);
  } else if (CurrentGroup) {
    if (CurrentGroup->IsModified()) {
      const std::string text = "Multi framed Image \"" + CurrentGroup->FileName +
                               "\" is not saved. Do you want to save it before close?";
      switch (plat::MessageDlg(text, plat::mkConfirmation, plat::mbYesNoCancel)) {
        case plat::mrCancel: return;
        case plat::mrYes:
          SaveActExecute();
          if (CurrentGroup->IsModified()) return;
          break;
        default: break;
      }
    }
    delete CurrentGroup;
    SetCurrentGroup(nullptr);
  }
  if (node) {
    node->Data = nullptr;
    Navigator->DeleteNode(node);
  }
  if (!Navigator->Selected()) {
    EditBuffer.reset();
    CurrentImage = nullptr;
    CurrentGroup = nullptr;
    ZoomBox->resize(0, 0);
    Timer1.SetEnabled(false);
  }
  SwitchWorkArea(CurrentGroup != nullptr, CurrentImage != nullptr);
  UpdateCaption();
  ApplyZoom();
  ZoomBoxPaint();
  ViewImg->update();
  ColorGrid->update();
}

void TMainForm::CloseAllActExecute() {
  int i = 0;
  while (i < Navigator->NodeCount()) {
    Navigator->Select(Navigator->Node(i));
    const int before = Navigator->NodeCount();
    CloseActExecute();
    if (Navigator->NodeCount() == before) {
      // Kept: go on with the next document's root node.
      ++i;
      while (i < Navigator->NodeCount() && Navigator->Node(i)->parent()) ++i;
    }
  }
}

void TMainForm::NewImageActExecute() {
  int bits = -1;
  for (;;) {
    if (NewImageForm->exec() != QDialog::Accepted) return;
    bits = NewImageForm->GetBitsPerPixel();
    if (bits >= 1) break;
    plat::MessageDlg("You must select color mode for image!", plat::mkWarning, plat::mbOK);
  }
  const int kind = NewImageForm->ImageKind;
  const char* ext = kind == 1 ? "jpg" : kind == 2 || kind == 3 ? "gif" : kind == 5 ? "ico" : "bmp";
  const bool isGroup = kind == 3 || kind == 5;
  const std::string name = "Noname" + std::to_string(Navigator->MaxNonameNumber() + 1) + "." + ext;
  // A document that cannot get its memory is freed before it reaches the tree.
  plat::TPersistent* doc = Navigator->NewImage(name, NewImageForm->ImageWidth, NewImageForm->ImageHeight, bits,
                                               isGroup, NewImageForm->ChoiceFrame->Palette.get());
  if (isGroup) {
    SetCurrentGroup(static_cast<TImageGroup*>(doc));
    SetCurrentImage(nullptr);
  } else {
    SetCurrentImage(static_cast<TWorkImage*>(doc));
    SetCurrentGroup(nullptr);
  }
}
