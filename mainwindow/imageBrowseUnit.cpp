/*
 * Implements the navigator, a tree of open documents, together with the thumbnail hints shown when
 * the pointer rests on a node. Each root owns one document: a single image or a group. A group's
 * root gets one child per frame, and these children point into the group's frames. Opening runs
 * OpenImage, then LoadDocument, with CreateImageForFile choosing the class by extension, and
 * finally AddRoot and AddFrameNodes. For hover, the delegate's paint reports whether an item is
 * hot, PicTreeAdvancedCustomDrawItem queues a 750 ms timer event tagged with the node,
 * HintTimeEventTimer builds the hint, and HintWatch releases it once the pointer leaves. Every
 * hint sits in one static list, so ReleaseAll can delete them all from anywhere.
 */
#include "mainwindow/imageBrowseUnit.h"

#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "documents/DocumentFiles.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/GifParts.h"
#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFImage.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Text.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Placement.h"

// dynamic_cast yields null when Data is of the other kind or is null, so at most one of Image and
// Group is non-null for a node.
TWorkImage* TPicTreeNode::Image() const { return dynamic_cast<TWorkImage*>(Data); }
TImageGroup* TPicTreeNode::Group() const { return dynamic_cast<TImageGroup*>(Data); }

using plat::LowerCase;
using plat::UpperCase;

namespace {

// The item's post-paint tells the navigator whether the item is hot.
class TPicTreeDelegate : public QStyledItemDelegate {
public:
  TPicTreeDelegate(TImageBrowseFrm& frame, QTreeWidget* tree)
      : QStyledItemDelegate(tree), FFrame(frame), FTree(tree) {}

  // Swaps in the icon chosen by PicTreeGetImageIndex; an index outside PicIcons leaves the style's
  // default decoration.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    auto* node = static_cast<TPicTreeNode*>(FTree->itemFromIndex(index));
    if (!node) return;
    int i = FFrame.PicTreeGetImageIndex(node);
    if (i >= 0 && i < int(FFrame.PicIcons.size())) {
      option->icon = FFrame.PicIcons[size_t(i)];
      option->features |= QStyleOptionViewItem::HasDecoration;
    }
  }

  // Runs after every normal paint of an item, so a paint that is not hot cancels that item's
  // pending hint and releases all hints.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    QTreeWidgetItem* node = FTree->itemFromIndex(index);
    bool hot = option.state & QStyle::State_MouseOver;
    plat::RunGuarded([&] { FFrame.PicTreeAdvancedCustomDrawItem(node, hot); });
  }

private:
  TImageBrowseFrm& FFrame;
  QTreeWidget* FTree;
};

// A small document glyph in the kind's colour; a floating selection adds a
// dashed frame.
QIcon NodeIcon(QColor color, QChar letter, bool floating) {
  // The body is drawn at 1..14 so that the floating frame at 0..15 has its own ring of pixels.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setBrush(color);
  p.drawRect(1, 1, 13, 13);
  QFont f = p.font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QString(letter));
  if (floating) {
    QPen pen(Qt::yellow);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 15, 15);
  }
  return QIcon(pm);
}

// Builds 14 icons: indices 0 to 6 are plain and 7 to 13 are the same kinds with the floating
// frame, which matches the +7 in PicTreeGetImageIndex.
std::vector<QIcon> MakePicIcons() {
  struct TKind {
    QColor Color;
    char Letter;
  };
  // Other image or frame, GIF group, JPEG, image list, bitmap, GIF, icon.
  const TKind kinds[7] = {{Qt::gray, '?'},        {QColor(0, 128, 0), 'A'}, {QColor(192, 96, 0), 'J'},
                          {Qt::darkCyan, 'L'},     {QColor(0, 0, 160), 'B'}, {QColor(0, 160, 64), 'G'},
                          {QColor(128, 0, 128), 'I'}};
  std::vector<QIcon> icons;
  for (int floating = 0; floating < 2; ++floating)
    for (const TKind& k : kinds) icons.push_back(NodeIcon(k.Color, QChar(k.Letter), floating != 0));
  return icons;
}

