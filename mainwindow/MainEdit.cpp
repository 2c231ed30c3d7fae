// The edit commands: undo and redo, the clipboard, select all and none, fill
// and delete of the selection, rotation, mirroring and the two filters.
#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/OptionsUnit.h"
#include "documents/EditSteps.h"
#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Services.h"

// Several commands share one update handler. Cut, fill and delete use CopyActUpdate, so they are
// enabled only while a selection exists. Every name must exist as a child action, because
// findChild's result is used without a check.
void TMainForm::BindEditCommands() {
  using TExecute = void (TMainForm::*)();
  using TUpdate = void (TMainForm::*)(plat::TAction&);
  struct TBinding {
    const char* Name;
    TExecute Execute;
    TUpdate Update;
  };
  const TBinding commands[] = {
      {"UndoAct", &TMainForm::UndoActExecute, &TMainForm::UndoActUpdate},
      {"RedoAct", &TMainForm::RedoActExecute, &TMainForm::RedoActUpdate},
      {"CutAct", &TMainForm::CutActExecute, &TMainForm::CopyActUpdate},
      {"CopyAct", &TMainForm::CopyActExecute, &TMainForm::CopyActUpdate},
      {"PasteAct", &TMainForm::PasteActExecute, &TMainForm::PasteActUpdate},
      {"SelectAllAct", &TMainForm::SelectAllActExecute, &TMainForm::SelectAllActUpdate},
      {"UnselectAct", &TMainForm::UnselectActExecute, &TMainForm::SelectAllActUpdate},
      {"FillSelectionAct", &TMainForm::FillSelectionActExecute, &TMainForm::CopyActUpdate},
      {"DelSelctionAct", &TMainForm::DelSelctionActExecute, &TMainForm::CopyActUpdate},
      {"Rotate180Act", &TMainForm::Rotate180ActExecute, &TMainForm::ToggleGridActUpdate},
      {"Rotate90Act", &TMainForm::Rotate90ActExecute, &TMainForm::Rotate90ActUpdate},
      {"Rotate90ccwAct", &TMainForm::Rotate90ccwActExecute, &TMainForm::Rotate90ActUpdate},
      {"HMirrorAct", &TMainForm::HMirrorActExecute, &TMainForm::ToggleGridActUpdate},
      {"VMirrorAct", &TMainForm::VMirrorActExecute, &TMainForm::ToggleGridActUpdate},
      {"GrayscaleAct", &TMainForm::GrayscaleActExecute, &TMainForm::GrayscaleActUpdate},
      {"GrayAndBlendAct", &TMainForm::GrayAndBlendActExecute, &TMainForm::GrayscaleActUpdate},
  };
  for (const TBinding& c : commands) {
    auto* a = findChild<plat::TAction*>(c.Name);
    // Each lambda captures its own entry's member pointer by value, so it stays valid after the
    // local table goes out of scope.
    a->OnExecute = [this, f = c.Execute](plat::TAction&) { (this->*f)(); };
    a->OnUpdate = [this, f = c.Update](plat::TAction& sender) { (this->*f)(sender); };
  }
  findChild<plat::TAction*>("FillSelectionAct")->SetHint("Fills selection with left color.");
  findChild<plat::TAction*>("DelSelctionAct")->SetHint("Fill selection with right color\nor delete layer is exists.");
  ZoomPanel->OnClick = [this](plat::TPanel&) { ZoomPanelClick(); };
}

// ---- the shared steps ----

bool TMainForm::EditDocument(const std::function<bool(TWorkImage&)>& act, bool mustUndo) {
  // A snapshot is taken, the action runs, and the result is compared with the snapshot. The
  // function returns true only when the action reports a modification and the state really
  // differs.
  if (!CurrentImage) return false;
  TWorkImage& doc = *CurrentImage;
  std::unique_ptr<TSelectBitmap> before = doc.UndoState();
  // Commands that pass mustUndo refuse to run without a snapshot. The message appears only when
  // warnings are on.
  if (!before && mustUndo) {
    if (WarningsOn()) plat::MessageDlg("Can't create undo! Cancel action.", plat::mkInformation, plat::mbOK);
    return false;
  }
  const bool wasModified = doc.Modified;
  const bool modifies = act(doc);
  // A command that left everything as it was takes no step and marks nothing.
  const bool changed = !before || !doc.SameState(*before);
  // Modified is only ever raised here. An already modified document stays modified even after an
  // edit that changes nothing.
  doc.Modified = wasModified || (modifies && changed);
  // A step is pushed whenever the state changed, even if the action returned false. A pure
  // selection change can therefore be undone without marking the document modified. With no
  // snapshot, changed is always true.
  if (changed) doc.PushUndoState(std::move(before));
  return modifies && changed;
}

