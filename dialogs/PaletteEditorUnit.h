#pragma once
// The "Palette editor": edits the current image's palette, or a new one, by
// dragging colours onto the grid of the edited palette from a mixer, a
// gradient strip, another cell (a swap) or a stored palette; starts new
// palettes, imports stored ones and saves the edited one as a palette file.
// The main window makes it for one use and applies the palette after OK.
#include <QDialog>

#include <memory>

#include "controls/AdvPanel.h"
#include "dialogs/PaletteChoiceUnit.h"
#include "documents/GraphUtils.h"
#include "platform/ui/Actions.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/PaintBox.h"

class QLabel;
class QMenuBar;
class QScrollBar;
class QSpinBox;
class QToolBar;

// A gradient channel near a multiple of 8 moves onto it (1 to 0, 7 to 8),
// but 255 stays.
uint8_t SnapGradientChannel(uint8_t v);
// Step i of n from first to last (i past the end counts as the last step).
plat::TColor GradientColor(plat::TColor first, plat::TColor last, int n, int i);
bool IsPowerOfTwo(unsigned n);
// The left edge and width of step i of n across the 256-pixel strip: the
// first 256 mod n steps are one pixel wider.
void StripBand(int n, int i, int& x, int& width);

class TfrmPaletteEditor : public QDialog {
public:
  explicit TfrmPaletteEditor(QWidget* owner = nullptr);
  ~TfrmPaletteEditor() override;

  plat::TActionList ActionList1;
  plat::TAction* NewPaletteAct;
  plat::TAction* OpenPaletteAct;
  plat::TAction* SavePaletteAct;
  plat::TAction* OKAct;
  plat::TAction* CancelAct;
  QMenuBar* PaletteMenu;
  QToolBar* ToolBar1;

  TAdvPanel* pnlLeft;
  plat::TDrawGrid* ColorGrid;
  QScrollBar* sbRed;
  QScrollBar* sbGreen;
  QScrollBar* sbBlue;
  QSpinBox* eRed;
  QSpinBox* eGreen;
  QSpinBox* eBlue;
  TAdvPanel* pnlPreview;
  TAdvPanel* pnlBeginColor;
  TAdvPanel* pnlEndColor;
  QSpinBox* eSteps;     // 2 to 256
  TAdvPanel* pnlSmooth;
  plat::TPaintBox* pbxSmooth;  // 256 x 32
  QSpinBox* eFromColor;  // 0 to 256
  QSpinBox* eToColor;
  TAdvPanel* Panel1;  // "Drag as column", Tag 0
  TAdvPanel* Panel4;  // "Drag as row", Tag 1
  QLabel* lblIndexL;
  QLabel* lblRGBL;
  QLabel* lblHTMLL;
  QLabel* lblIndexR;
  QLabel* lblRGBR;
  QLabel* lblHTMLR;
  TAdvPanel* pnlRight;
  TPaletteChoiceFrame* ImportPaletteFrame;
  TAdvPanel* Panel6;  // "Drag all palette"
  QLabel* StatPanels[3];  // widths 120, 100, 100

  std::unique_ptr<TWorkPalette> Palette;  // the edited palette
  plat::TColor StripPickColor = plat::clSilver;
  uint8_t ImageBits = 0;  // the edited image's depth; 0 without one

  // Copies a palette in (the count kept within the record) and lays the
  // grid out; with the editor's own buffer it only lays out again.
  void SetPalette(const TWorkPalette* palette);
  void SetCellColor(plat::TColor color, int col, int row);
  plat::TColor GetCellColor(int col, int row) const;
  void UpdatePreviewColor();
  void ShowColorInfo(plat::TColor color);

  void ColorGridDrawCell(int col, int row, const QRect& rect, QPainter& p);
  void ColorGridSelectCell(int col, int row);
  void ImportPaletteFrameColorGridSelectCell(int col, int row);
  void ColorGridMouseMove(int x, int y);
  void ImportPaletteFrameColorGridMouseMove(int x, int y);
  void pbxSmoothPaint(QPainter& p);
  void pbxSmoothMouseDown(plat::TMouseButton button, int x, int y);
  void pbxSmoothMouseMove(int x, int y);
  void pnlBeginColorColorChanged();
  void eFromColorChange(QSpinBox& sender);
  void PanelMouseLeave();

  // Drag sources; null starts no drag.
  std::unique_ptr<plat::TDragObject> ColorGridStartDrag();
  std::unique_ptr<plat::TDragObject> PanelStartDrag(TAdvPanel& sender);
  std::unique_ptr<plat::TDragObject> pbxSmoothStartDrag();
  std::unique_ptr<plat::TDragObject> DragAsColumnRow(int tag);
  std::unique_ptr<plat::TDragObject> DragAllPalette();
  // Drop targets.
  void ColorGridDragOver(plat::TDragObject& source, int x, int y, plat::TDragState state, bool& accept);
  void ColorGridDragDrop(plat::TDragObject& source, int x, int y);
  void pnlPreviewDragDrop(TAdvPanel& sender, plat::TDragObject& source);

  void NewPaletteActExecute();
  void OpenPaletteActExecute();
  void SavePaletteActExecute();
  void OKActUpdate(plat::TAction& action);

private:
  void BuildActions();
  QWidget* BuildBody();  // the palette grid, the mixer column and the stored palettes
  QWidget* BuildMiddle(QWidget* parent);
  QWidget* BuildStatusBar();
  void BindColorGrid();
  QWidget* BuildMixer(QWidget* parent);
  QWidget* BuildGradient(QWidget* parent);
  QWidget* BuildInfo(QWidget* parent, const char* prefix, QLabel*& index, QLabel*& rgb, QLabel*& html);
  QWidget* BuildStored(QWidget* parent);
  // Press, drag start and, for swatches, drops.
  void MakeDragSource(QWidget* w, std::function<std::unique_ptr<plat::TDragObject>()> start);
  void MakeSwatch(TAdvPanel* swatch);
  int EntryCount() const;
};
