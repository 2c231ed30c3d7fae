// The frame preview of a group: thumbnails, adding, inserting and deleting
// frames, opening one, and playing the group.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

#include "dialogs/MoviePlayer.h"
#include "dialogs/NewImageDialog.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/system/Services.h"
#include "platform/ui/Guarded.h"

// Cells are the frame's size, capped at 256 by 192, plus a 16-pixel margin, beside one fixed
// header column and row. Columns are as many as the client width fits, at least 2 and at most
// frames + 1. Rows hold the frames row by row, rounded up, plus the header. Example: a 32 by 32
// frame, 5 frames and width 200 give 48 by 48 cells, (200 - 16) / 48 + 1 = 4 columns, 3 frames per
// row and 1 + 1 + 1 = 3 rows.
TGroupPreviewGeometry GroupPreviewGeometry(int width, int height, int frames, int clientWidth) {
  TGroupPreviewGeometry g;
  g.CellWidth = std::min(width, 256) + 16;
  g.CellHeight = std::min(height, 192) + 16;
  g.Cols = std::max(2, (clientWidth - 16) / g.CellWidth + 1);
  // The lower bound of 2 keeps perRow at least 1, so the division below is defined even for an
  // empty group, which gets 2 columns and only the header row.
  g.Cols = std::max(2, std::min(g.Cols, frames + 1));
  const int perRow = g.Cols - 1;
  g.Rows = frames / perRow + (frames % perRow ? 1 : 0) + 1;
  return g;
}

namespace {

// The size the thumbnails are laid out for: sub-icons have sizes of their own.
void GroupExtent(const TImageGroup& group, int& w, int& h) {
  // A plain group gives its own size. An icon group gives the largest width and the largest height
  // over its frames, which may come from different frames, and 0 by 0 when it has none.
  w = group.Width;
  h = group.Height;
  if (!dynamic_cast<const TIconGroup*>(&group)) return;
  w = h = 0;
  for (int i = 0; i < group.Count(); ++i) {
    w = std::max(w, group.GetFrame(i)->Width);
    h = std::max(h, group.GetFrame(i)->Height);
  }
}

// Every child from `from` on is renamed to the group's frame name plus its position, because an
// insert or delete shifts the index of each later frame; a negative start counts as 0.
void NameFrameNodes(TPicTreeNode* root, const TImageGroup& group, int from) {
  for (int i = std::max(0, from); i < root->childCount(); ++i)
    root->child(i)->setText(0, QString::fromStdString(group.GetFrameName() + std::to_string(i)));
}

}  // namespace

void TMainForm::LayoutGroupPreview() {
  if (!CurrentGroup) return;
  // A new layout of the same group (a resize, a frame added) keeps the frame marked.
  const int keep = CurrentGroup == FPreviewGroup ? std::max(0, PreviewIndex()) : 0;
  // This is recorded only after keep is computed, so the comparison above sees the group of the
  // previous layout.
  FPreviewGroup = CurrentGroup;
  int w, h;
  GroupExtent(*CurrentGroup, w, h);
  const int count = CurrentGroup->Count();
  const TGroupPreviewGeometry g = GroupPreviewGeometry(w, h, count, GroupPreview->viewport()->width());
  // Column 0 and row 0 are 16-pixel headers; frame cells are counted from the first cell after
  // them.
  GroupPreview->SetFixedCols(1);
  GroupPreview->SetFixedRows(1);
  GroupPreview->SetColCount(g.Cols);
  GroupPreview->SetRowCount(g.Rows);
  GroupPreview->SetDefaultColWidth(g.CellWidth);
  GroupPreview->SetDefaultRowHeight(g.CellHeight);
  GroupPreview->SetColWidth(0, 16);
  GroupPreview->SetRowHeight(0, 16);

  std::vector<plat::TGraphic*>& list = GroupPreview->PictureList();
  // The grid's list of raw pointers is emptied before the bitmaps it points at are freed;
  // FPreviewPictures owns each new bitmap and the grid only borrows it.
  list.clear();
  FPreviewPictures.clear();
  FPreviewPictures.reserve(size_t(count));
  // Thumbnails show what would be saved: the floating selection merged.
  TWorkFrame scratch;
  for (int i = 0; i < count; ++i) {
    TWorkFrame* frame = CurrentGroup->GetFrame(i);
    // One scratch frame is reused for every thumbnail: each frame is copied into it, so dropping
    // the selection there leaves the document's frame as it was.
    scratch.Assign(*frame);
    scratch.DropSelection();
    auto picture = std::make_unique<plat::TBitmap>();
    picture->Assign(*scratch.Image);
    picture->SetTransparent(frame->GetTransparent());
    picture->SetTransparentColor(frame->GetTransparentColor());
    list.push_back(picture.get());
    FPreviewPictures.push_back(std::move(picture));
  }
  // After the pictures: only cells with a picture can become current.
  FocusPreviewIndex(std::min(keep, count - 1));
  GroupPreview->viewport()->update();
}