// A function-local static built on first use; the TImageHint constructor adds to it and the
// destructor removes from it.
std::vector<TImageHint*>& Hints() {
  static std::vector<TImageHint*> hints;
  return hints;
}

}  // namespace

// Only creates the object and sets its file name; nothing is read. The extension is compared in
// upper case, so "a.jpeg" and "A.JPEG" both give TWorkJpeg. An .ico file always becomes a group, a
// .gif becomes a group only when isGroup is set, and isGroup is ignored for .bmp and .jpg.
std::unique_ptr<plat::TPersistent> CreateImageForFile(const std::string& fileName, bool isGroup) {
  const std::string ext = UpperCase(plat::ExtractFileExt(fileName));
  std::unique_ptr<TWorkImage> image;
  if (ext == ".BMP") {
    image = std::make_unique<TWorkBitmap>();
  } else if (ext == ".JPG" || ext == ".JPEG") {
    image = std::make_unique<TWorkJpeg>();
  } else if (ext == ".ICO") {
    auto group = std::make_unique<TIconGroup>();
    group->FileName = fileName;
    return group;
  } else if (ext == ".GIF") {
    if (isGroup) {
      auto group = std::make_unique<TGifImageGroup>();
      group->FileName = fileName;
      return group;
    }
    image = std::make_unique<TWorkGifImage>();
  } else {
    throw plat::EInvalidGraphic("Unknown extension type");
  }
  image->SetFileName(fileName);
  return image;
}

// Fits a w by h picture into a cw by ch area without changing its aspect. A picture that already
// fits is centred at its own size. Otherwise the axis that overflows more is scaled to fill the
// area. For example, 200 by 100 in 100 by 100 gives 1.0 < 2.0, so height = MulDiv(100, 100, 200) =
// 50 and top = 25, giving Rect(0, 25, 100, 75).
plat::TRect ThumbnailPlacement(int w, int h, int cw, int ch) {
  if (w <= cw && h <= ch) return plat::Rect((cw - w) / 2, (ch - h) / 2, (cw - w) / 2 + w, (ch - h) / 2 + h);
  if (double(h) / ch >= double(w) / cw) {
    int width = plat::MulDiv(w, ch, h);
    int left = (cw - width) / 2;
    return plat::Rect(left, 0, left + width, ch);
  }
  int height = plat::MulDiv(h, cw, w);
  int top = (ch - height) / 2;
  return plat::Rect(0, top, cw, top + height);
}

// ---- the hint window ----

TImageHint::TImageHint(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), Image(new TImageControl(this)) {
  // Showing the hint does not take the focus away from the tree.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setContentsMargins(1, 1, 1, 1);
  // The window is the client area plus a one-pixel border on each side, which is why the image
  // control starts at (1, 1).
  resize(ClientWidth + 2, ClientHeight + 2);
  Image->move(1, 1);
  Hints().push_back(this);
}

TImageHint::~TImageHint() {
  auto& hints = Hints();
  hints.erase(std::remove(hints.begin(), hints.end(), this), hints.end());
}

TImageHint::TImageControl::~TImageControl() {
  // Stops the painter before the view it draws into goes.
  if (Gif) Gif->OnChange = nullptr;
  Gif.reset();
}

// Takes ownership of a non-null picture. GifView is a 24-bit bitmap of the picture's size with a
// white background, into which each frame is drawn.
void TImageHint::TImageControl::SetGif(std::unique_ptr<TGIFImage> gif) {
  Gif = std::move(gif);
  const int w = Gif->Width(), h = Gif->Height();
  GifView = std::make_unique<plat::TBitmap>(w, h, plat::pf24bit);
  plat::FillRect(*GifView, plat::Rect(0, 0, w, h), plat::clWhite);
  // Each paint step of the painter changes the picture's bitmap.
  Gif->OnChange = [this](plat::TGraphic&) { update(); };
  ShowGifFrame();
}