void TMainForm::RefillShownProperties() {
  // Cancelling re-reads the property panel from the current document. This happens only while
  // property editing is switched on.
  if (PropEditAct->isChecked()) CancelActExecute();
}

// The edit buffer exists whenever there is a current image, because NavigatorPicTreeChange creates
// it.
void TMainForm::ShowEditedDocument() {
  EditBuffer->Assign(*CurrentImage);
  ApplyZoom();
  ZoomBoxPaint();
  ViewImg->update();
  RefillShownProperties();
}

// Undo or redo can restore another size, so the view is resized. Re-selecting the node also
// rebuilds the palette grid.
void TMainForm::ShowRestoredDocument() {
  EditBuffer->Assign(*CurrentImage);
  ViewImg->resize(EditBuffer->Width, EditBuffer->Height);
  ViewImg->update();
  // Lifted pixels can only be moved or merged with the select tools.
  if (EditBuffer->Floating && !SelectBtn->Down() && !WandBtn->Down()) SelectBtn->SetDown(true);
  RepaintNavigator();
  // Also refills a shown property panel with the restored size and depth.
  NavigatorPicTreeChange(Navigator->Selected());
}

// ---- undo and redo ----

void TMainForm::UndoActExecute() {
  if (!CurrentImage) return;
  CurrentImage->Undo();
  ShowRestoredDocument();
}

void TMainForm::RedoActExecute() {
  if (!CurrentImage) return;
  CurrentImage->Redo();
  ShowRestoredDocument();
}

void TMainForm::UndoActUpdate(plat::TAction& action) { action.setEnabled(CurrentImage && CurrentImage->CanUndo()); }
void TMainForm::RedoActUpdate(plat::TAction& action) { action.setEnabled(CurrentImage && CurrentImage->CanRedo()); }

// ---- the clipboard ----

void TMainForm::CopyActExecute() {
  // Copying leaves the document unchanged, so it needs no undo step.
  if (EditBuffer) EditBuffer->CopySelection(false, plat::clNone);
}

void TMainForm::CutActExecute() {
  if (!EditBuffer) return;
  // The cut is made in the edit buffer and then copied into the document, so EditDocument's
  // comparison sees the change. The view is redrawn whatever the result.
  EditDocument([this](TWorkImage& doc) {
    EditBuffer->CopySelection(true, GetRightColor());
    doc.Assign(*EditBuffer);
    return true;
  });
  RedrawView();
  RepaintNavigator();
}

void TMainForm::PasteActExecute() {
  if (!CurrentImage) return;
  const bool pasted = EditDocument([this](TWorkImage& doc) {
    if (!doc.PasteFromClipboard(PasteDitherMode())) return false;  // the dither at 8 bits or fewer
    // At the top left of the visible part.
    doc.FloatX = HScr->value();
    doc.FloatY = VScr->value();
    return true;
  });
  // A failed paste leaves the buffer and view untouched.
  if (!pasted) return;
  EditBuffer->Assign(*CurrentImage);
  // A paste arrives as floating pixels, so the select tool is switched on unless a select tool is
  // already active.
  if (EditBuffer->Floating && !SelectBtn->Down() && !WandBtn->Down()) SelectBtn->SetDown(true);
  RedrawView();
  RepaintNavigator();
  RefillShownProperties();
}

void TMainForm::CopyActUpdate(plat::TAction& action) { action.setEnabled(SelectionExists()); }
// Only an image takes a paste.
void TMainForm::PasteActUpdate(plat::TAction& action) {
  action.setEnabled(CurrentImage && plat::Services::Clipboard().HasBitmap());
}

// ---- the selection ----