// A frame index maps row by row into the cells after the headers. A negative index, as an empty
// group gives, or a grid without frame columns changes nothing. Example: 3 frames per row and
// index 4 give column 1 + 1 = 2 and row 1 + 1 = 2.
void TMainForm::FocusPreviewIndex(int index) {
  const int perRow = GroupPreview->ColCount() - GroupPreview->FixedCols();
  if (index < 0 || perRow <= 0) return;
  FocusPreviewCell(GroupPreview->FixedCols() + index % perRow, GroupPreview->FixedRows() + index / perRow);
}

// Callers clamp this index or test it for being negative.
int TMainForm::PreviewIndex() const { return GroupPreview->GetCellIndex(GroupPreview->Col(), GroupPreview->Row()); }

// The handler of a tree selection change runs again for the node already selected, after the
// frames under it have changed.
void TMainForm::RefreshSelected() { NavigatorPicTreeChange(Navigator->Selected()); }

namespace {

// The new-image dialog cut down to size and colour mode.
void ShapeAsNewSubIcon(TNewImageForm& d) {
  // The icon kind is picked before its group box is hidden. The colour-mode box then takes that
  // box's place, and it and the size box are both set to a height of 177.
  d.tbIcon->click();
  d.gType->hide();
  d.gColorMode->setGeometry(d.gType->x(), d.gType->y(), d.gType->width(), 177);
  d.gSize->setGeometry(d.gSize->x(), d.gSize->y(), d.gSize->width(), 177);
  d.setWindowTitle("New sub icon");
}

}  // namespace

// Add (Tag nonzero) appends a frame. Insert (Tag 0) puts one at the current cell's index, clamped
// to 0..Count, so the current frame moves one place on. A tree node goes to the same position and
// names are redone from there.
void TMainForm::InsertFrameActExecute(plat::TAction& sender) {
  TImageGroup* group = CurrentGroup;
  TPicTreeNode* root = Navigator->Selected();
  if (!group || !root) return;
  // A sub-icon takes its size, depth and palette from "New sub icon"; a
  // cancelled dialog adds nothing.
  std::unique_ptr<TNewImageForm> subIcon;
  // Only an icon group asks, and it asks before the group changes, so cancelling leaves the group
  // and the tree as they were.
  if (dynamic_cast<TIconGroup*>(group)) {
    subIcon = std::make_unique<TNewImageForm>(this);
    ShapeAsNewSubIcon(*subIcon);
    if (subIcon->exec() != QDialog::Accepted) return;
  }
  const bool add = sender.Tag != 0;
  int index = add ? group->Count() : std::clamp(PreviewIndex(), 0, group->Count());
  TWorkFrame* frame = add ? group->AddFrame() : group->InsertFrame(index);
  // AddFrame appends, so once the frame exists its index is the last one.
  if (add) index = group->Count() - 1;
  if (subIcon)
    InitImage(*frame, subIcon->ImageWidth, subIcon->ImageHeight, subIcon->ChoiceFrame->Palette.get(),
              uint8_t(subIcon->GetBitsPerPixel()));
  // The node holds the frame; min keeps the position valid when the tree has fewer children than
  // the group has frames.
  root->insertChild(std::min(index, root->childCount()), new TPicTreeNode(frame));
  NameFrameNodes(root, *group, index);
  RefreshSelected();
  // The next command (Delete, Insert) acts on the new frame.
  const int perRow = GroupPreview->ColCount() - 1;
  // One fixed column is counted, as FocusPreviewIndex does with FixedCols. Example: 3 frames per
  // row and index 4 give column 2, row 2.
  FocusPreviewCell(index % perRow + 1, index / perRow + 1);
}

void TMainForm::InsertFrameActUpdate(plat::TAction& action) { action.setEnabled(pnlGroup->isVisible() && CurrentGroup); }