// Draws the picture's current state and converts it to a QImage; paintEvent calls this on every
// repaint, so each update shows the latest animation step.
void TImageHint::TImageControl::ShowGifFrame() {
  Gif->Draw(GifView->Canvas(), plat::Rect(0, 0, GifView->Width(), GifView->Height()));
  Picture = plat::ToQImage(*GifView);
}

void TImageHint::TImageControl::paintEvent(QPaintEvent*) {
  if (Gif) ShowGifFrame();
  if (Picture.isNull()) return;
  QPainter p(this);
  // The picture is stretched to the control's rectangle, and ShowThumbnail sizes that rectangle by
  // ThumbnailPlacement, so the stretch is the thumbnail's scaling.
  p.drawImage(rect(), Picture);
}

void TImageHint::ActivateHint(const QRect& rect) {
  // The rectangle is the client area; the one-pixel border goes around it.
  setGeometry(rect.adjusted(-1, -1, 1, 1));
  show();
}

const std::vector<TImageHint*>& TImageHint::AllHints() { return Hints(); }

void TImageHint::ReleaseAll() {
  // The list is copied first because each delete runs the destructor, which erases that hint from
  // Hints() and would break a loop over the original list.
  std::vector<TImageHint*> hints = Hints();
  for (TImageHint* h : hints) delete h;
}

// ---- the navigator ----

TImageBrowseFrm::TImageBrowseFrm(QWidget* owner) : QFrame(owner) {
  setObjectName("Navigator");
  // The icons are built once per navigator and indexed by PicTreeGetImageIndex.
  PicIcons = MakePicIcons();
  PicTree = new QTreeWidget(this);
  PicTree->setObjectName("PicTree");
  PicTree->setHeaderHidden(true);
  PicTree->setColumnCount(1);
  PicTree->setIndentation(19);
  PicTree->setRootIsDecorated(false);
  PicTree->setItemsExpandable(true);
  PicTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PicTree->setSelectionMode(QAbstractItemView::SingleSelection);
  PicTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Mouse tracking and WA_Hover make Qt set State_MouseOver in the delegate's paint, and that flag
  // drives the hints.
  PicTree->setMouseTracking(true);
  PicTree->viewport()->setAttribute(Qt::WA_Hover);
  PicTree->setItemDelegate(new TPicTreeDelegate(*this, PicTree));
  // The selection stays visible when the tree loses the focus.
  QPalette pal = PicTree->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  PicTree->setPalette(pal);
  // current may be null when the tree clears its current item; DeleteNode blocks signals for that
  // step.
  connect(PicTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (OnChange) plat::RunGuarded([&] { OnChange(static_cast<TPicTreeNode*>(current)); });
  });

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  cbHints = new QCheckBox("Thumbnail hint", Panel1);
  cbHints->setObjectName("cbHints");
  // Hints start enabled; PicTreeAdvancedCustomDrawItem checks this box before scheduling any hint.
  cbHints->setChecked(true);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(4, 2, 4, 2);
  panelLayout->addWidget(cbHints);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PicTree, 1);
  layout->addWidget(Panel1);

  // The pointer position is read through this member, so code that owns the navigator can supply
  // it from somewhere other than QCursor.
  PointerPos = [] { return QCursor::pos(); };
  HintWatch = new QTimer(this);
  HintWatch->setInterval(100);
  // Every 100 ms, hints stay while each one's node is still under the pointer. all_of is true for
  // an empty list, and that case stops the watch; otherwise every hint goes at once.
  connect(HintWatch, &QTimer::timeout, this, [this] {
    const auto& hints = TImageHint::AllHints();
    if (std::all_of(hints.begin(), hints.end(), [this](const TImageHint* h) { return PointerOver(h->Node); })) {
      if (hints.empty()) HintWatch->stop();
      return;
    }
    TImageHint::ReleaseAll();
    HintWatch->stop();
  });
}

