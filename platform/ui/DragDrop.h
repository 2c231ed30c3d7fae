#pragma once
// Dragging objects between the program's own controls. A drag never leaves
// the program: it follows the mouse from a press on its source, offers the
// object to the control under the pointer (the cursor shows whether that
// control would accept it) and drops it there at the release. Escape cancels.
#include <QWidget>

#include <functional>
#include <memory>

namespace plat {

// What a drag carries; the source makes it, the drag owns it until it ends.
class TDragObject {
public:
  virtual ~TDragObject();
};

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// A control's part in drags. x and y are in the control's own coordinates.
struct TDragControl {
  // The object to drag, made when the drag begins; null starts no drag.
  std::function<std::unique_ptr<TDragObject>()> OnStartDrag;
  // Sets accept when the object may be dropped at x, y.
  std::function<void(TDragObject& source, int x, int y, TDragState state, bool& accept)> OnDragOver;
  std::function<void(TDragObject& source, int x, int y)> OnDragDrop;
};

// The drag handlers of a control, made on first use and freed with it.
TDragControl& DragControl(QWidget* control);

// Called from a left press at x, y on source (its own coordinates): the drag
// begins once the pointer has moved threshold pixels with the button held
// (at once when immediate). A release before that is an ordinary click.
void BeginDrag(QWidget* source, int x, int y, bool immediate = false, int threshold = 8);
// Whether a drag has begun and not ended.
bool Dragging();
// The object being dragged; null when no drag runs.
TDragObject* DragObject();

}  // namespace plat