void TMainForm::DelFrameActExecute() {
  TImageGroup* group = CurrentGroup;
  TPicTreeNode* root = Navigator->Selected();
  // A menu opened on an empty cell sets FPreviewMenuOnEmpty; Delete then does nothing, because no
  // frame is under the click.
  if (!group || !root || group->Count() == 0 || FPreviewMenuOnEmpty) return;
  if (WarningsOn() && plat::MessageDlg("Do you really want to delete the frame?", plat::mkConfirmation,
                                       plat::mbYesNo) != plat::mrYes)
    return;
  // A negative or too large preview index becomes the first or the last frame.
  const int index = std::clamp(PreviewIndex(), 0, group->Count() - 1);
  // The node that holds the frame goes, and the later nodes are renamed, before the group deletes
  // the frame itself.
  if (index < root->childCount()) delete root->takeChild(index);
  NameFrameNodes(root, *group, index);
  group->DeleteFrame(index);
  RefreshSelected();
}

void TMainForm::DelFrameActUpdate(plat::TAction& action) {
  // More than one thumbnail is needed, so this update keeps Delete disabled for a group's last
  // frame.
  action.setEnabled(pnlGroup->isVisible() && GroupPreview->PictureList().size() > 1 && !FPreviewMenuOnEmpty);
}

void TMainForm::MovieActExecute() {
  if (CurrentGroup) ShowMoviePlayer(*CurrentGroup);
}

void TMainForm::MovieActUpdate(plat::TAction& action) { action.setEnabled(pnlGroup->isVisible()); }

void TMainForm::GroupPreviewSelectCell(int col, int row, bool& canSelect) {
  const int index = GroupPreview->GetCellIndex(col, row);
  // A cell whose index is negative or past the last thumbnail is refused; FocusPreviewCell relies
  // on this.
  canSelect = index >= 0 && index < int(GroupPreview->PictureList().size());
}

void TMainForm::GroupPreviewDblClick() {
  TPicTreeNode* root = Navigator->Selected();
  const int index = PreviewIndex();
  if (root && index >= 0 && index < root->childCount())
    Navigator->Select(static_cast<TPicTreeNode*>(root->child(index)));
}

void TMainForm::GroupPreviewKeyPress(int& key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  // Zero marks the key as used, so eventFilter stops the event. Return or Enter then opens the
  // current frame, as a double click does.
  key = 0;
  GroupPreviewDblClick();
}

void TMainForm::GroupPreviewContextPopup(const QPoint& pos, bool& handled) {
  int col, row;
  // handled stays true, and no menu opens, for a click outside the cells or on a header. It turns
  // false for a frame cell or for an empty cell past the last frame.
  handled = true;
  if (!GroupPreview->MouseToCell(pos.x(), pos.y(), col, row)) return;
  if (col < GroupPreview->FixedCols() || row < GroupPreview->FixedRows()) return;
  // A cell without a frame leaves the current one; the menu opens anyway.
  FocusPreviewCell(col, row);
  handled = false;
}

void TMainForm::FocusPreviewCell(int col, int row) {
  const int index = GroupPreview->GetCellIndex(col, row);
  if (index < 0 || index >= int(GroupPreview->PictureList().size())) return;
  // Through a neighbour that has a picture: rows above the last are full.
  GroupPreview->SetRow(row);
  GroupPreview->SetCol(col);
  if (GroupPreview->Col() == col && GroupPreview->Row() == row) return;
  GroupPreview->SetCol(col);
  GroupPreview->SetRow(row);
}

void TMainForm::PopupPreviewMenu(const QPoint& global, bool onFrame) {
  // The flag stays until the menu is gone, so the actions' updates and Delete see where the menu
  // opened. Each menu action is updated now, so its enabled state follows the flag when the menu
  // shows.
  FPreviewMenuOnEmpty = !onFrame;
  for (QAction* a : pmPreview->actions())
    if (auto* action = dynamic_cast<plat::TAction*>(a)) action->Update();
  pmPreview->popup(global);
}

