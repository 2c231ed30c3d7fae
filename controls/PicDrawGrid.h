#pragma once
// A draw grid showing a list of pictures as thumbnails, one per non-fixed cell
// in reading order. Pictures smaller than a cell's inner area are drawn at
// their size, centred, with a raised edge; others are scaled down to fit. The
// selected cell is framed in MarkColor while the grid has the focus, navy
// without it.
#include <vector>

#include "platform/graphics/Graphic.h"
#include "platform/ui/DrawGrid.h"

class TPicDrawGrid : public plat::TDrawGrid {
public:
  explicit TPicDrawGrid(QWidget* parent = nullptr);

  plat::TColor MarkColor() const { return FMarkColor; }
  void SetMarkColor(plat::TColor c);
  // The pictures are the filler's; repaint after changing the list.
  std::vector<plat::TGraphic*>& PictureList() { return FPictureList; }
  const std::vector<plat::TGraphic*>& PictureList() const { return FPictureList; }
  // The picture index of a non-fixed cell, -1 beyond the list.
  int GetCellIndex(int col, int row) const;

protected:
  void DrawCell(int col, int row, const QRect& rect, plat::TGridDrawState state,
                QPainter& p) override;

private:
  plat::TColor FMarkColor = 0x808000;
  std::vector<plat::TGraphic*> FPictureList;
};
