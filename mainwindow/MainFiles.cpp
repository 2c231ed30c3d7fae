// The file commands: open, recent files, save, save as, close, close all;
// the Options command.
#include <algorithm>

#include "dialogs/NewImageDialog.h"
#include "dialogs/OptionsUnit.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"
#include "platform/system/Text.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/ModalWork.h"

using plat::LowerCase;

namespace {

bool ContainsNoname(const std::string& name) { return LowerCase(name).find("noname") != std::string::npos; }

// The pair whose pattern names the extension: the last such, case counting,
// else the last without regard to case; -1 when none does.
int OwnKind(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& ext) {
  if (ext.empty()) return -1;
  for (bool exact : {true, false})
    for (int i = int(pairs.size()) - 1; i >= 0; --i) {
      const std::string& pattern = pairs[size_t(i)].second;
      if (exact ? pattern.find(ext) != std::string::npos : LowerCase(pattern).find(LowerCase(ext)) != std::string::npos)
        return i;
    }
  return -1;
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
  Options1->OnExecute = [this](plat::TAction&) { Options1Click(); };
  Options1->OnUpdate = [](plat::TAction& a) { a.setEnabled(OptionsForm != nullptr); };
}

void TMainForm::Options1Click() {
  if (!OptionsForm) return;
  OptionsForm->exec();
  // The background and grid colours may have changed.
  if (ZoomBox->isVisible()) {
    ApplyZoom();
    ZoomBox->repaint();
  }
  ViewImg->update();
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
  // Start where the current document lives; a new one has no folder yet.
  const std::string folder = plat::ExtractFilePath(CurrentFileName());
  if (!folder.empty()) OpenDlg.InitialDir = folder;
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
  plat::NamingFile(file, "Cannot save \"" + file + "\".", [&] {
    // Beside the window, which repaints; a long save shows a modal progress
    // window, so no edit or close starts before it ends.
    plat::RunModalWork(this, "Saving...", [&] {
      if (CurrentImage) CurrentImage->SaveToFile(file);
      else if (CurrentGroup) CurrentGroup->SaveToFile(file);
    });
  });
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
  // The document's own kind is chosen; the typed extension still gives way
  // to the document's below, whichever filter the user picks.
  const int own = OwnKind(plat::TOpenDialog::FilterPairs(SaveDlg.Filter), SaveDlg.DefaultExt);
  if (own >= 0) SaveDlg.FilterIndex = own + 1;
  const bool chosen = SaveDlg.Execute();
  if (!chosen) return;
  // A name typed with another extension gets the document's.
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

// The question is about the name Save As will write, which the dialog itself
// does not know: it would ask about the typed one.
void TMainForm::SaveDlgCanClose(plat::TOpenDialog& sender, bool& canClose) {
  const std::string file = plat::ChangeFileExt(sender.FileName, sender.DefaultExt);
  if (plat::FileExists(file)) {
    if (plat::FileIsReadOnly(file)) {
      plat::MessageDlg(file + " is write-protected.", plat::mkWarning, plat::mbOK);
      canClose = false;
      return;
    }
    const std::string question = file + " already exists.\nDo you want to replace it?";
    if (plat::MessageDlg(question, plat::mkWarning, plat::mbYesNo) != plat::mrYes) {
      canClose = false;
      return;
    }
  }
  OpenDlgCanClose(sender, canClose);
}

void TMainForm::CloseActExecute() {
  if (!CurrentImage && !CurrentGroup) return;
  TPicTreeNode* node = Navigator->Selected();
  // Closing a frame closes its whole group.
  if (CurrentImage && node && node->parent()) {
    Navigator->Select(static_cast<TPicTreeNode*>(node->parent()));
    node = Navigator->Selected();
  }
  plat::TPersistent* const doc = CurrentImage ? static_cast<plat::TPersistent*>(CurrentImage) : CurrentGroup;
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
    SetCurrentGroup(nullptr);
  }
  // Its nodes go before the document they point into.
  if (node && node->Data == doc) Navigator->CloseDocument(node);
  else delete doc;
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