void TMainForm::BindFrames() {
  AddFrameAct = findChild<plat::TAction*>("AddFrameAct");
  InsertFrameAct = findChild<plat::TAction*>("InsertFrameAct");
  DelFrameAct = findChild<plat::TAction*>("DelFrameAct");
  MovieAct = findChild<plat::TAction*>("MovieAct");
  // The tag tells the shared InsertFrameActExecute which command it serves: 1 appends and 0
  // inserts.
  AddFrameAct->Tag = 1;
  InsertFrameAct->Tag = 0;
  for (plat::TAction* a : {AddFrameAct, InsertFrameAct}) {
    a->OnExecute = [this](plat::TAction& sender) { InsertFrameActExecute(sender); };
    a->OnUpdate = [this](plat::TAction& action) { InsertFrameActUpdate(action); };
  }
  DelFrameAct->OnExecute = [this](plat::TAction&) { DelFrameActExecute(); };
  DelFrameAct->OnUpdate = [this](plat::TAction& action) { DelFrameActUpdate(action); };
  MovieAct->OnExecute = [this](plat::TAction&) { MovieActExecute(); };
  MovieAct->OnUpdate = [this](plat::TAction& action) { MovieActUpdate(action); };

  GroupPreview->SetMarkColor(plat::clRed);
  // The canvas's grey, so a white frame stands out from an empty cell.
  GroupPreview->SetColor(plat::clGray);
  GroupPreview->OnSelectCell = [this](plat::TDrawGrid&, int col, int row, bool& can) {
    GroupPreviewSelectCell(col, row, can);
  };
  GroupPreview->OnDblClick = [this](plat::TDrawGrid&) { GroupPreviewDblClick(); };
  GroupPreview->installEventFilter(this);

  pmPreview = new QMenu(GroupPreview);
  pmPreview->setObjectName("pmPreview");
  for (const char* name : {"CutAct", "CopyAct", "PasteAct"}) pmPreview->addAction(findChild<plat::TAction*>(name));
  pmPreview->addSeparator();
  pmPreview->addActions({AddFrameAct, InsertFrameAct, DelFrameAct});
  // A command chosen from the menu runs before the menu's hiding is over.
  connect(pmPreview, &QMenu::aboutToHide, this, [this] {
    // This is deferred to a later pass of the event loop, so the command picked from the menu
    // still sees the flag. If the menu is showing again by then, the flag is left for it.
    QTimer::singleShot(0, this, [this] {
      if (!pmPreview->isVisible()) FPreviewMenuOnEmpty = false;
    });
  });
  // The scroll area hands the viewport's mouse context-menu events to itself
  // and drops them; this filter sees them first.
  GroupPreview->viewport()->installEventFilter(this);
}

bool TMainForm::PreviewContextMenu(QObject* watched, QEvent* e) {
  // Every context-menu event on the viewport is eaten here, including one that opens no menu.
  if (watched == GroupPreview->viewport() && e->type() == QEvent::ContextMenu) {
    auto* menu = static_cast<QContextMenuEvent*>(e);
    bool handled = false;
    GroupPreviewContextPopup(menu->pos(), handled);
    if (!handled) {
      int col, row;
      GroupPreview->MouseToCell(menu->pos().x(), menu->pos().y(), col, row);
      const int index = GroupPreview->GetCellIndex(col, row);
      // onFrame is true only when the clicked cell has a thumbnail. An empty cell still gets the
      // menu, and the flag holds Delete off.
      PopupPreviewMenu(menu->globalPos(), index >= 0 && index < int(GroupPreview->PictureList().size()));
    }
    return true;
  }
  // On the grid itself, only Shift+F10 or a keyboard context-menu event opens the menu; every
  // other event goes on.
  if (watched != GroupPreview) return false;
  const bool key = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F10 &&
                   static_cast<QKeyEvent*>(e)->modifiers() == Qt::ShiftModifier;
  const bool menuKey = e->type() == QEvent::ContextMenu &&
                       static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
  if (!key && !menuKey) return false;
  // From the keyboard: below the current cell, for its frame.
  const QRect cell = GroupPreview->CellRect(GroupPreview->Col(), GroupPreview->Row());
  // The menu opens at the current cell's bottom-left corner, or at the viewport's origin when that
  // cell's rectangle is empty.
  const QPoint at = cell.isEmpty() ? QPoint(0, 0) : QPoint(cell.left(), cell.bottom());
  PopupPreviewMenu(GroupPreview->viewport()->mapToGlobal(at), PreviewIndex() >= 0);
  return true;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  // The preview's menu keys are checked first, so Shift+F10 on the grid never reaches the
  // key-press handling below.
  if (PreviewContextMenu(watched, e)) return true;
  if (e->type() == QEvent::MouseButtonRelease)
    for (QPlainTextEdit* memo : {GifComment, GifFrameComment})
      if (watched == memo->viewport()) {
        // A mouse release in the viewport of either GIF comment box goes to GifFrameCommentClick
        // with that box and stops there.
        GifFrameCommentClick(*memo);
        return true;
      }
  if (watched == GroupPreview && e->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(e)->key();
    GroupPreviewKeyPress(key);
    if (key == 0) return true;  // consumed
  }
  return QMainWindow::eventFilter(watched, e);
}