// False for a null node or a hidden viewport; otherwise the global pointer is mapped into viewport
// coordinates and the item found there must be this node.
bool TImageBrowseFrm::PointerOver(const QTreeWidgetItem* node) const {
  QWidget* names = PicTree->viewport();
  if (!node || !names->isVisible()) return false;
  const QPoint at = names->mapFromGlobal(PointerPos());
  return names->rect().contains(at) && PicTree->itemAt(at) == node;
}

TImageBrowseFrm::~TImageBrowseFrm() {
  // Timers stop first so that no hint event fires into a frame that is being destroyed.
  RxTimer.SetActive(false);
  TImageHint::ReleaseAll();
  // Documents still open when the window goes are freed with it.
  QSignalBlocker block(PicTree);
  while (PicTree->topLevelItemCount() > 0) {
    // Signals are blocked, so OnChange is not told about each removal. doc is destroyed at the end
    // of the loop body, after the node and its frame children have been deleted.
    auto* node = static_cast<TPicTreeNode*>(PicTree->takeTopLevelItem(0));
    std::unique_ptr<plat::TPersistent> doc(node->Data);
    delete node;
  }
}

// The node takes the data pointer; the new root is added at the end and is not selected.
TPicTreeNode* TImageBrowseFrm::AddRoot(const std::string& text, plat::TPersistent* data) {
  auto* node = new TPicTreeNode(data);
  node->setText(0, QString::fromStdString(text));
  PicTree->addTopLevelItem(node);
  return node;
}

bool TImageBrowseFrm::OpenImage(const std::string& fileName) {
  std::unique_ptr<plat::TPersistent> doc;
  // The recovery step runs before the load, and both run under plat::NamingFile with a message
  // that names the file.
  plat::NamingFile(fileName, "Cannot open \"" + fileName + "\".", [&] {
    RecoverKilledSave(fileName);
    doc = LoadDocument(fileName);
  });
  // The root shows the file name without its directory. It is selected before its frame children
  // exist, so OnChange sees the root first.
  TPicTreeNode* root = AddRoot(plat::ExtractFileName(fileName), doc.release());
  Select(root);
  AddFrameNodes(root);
  return true;
}

std::unique_ptr<plat::TPersistent> TImageBrowseFrm::LoadDocument(const std::string& fileName) {
  // Shows the busy cursor for the whole load.
  plat::TBusyCursor busy;
  if (LowerCase(plat::ExtractFileExt(fileName)) != ".gif") {
    std::unique_ptr<plat::TPersistent> doc = CreateImageForFile(fileName, false);
    if (auto* image = dynamic_cast<TWorkImage*>(doc.get())) image->LoadFromFile(fileName);
    else if (auto* group = dynamic_cast<TImageGroup*>(doc.get())) group->LoadFromFile(fileName);
    return doc;
  }
  // The picture that decides the kind is the one the document is made from.
  TGifReading reading;
  // A GIF is read once, and the same picture decides the class and then fills the document, so the
  // file is not read twice.
  const std::unique_ptr<TGIFImage> picture = ReadGifPicture(fileName, &reading);
  // Extensions after the last picture stand in the list as an empty frame.
  int frames = 0;
  for (int i = 0; i < picture->Frames.ItemCount(); ++i)
    if (!picture->Frames.FrameAt(i)->IsEmpty()) ++frames;
  // Only frames that are not empty count. For example, a GIF with one picture and a trailing empty
  // frame gives frames = 1 and a single TWorkGifImage.
  std::unique_ptr<plat::TPersistent> doc = CreateImageForFile(fileName, frames > 1);
  if (auto* group = dynamic_cast<TGifImageGroup*>(doc.get())) group->LoadFromPicture(*picture, fileName, &reading);
  else if (auto* image = dynamic_cast<TWorkGifImage*>(doc.get())) image->LoadFromPicture(*picture, fileName, &reading);
  return doc;
}

