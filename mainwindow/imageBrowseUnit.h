#pragma once
// The navigator: the tree of open documents (one root node per document, one
// child per frame of a group), the factory that picks a document class by file
// extension, and the thumbnail hint shown while the mouse rests on an item.
#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Persistent.h"
#include "platform/system/Types.h"
#include "platform/ui/Timers.h"

class TWorkImage;
class TImageGroup;
class TGIFImage;
struct TWorkPalette;
namespace plat {
class TBitmap;
}

// A tree node; its data is the document (or frame) itself, not owned.
class TPicTreeNode : public QTreeWidgetItem {
public:
  explicit TPicTreeNode(plat::TPersistent* data) : Data(data) {}
  plat::TPersistent* Data;
  TWorkImage* Image() const;  // the single image or frame, else nullptr
  TImageGroup* Group() const;  // a group's root, else nullptr
};

// A new, empty document of the class the extension names (compared without
// regard to case); ".ico" always makes a group. EInvalidGraphic
// "Unknown extension type" for any other extension.
std::unique_ptr<plat::TPersistent> CreateImageForFile(const std::string& fileName, bool isGroup);

// Where a picture of W x H goes in a client area of CW x CH: natural size and
// centred when it fits, else scaled down to fit and centred on the other axis.
plat::TRect ThumbnailPlacement(int w, int h, int cw, int ch);

// The thumbnail hint window: a 96 x 72 picture without text.
class TImageHint : public QWidget {
public:
  explicit TImageHint(QWidget* owner = nullptr);
  ~TImageHint() override;
  static constexpr int ClientWidth = 96, ClientHeight = 72;

  QTreeWidgetItem* Node = nullptr;
  // The image control: stretches its picture to its own size.
  class TImageControl : public QWidget {
  public:
    using QWidget::QWidget;
    ~TImageControl() override;
    QImage Picture;
    // A group's picture: its painter animates it while the control lives.
    std::unique_ptr<TGIFImage> Gif;
    // Takes the picture and shows its first frame, starting the animation.
    void SetGif(std::unique_ptr<TGIFImage> gif);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void ShowGifFrame();
    std::unique_ptr<plat::TBitmap> GifView;  // the painter's frame at the picture's size
  };
  TImageControl* Image;

  void ActivateHint(const QRect& rect);  // shows without taking the focus
  // Every hint alive, which the navigator frees at once.
  static const std::vector<TImageHint*>& AllHints();
  static void ReleaseAll();
};

class QTimer;

class TImageBrowseFrm : public QFrame {
public:
  explicit TImageBrowseFrm(QWidget* owner = nullptr);
  ~TImageBrowseFrm() override;

  QTreeWidget* PicTree;
  QFrame* Panel1;
  QCheckBox* cbHints;
  plat::TTimerList RxTimer;
  // The fourteen node icons: the kinds, then the same kinds holding a floating selection.
  std::vector<QIcon> PicIcons;

  // The tree's selection change, as the main window binds it.
  std::function<void(TPicTreeNode* node)> OnChange;

  // Loads the file into a new document, adds its nodes and selects the root.
  // A failure is an exception; nothing is added then.
  bool OpenImage(const std::string& fileName);
  // A blank document named name, filled with its background colour.
  plat::TPersistent* NewImage(const std::string& name, int width, int height, int bits, bool isGroup,
                              const TWorkPalette* palette);
  int MaxNonameNumber() const;

  // Every node in tree order, roots and children.
  int NodeCount() const;
  TPicTreeNode* Node(int absoluteIndex) const;
  TPicTreeNode* Selected() const;
  void Select(TPicTreeNode* node);
  // Deletes the node and its children; the tree then selects a neighbour.
  void DeleteNode(TPicTreeNode* node);
  // Deletes a document's root node with its frame nodes, then frees the
  // document; the tree selects a neighbour, which becomes current.
  void CloseDocument(TPicTreeNode* root);

  int PicTreeGetImageIndex(const TPicTreeNode* node) const;
  int PicTreeGetSelectedIndex(const TPicTreeNode* node) const { return PicTreeGetImageIndex(node); }
  // The post-paint of one item: hot items arm a hint, others drop theirs.
  void PicTreeAdvancedCustomDrawItem(QTreeWidgetItem* node, bool hot);
  void HintTimeEventTimer(const plat::TTimerList::TEvent& event);
  void ShowThumbnail(TImageHint& hint, QTreeWidgetItem* node);
  // The mouse pointer's screen position; tests replace it.
  std::function<QPoint()> PointerPos;
  // Whether the pointer rests on the node's row of the shown tree.
  bool PointerOver(const QTreeWidgetItem* node) const;
  // While a hint shows: it goes once the pointer has left its node, also when
  // the tree moved away under a still pointer and no item was painted.
  QTimer* HintWatch;

private:
  TPicTreeNode* AddRoot(const std::string& text, plat::TPersistent* data);
  void AddFrameNodes(TPicTreeNode* root);
  // The document of the file, read whole.
  std::unique_ptr<plat::TPersistent> LoadDocument(const std::string& fileName);
};
