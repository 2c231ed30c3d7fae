// The one entry point of the undoable edit commands.
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"

bool TMainForm::RunUndoable(const std::function<void(TWorkImage& doc)>& act) {
  if (!CurrentImage || !EditBuffer) return false;
  // Without its step back the command does not run.
  if (!CurrentImage->SaveUndo()) return false;
  act(*CurrentImage);
  CurrentImage->Modified = true;
  ShowCurrentImage();
  return true;
}

void TMainForm::ShowCurrentImage() {
  if (!CurrentImage || !EditBuffer) return;
  const bool resized = EditBuffer->Width != CurrentImage->Width || EditBuffer->Height != CurrentImage->Height;
  EditBuffer->Assign(*CurrentImage);
  if (resized) {
    ViewImg->resize(EditBuffer->Width, EditBuffer->Height);
    ApplyZoom();
  }
  RedrawView();
  RepaintNavigator();
}