// Does nothing for single images. Each child points at a frame the group owns and is captioned
// with the group's frame name followed by its index starting at 0.
void TImageBrowseFrm::AddFrameNodes(TPicTreeNode* root) {
  TImageGroup* group = root->Group();
  if (!group) return;
  for (int i = 0; i < group->Count(); ++i) {
    auto* child = new TPicTreeNode(group->GetFrame(i));
    child->setText(0, QString::fromStdString(group->GetFrameName() + std::to_string(i)));
    root->addChild(child);
  }
  root->setExpanded(true);
}

// The name's extension picks the class, and an unknown extension throws before anything is added.
// The returned pointer stays owned by the new root node.
plat::TPersistent* TImageBrowseFrm::NewImage(const std::string& name, int width, int height, int bits,
                                             bool isGroup, const TWorkPalette* palette) {
  std::unique_ptr<plat::TPersistent> doc = CreateImageForFile(name, isGroup);
  if (auto* image = dynamic_cast<TWorkImage*>(doc.get())) {
    InitImage(*image, width, height, palette, uint8_t(bits));
    plat::FillRect(*image->Image, plat::Rect(0, 0, width, height), image->GetBackColor());
    Select(AddRoot(name, doc.release()));
    return image;
  }
  // CreateImageForFile returns either an image or a group, so when the image cast fails the
  // document is a group.
  auto* group = static_cast<TImageGroup*>(doc.get());
  group->SetBitsPerPixel(uint8_t(bits));
  TWorkFrame* frame = group->AddFrame();
  group->SetWidth(width);
  group->SetHeight(height);
  InitImage(*frame, width, height, palette, uint8_t(bits));
  plat::FillRect(*frame->Image, plat::Rect(0, 0, width, height), frame->GetBackColor());
  TPicTreeNode* root = AddRoot(name, doc.release());
  Select(root);
  AddFrameNodes(root);
  return group;
}

