// The current document, the edit buffer and the two work areas.
#include "dialogs/ColorChoiceUnit.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"

void TMainForm::BindCurrentDocument() {
  GoParentAct->OnExecute = [this](plat::TAction&) { GoParentActExecute(); };
  GoParentAct->OnUpdate = [this](plat::TAction& a) { GoParentActUpdate(a); };
  Navigator->OnChange = [this](TPicTreeNode* node) { NavigatorPicTreeChange(node); };
}

void TMainForm::SetCurrentImage(TWorkImage* image) {
  if (image == CurrentImage) return;
  CurrentImage = image;
  if (pnlProperties->isVisible()) CancelActExecute();
}

void TMainForm::SetCurrentGroup(TImageGroup* group) {
  if (group == CurrentGroup) return;
  CurrentGroup = group;
  // Through Reset: showing another document is no change to apply.
  if (pnlProperties->isVisible()) CancelActExecute();
}

void TMainForm::SwitchWorkArea(bool groupView, bool imageView) {
  if (groupView && imageView) imageView = false;
  pnlGroup->setVisible(groupView);
  ZoomBox->setVisible(imageView);
  Panel4->setVisible(imageView);
  Splitter3->setVisible(imageView);
  Panel1->setVisible(imageView);
}

void TMainForm::NavigatorPicTreeChange(TPicTreeNode* node) {
  if (!node) return;
  // Leaving the text tool merges its layer into the image that was current.
  const bool wasText = TextBtn->Down();
  if (wasText) SelectBtn->SetDown(true);

  // A refresh of the document already shown: a command changed it.
  const bool refresh = node->Image() ? node->Image() == CurrentImage : node->Group() == CurrentGroup;
  if (TWorkImage* image = node->Image()) {
    SetCurrentImage(image);
    SetCurrentGroup(nullptr);
    SwitchWorkArea(false, true);
    int cols, rows;
    PaletteGridLayout(image->GetPalette()->Count, cols, rows);
    ColorGrid->SetColCount(cols);
    ColorGrid->SetRowCount(rows);
    Panel4Resize();
    // Lifted pixels can only be moved or merged with the select tools.
    if (image->Floating && !SelectBtn->Down() && !WandBtn->Down()) SelectBtn->SetDown(true);
    if (!EditBuffer) EditBuffer = std::make_unique<TSelectBitmap>();
    EditBuffer->Assign(*CurrentImage);
    ViewImg->resize(EditBuffer->Width, EditBuffer->Height);
    ViewImg->update();
    UpdateCaption();
    SetLeftColor(image->GetForeColor());
    SetRightColor(image->GetBackColor());
    UpdateMixColor();
    ApplyZoom();
    ZoomBoxPaint();
    ColorGrid->update();
    if (refresh) RefillShownProperties();
    if (wasText) TextBtn->SetDown(true);
    return;
  }

  // A group: commit what the buffer holds, then drop it.
  if (CurrentImage && EditBuffer && CurrentImage->Modified) {
    CurrentImage->SaveUndo();
    CurrentImage->Assign(*EditBuffer);
  }
  SetCurrentImage(nullptr);
  EditBuffer.reset();
  SetCurrentGroup(node->Group());
  SwitchWorkArea(true, false);
  // The title names the document shown, a group as well as an image.
  UpdateCaption();
  LayoutGroupPreview();
  ZoomBox->resize(0, 0);
  SetLeftColor(plat::clSilver);
  SetRightColor(plat::clSilver);
  UpdateMixColor();
  ApplyZoom();
  ColorGrid->update();
  ViewImg->update();
  if (refresh) RefillShownProperties();
}

void TMainForm::GoParentActExecute() {
  TPicTreeNode* node = Navigator->Selected();
  if (!node || !node->parent()) return;
  const int frame = node->parent()->indexOfChild(node);
  Navigator->Select(static_cast<TPicTreeNode*>(node->parent()));
  if (!pnlGroup->isVisible()) return;
  // The preview marks the frame the user came from.
  FocusPreviewIndex(frame);
  GroupPreview->setFocus();
}

void TMainForm::GoParentActUpdate(plat::TAction& action) {
  TPicTreeNode* node = Navigator->Selected();
  action.setEnabled(node && node->parent());
}
