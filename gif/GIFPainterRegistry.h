#pragma once
// What a picture knows of the painters that show it: it stops them and, as it
// goes, unhooks them. The painter (GIFPainter.h) implements the link and
// depends on the picture; the picture depends only on this header.
#include "platform/system/Threading.h"

class TGIFPainterLink {
public:
  // Marks the painter terminated and wakes it; does not wait.
  virtual void StopPainting() = 0;
  // A threaded painter ends on its own thread, later.
  virtual bool Threaded() const = 0;
  // The picture is being destroyed: the painter never touches it again.
  virtual void Unhook() = 0;

protected:
  ~TGIFPainterLink() = default;
};

// Every painter of a picture; its lock may be taken again by its holder.
using TGIFPainterRegistry = plat::TThreadList<TGIFPainterLink>;