void TMainForm::SelectWholeImage(bool selected) {
  if (!EditBuffer) return;
  EditDocument([this, selected](TWorkImage& doc) {
    // Only a merged layer changes pixels: a pure selection change leaves the
    // document unmodified.
    EditBuffer->Modified = false;
    SelectWhole(*EditBuffer, selected);
    doc.Assign(*EditBuffer);
    return EditBuffer->Modified;
  });
  // The view is redrawn even when nothing changed.
  RenderView(true);
  ZoomBoxPaint();
}

void TMainForm::SelectAllActExecute() { SelectWholeImage(true); }

void TMainForm::UnselectActExecute() {
  SelectWholeImage(false);
  RepaintNavigator();  // a merged layer changes its icon
}

void TMainForm::SelectAllActUpdate(plat::TAction& action) { action.setEnabled(CurrentImage != nullptr); }

void TMainForm::ZoomPanelClick() {
  // Clicking the zoom panel drops the selection, which merges any floating layer.
  if (CurrentImage) UnselectActExecute();
}

void TMainForm::FillSelectionActExecute() {
  if (!EditDocument([](TWorkImage& doc) {
        // The fore colour is the left work colour, as GetLeftColor reads it.
        FillSelection(doc, doc.GetForeColor());
        return true;
      }))
    return;
  ShowEditedDocument();
}

void TMainForm::DelSelctionActExecute() {
  if (!EditDocument([](TWorkImage& doc) {
        // The back colour is the right work colour.
        DeleteSelection(doc, doc.GetBackColor());
        return true;
      }))
    return;
  ShowEditedDocument();
}

// ---- rotation and mirroring ----

void TMainForm::TransformDocument(void (*transform)(TSelectBitmap&), bool quarterTurn) {
  if (!EditDocument([transform](TWorkImage& doc) {
        transform(doc);
        return true;
      }))
    return;
  ShowEditedDocument();
  // Quarter turns swap width and height, so the view is resized after the buffer has been
  // reloaded.
  if (quarterTurn) ViewImg->resize(EditBuffer->Width, EditBuffer->Height);
}

void TMainForm::Rotate180ActExecute() { TransformDocument(RotateImage180, false); }
void TMainForm::HMirrorActExecute() { TransformDocument(MirrorImageH, false); }
void TMainForm::VMirrorActExecute() { TransformDocument(MirrorImageV, false); }

void TMainForm::Rotate90ActExecute() {
  // CanRotate90 is checked again here, since the command can run without its update handler having
  // disabled it.
  if (CurrentImage && CanRotate90(*CurrentImage)) TransformDocument(RotateImage90, true);
}

void TMainForm::Rotate90ccwActExecute() {
  if (CurrentImage && CanRotate90(*CurrentImage)) TransformDocument(RotateImage90ccw, true);
}

void TMainForm::Rotate90ActUpdate(plat::TAction& action) {
  action.setEnabled(CurrentImage && CanRotate90(*CurrentImage));
}

// ---- the filters ----

void TMainForm::GrayscaleActExecute() {
  // Passing true refuses the filter when no undo snapshot can be taken.
  const bool done = EditDocument(
      [](TWorkImage& doc) {
        ApplyPixelFilter(doc, GrayPixel);
        return true;
      },
      true);
  if (done) ShowEditedDocument();
}

void TMainForm::GrayAndBlendActExecute() {
  const bool done = EditDocument(
      [](TWorkImage& doc) {
        const plat::TColor c = ChoosePaletteColor(doc.GetPalette(), plat::clSilver, true);
        // A cancelled choice leaves the image (its snapshot stays on the stack).
        if (c == NoChosenColor) return false;
        // The top byte of the colour is cleared before SwapRedBlue reorders the channels for the
        // filter.
        ApplyGradientFilter(doc, BlendPixel, SwapRedBlue(c & 0xFFFFFF));
        return true;
      },
      true);
  if (done) ShowEditedDocument();
}

void TMainForm::GrayscaleActUpdate(plat::TAction& action) {
  // Both filters are offered only for images deeper than 8 bits per pixel.
  action.setEnabled(CurrentImage && CurrentImage->GetBitsPerPixel() > 8);
}