// Scans every node, frames included, for image names containing "noname" in any case. The digits
// are read from position 6 up to the first dot, so "noname12.bmp" gives 12. "noname.bmp" (dot at
// 6) and names whose characters from position 6 are not all digits give 0. Up to 9 digits keeps
// stoi within int; with no match the result is 0.
int TImageBrowseFrm::MaxNonameNumber() const {
  int max = 0;
  for (int i = 0; i < NodeCount(); ++i) {
    TWorkImage* image = Node(i)->Image();
    if (!image) continue;  // a group's root: its frames stand for it
    const std::string name = image->GetFileName();
    if (LowerCase(name).find("noname") == std::string::npos) continue;
    int n = 0;
    const size_t dot = name.find('.');
    if (name.size() > 6 && dot != std::string::npos && dot > 6) {
      const std::string digits = name.substr(6, dot - 6);
      if (digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        n = std::stoi(digits);
    }
    max = std::max(max, n);
  }
  return max;
}

int TImageBrowseFrm::NodeCount() const {
  int n = 0;
  // Counts every item in preorder, roots and their frame children alike.
  for (QTreeWidgetItemIterator it(PicTree); *it; ++it) ++n;
  return n;
}

// Uses the same preorder as NodeCount; an index outside it ends in plat::ThrowListIndex.
TPicTreeNode* TImageBrowseFrm::Node(int absoluteIndex) const {
  int n = 0;
  for (QTreeWidgetItemIterator it(PicTree); *it; ++it, ++n)
    if (n == absoluteIndex) return static_cast<TPicTreeNode*>(*it);
  plat::ThrowListIndex(absoluteIndex);
}

TPicTreeNode* TImageBrowseFrm::Selected() const { return static_cast<TPicTreeNode*>(PicTree->currentItem()); }

// A null node is ignored, so this never clears the current item.
void TImageBrowseFrm::Select(TPicTreeNode* node) {
  if (node) PicTree->setCurrentItem(node);
}

void TImageBrowseFrm::DeleteNode(TPicTreeNode* node) {
  if (!node) return;
  // The neighbour that takes the selection: the next sibling, else the
  // parent, else the previous sibling.
  TPicTreeNode* next = nullptr;
  // A replacement is chosen only when the node itself or one of its children holds the selection.
  // For example, deleting the last of three roots selects the second.
  if (node == Selected() || (Selected() && Selected()->parent() == node)) {
    QTreeWidgetItem* parent = node->parent();
    int index = parent ? parent->indexOfChild(node) : PicTree->indexOfTopLevelItem(node);
    int count = parent ? parent->childCount() : PicTree->topLevelItemCount();
    auto sibling = [&](int i) { return parent ? parent->child(i) : PicTree->topLevelItem(i); };
    if (index + 1 < count) next = static_cast<TPicTreeNode*>(sibling(index + 1));
    else if (parent) next = static_cast<TPicTreeNode*>(parent);
    else if (index > 0) next = static_cast<TPicTreeNode*>(sibling(index - 1));
  }
  // The node's pending hint events and those of its direct children are removed, so no timer later
  // fires with a tag that points at a deleted item.
  RxTimer.DeleteByTag(intptr_t(node));
  for (int i = 0; i < node->childCount(); ++i) RxTimer.DeleteByTag(intptr_t(node->child(i)));
  TImageHint::ReleaseAll();
  {
    // Out of the tree first, whole: while rows go, the view may still ask
    // the nodes for their icons, and a node half destroyed is no
    // TPicTreeNode any more. Deleted outside the tree, it calls nothing.
    QSignalBlocker block(PicTree);
    if (QTreeWidgetItem* parent = node->parent()) parent->removeChild(node);
    else PicTree->takeTopLevelItem(PicTree->indexOfTopLevelItem(node));
    // Deleting the item also deletes its children; the document behind a root is not freed here
    // (CloseDocument does that).
    delete node;
  }
  if (next) {
    QSignalBlocker block(PicTree);
    // The current item is cleared silently so that Select(next) always emits currentItemChanged,
    // even if Qt had already moved the current item to next during the removal.
    PicTree->setCurrentItem(nullptr);
  }
  Select(next);
}

void TImageBrowseFrm::CloseDocument(TPicTreeNode* root) {
  if (!root) return;
  // The nodes go before the document: every frame node points into it.
  std::unique_ptr<plat::TPersistent> doc(root->Data);
  DeleteNode(root);
}

// The kind is chosen by class name. Images that are floating add 7, so a floating TIconFrame gives
// 13; group roots always use plain indices, and a null node or null data gives 0.
int TImageBrowseFrm::PicTreeGetImageIndex(const TPicTreeNode* node) const {
  if (!node || !node->Data) return 0;
  const std::string cls = node->Data->ClassName();
  if (TWorkImage* image = node->Image()) {
    int index = 0;
    if (cls == "TWorkBitmap") index = 4;
    else if (cls == "TWorkJpeg") index = 2;
    else if (cls == "TWorkGifImage") index = 5;
    else if (cls == "TIconFrame") index = 6;
    return image->Floating ? index + 7 : index;
  }
  if (cls == "TGifImageGroup") return 1;
  if (cls == "TImageListGroup") return 3;
  if (cls == "TIconGroup") return 6;
  return 0;
}

void TImageBrowseFrm::PicTreeAdvancedCustomDrawItem(QTreeWidgetItem* node, bool hot) {
  if (hot) {
    if (!cbHints->isChecked()) return;
    // A one-shot event after 750 ms, tagged with the item's address, which HintTimeEventTimer
    // casts back.
    RxTimer.Add(750, false, intptr_t(node), [this](const plat::TTimerList::TEvent& e) { HintTimeEventTimer(e); });
    RxTimer.SetActive(true);
  } else {
    // A paint that is not hot cancels this item's event and releases every hint shown.
    RxTimer.DeleteByTag(intptr_t(node));
    TImageHint::ReleaseAll();
  }
}

void TImageBrowseFrm::HintTimeEventTimer(const plat::TTimerList::TEvent& event) {
  auto* node = reinterpret_cast<QTreeWidgetItem*>(event.Tag);
  // The pointer may have left without a paint of the item (the window moved).
  if (!node || !PointerOver(node)) return;
  // The hint has no owner widget; it lives in the Hints() list until ReleaseAll deletes it. Node
  // is what HintWatch checks the pointer against.
  auto* hint = new TImageHint(nullptr);
  hint->Node = node;
  ShowThumbnail(*hint, node);
  // Beside the tree at the item's height (at the pointer's when the item is
  // out of sight), so that it hides none of the names.
  QWidget* names = PicTree->viewport();
  const QRect tree(names->mapToGlobal(QPoint(0, 0)), names->size());
  const QRect row = PicTree->visualItemRect(node);
  // visualItemRect is empty when the item cannot be seen, for example when it is scrolled out or
  // its parent is collapsed.
  const int top = row.isEmpty() ? PointerPos().y() : names->mapToGlobal(row.topLeft()).y();
  const QRect at = plat::PlaceBeside(tree, QSize(TImageHint::ClientWidth + 2, TImageHint::ClientHeight + 2), top,
                                     names->screen()->availableGeometry(), {tree});
  // ActivateHint adds the one-pixel border back, so the placed rectangle is shrunk by it here.
  hint->ActivateHint(at.adjusted(1, 1, -1, -1));
  // From here HintWatch checks every 100 ms whether the pointer is still on the node.
  HintWatch->start();
}

void TImageBrowseFrm::ShowThumbnail(TImageHint& hint, QTreeWidgetItem* item) {
  auto* node = static_cast<TPicTreeNode*>(item);
  // A group is shown as a GIF built from the whole group, whose painter keeps the hint repainting
  // through OnChange; the 1 offsets past the border.
  if (TImageGroup* group = node->Group()) {
    std::unique_ptr<TGIFImage> gif = BuildGifImage(*group);
    const plat::TRect r = ThumbnailPlacement(gif->Width(), gif->Height(), TImageHint::ClientWidth, TImageHint::ClientHeight);
    hint.Image->setGeometry(1 + r.Left, 1 + r.Top, r.Width(), r.Height());
    hint.Image->SetGif(std::move(gif));
    hint.Image->update();
    return;
  }
  TWorkImage* image = node->Image();
  if (!image) return;
  const int w = image->Image->Width(), h = image->Image->Height();
  plat::TBitmap white(w, h, plat::pf32bit);
  plat::FillRect(white, plat::Rect(0, 0, w, h), plat::clWhite);
  const plat::TRect all = plat::Rect(0, 0, w, h);
  // Every image is composed onto white, so transparent or soft-edged pixels show against a white
  // background in the hint.
  if (image->Image->PixelFormat() == plat::pf32bit)  // may carry soft edges
    DrawOver(white, all, *image->Image, all, image->GetTransparent(), image->GetTransparentColor());
  else if (image->GetTransparent())
    plat::DrawKeyed(white, all, *image->Image, all, image->GetTransparentColor());
  else
    plat::BitBlt(white, all, *image->Image, all, plat::SRCCOPY);
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = white.Row32(y);
    auto* dst = reinterpret_cast<uint32_t*>(picture.scanLine(y));
    // Format_RGB32 expects the top byte to be 0xFF, so the alpha byte left by the composition is
    // overwritten.
    for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  const plat::TRect r = ThumbnailPlacement(w, h, TImageHint::ClientWidth, TImageHint::ClientHeight);
  hint.Image->setGeometry(1 + r.Left, 1 + r.Top, r.Width(), r.Height());
  hint.Image->Picture = picture;
  hint.Image->update();
}
