#pragma once
// The main window: menus, tool bars, the navigator, the work areas, the file
// commands, the current document and its edit buffer, and the settings file.
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/AdvPanel.h"
#include "controls/AdvSpeedButton.h"
#include "controls/PicDrawGrid.h"
#include "dialogs/DialogHost.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Actions.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/FormStorage.h"
#include "platform/system/IniFile.h"
#include "platform/ui/NamedMutex.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/RecentFiles.h"
#include "platform/ui/Timers.h"

class QBoxLayout;
class QCheckBox;
class QPlainTextEdit;
class QStackedWidget;
class TIntegerEdit;
class QLabel;
class QMenuBar;
class QPainter;
class TImageGroup;
class TImageBrowseFrm;
class TPicTreeNode;

// State shared with the other windows. The tools' drag state lives in
// mainwindow/ToolState.h, which only this folder includes.
inline std::unique_ptr<TSelectBitmap> EditBuffer;
inline std::unique_ptr<plat::TBitmap> ViewBitmap;

class TMainForm : public QMainWindow {
public:
  // Runs FormCreate.
  TMainForm();
  ~TMainForm() override;

  // ---- program state ----
  TWorkImage* CurrentImage = nullptr;
  TImageGroup* CurrentGroup = nullptr;

  // ---- components ----
  plat::TMRUManager MRUFiles;
  plat::TOpenDialog OpenDlg;
  plat::TSaveDialog SaveDlg;
  plat::TTimer Timer1;

  // Widgets and commands are private: other code finds them by object name
  // (findChild), tests included.

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& canClose);
  void FormClose();
  void ExitActExecute();
  void OpenDlgCanClose(plat::TOpenDialog& sender, bool& canClose);

  // ---- file commands ----
  void UpdateCaption();
  void PictureOpenGo();
  void MRUFilesClick(const std::string& recentName);
  void CleanupMRUActExecute();
  void SaveActExecute();
  void SaveActUpdate(plat::TAction& action);
  void SaveAsActExecute();
  void SaveAsActUpdate(plat::TAction& action);
  // Asks before the file Save As will write is replaced; refuses a read-only one.
  void SaveDlgCanClose(plat::TOpenDialog& sender, bool& canClose);
  void CloseActExecute();
  void CloseAllActExecute();

  void NewImageActExecute();

  // ---- current document ----
  void NavigatorPicTreeChange(TPicTreeNode* node);
  void SetCurrentImage(TWorkImage* image);
  void SetCurrentGroup(TImageGroup* group);
  void SwitchWorkArea(bool groupView, bool imageView);
  void GoParentActExecute();
  void GoParentActUpdate(plat::TAction& action);

  // ---- zoomed view ----
  void ApplyZoom();
  void LayOutView();  // the view bitmap, the bars and the canvas at the zoom chosen
  void RenderView(bool full);
  // Shows ViewBitmap on the canvas.
  void ZoomBoxPaint();
  void ViewImgPaint(QPainter& painter);
  void ScrollerChange();
  void ZoomPanelResize();
  void ZoomComboChange();
  void Timer1Timer();
  void ZoomInActExecute();
  void ZoomInActUpdate(plat::TAction& action);
  void ZoomOutActExecute();
  void ZoomOutActUpdate(plat::TAction& action);
  void ToggleGridActExecute();
  void ToggleSelectActExecute();
  // Shared by the commands that need an image.
  void ToggleGridActUpdate(plat::TAction& action);

  // ---- tool framework ----
  void ConstrainPoint(int& x, int& y, plat::TShiftState shift);
  void AutoScroll(plat::TPoint& p);
  void CommonMouseMove(plat::TPaintBox& sender, plat::TShiftState shift, int x, int y);
  void CommonMouseUp(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift,
                     int x, int y);
  // Qt key codes; the main window sees every key of its widgets first.
  void FormKeyDown(int& key, plat::TShiftState shift);
  void FormKeyUp(int& key, plat::TShiftState shift);
  void PencilBtnDown(TAdvSpeedButton& sender);
  void FillBtnDown(TAdvSpeedButton& sender);
  void LineBtnDown(TAdvSpeedButton& sender);
  void RectBtnDown(TAdvSpeedButton& sender);
  void EllipseBtnDown(TAdvSpeedButton& sender);
  void CenterRectBtnDown(TAdvSpeedButton& sender);
  void CenterEllipseBtnDown(TAdvSpeedButton& sender);
  void SetTransparentBtnDown(TAdvSpeedButton& sender);
  void RectBtnUp(TAdvSpeedButton& sender);
  void Select1Click();
  void Magicwand1Click();
  void Pencil1Click();
  void Fill1Click();
  void Line1Click();
  void Rectangle1Click();
  void Ellipse1Click();
  void CenterRectAct1Click();
  void Centerellipse1Click();
  void Text1Click();
  void Settransparentcolor1Click();

  // ---- painting tools ----
  void PencilMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void FillMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void LineMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void ClosedMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void SetTranspMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x,
                          int y);
  // One step of a pixel tool at image point (x, y); text gets the
  // measurement of status panel 2.
  void PencilStep(plat::TCanvas& canvas, int x, int y, std::string& text);
  void LineStep(plat::TCanvas& canvas, int x, int y, std::string& text);
  void ClosedShapeStep(plat::TCanvas& canvas, int x, int y, std::string& text);

  // ---- selection tools and the text tool ----
  void SelectBtnDown(TAdvSpeedButton& sender);
  void WandBtnDown(TAdvSpeedButton& sender);
  void SelectBtnUp(TAdvSpeedButton& sender);
  void TextBtnDown(TAdvSpeedButton& sender);
  void TextBtnUp(TAdvSpeedButton& sender);
  void SelectMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void SelectMouseMove(plat::TPaintBox& sender, plat::TShiftState shift, int x, int y);
  void SelectMouseUp(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void WandMouseDown(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  void WandMouseMove(plat::TPaintBox& sender, plat::TShiftState shift, int x, int y);
  void WandMouseUp(plat::TPaintBox& sender, plat::TMouseButton button, plat::TShiftState shift, int x, int y);
  // The outline timer runs exactly while a selection shows in the view.
  bool SelectionExists() const { return Timer1.Enabled(); }

  // ---- edit commands ----
  void UndoActExecute();
  void RedoActExecute();
  void CutActExecute();
  void CopyActExecute();
  void PasteActExecute();
  void SelectAllActExecute();
  void UnselectActExecute();
  void FillSelectionActExecute();
  void DelSelctionActExecute();
  void Rotate180ActExecute();
  void Rotate90ActExecute();
  void Rotate90ccwActExecute();
  void HMirrorActExecute();
  void VMirrorActExecute();
  void GrayscaleActExecute();
  void GrayAndBlendActExecute();
  void UndoActUpdate(plat::TAction& action);
  void RedoActUpdate(plat::TAction& action);
  // Cut, Copy, Fill selection and Delete selection.
  void CopyActUpdate(plat::TAction& action);
  void PasteActUpdate(plat::TAction& action);
  // Select all and Unselect all.
  void SelectAllActUpdate(plat::TAction& action);
  // Both filters.
  void GrayscaleActUpdate(plat::TAction& action);
  // Both quarter turns: not for a frame of a group that is not square.
  void Rotate90ActUpdate(plat::TAction& action);
  // A click on the grey area around the canvas.
  void ZoomPanelClick();

  // ---- work colours and the palette grid ----
  plat::TColor GetLeftColor();
  plat::TColor GetRightColor();
  void SetLeftColor(plat::TColor c);
  void SetRightColor(plat::TColor c);
  void UpdateMixColor();
  void ShowColorInfo(plat::TColor c);
  void PanelMouseLeave();
  void ColorPanelMouseEnter(TAdvPanel& sender);
  void ColorGridDrawCell(int col, int row, const QRect& rect, QPainter& painter);
  void ColorGridMouseMove(int x, int y);
  void ColorGridMouseUp(plat::TMouseButton button, int x, int y);
  void Panel4Resize();
  void MColorMouseDown(plat::TMouseButton button);
  void SwapColActGo();
  void GetTranspColActExecute();
  void GetTranspColActUpdate(plat::TAction& action);
  void GetInvColorActExecute();
  void GetInvColorActUpdate(plat::TAction& action);
  void LeftColPanelClick();
  void RightColPanelClick();
  void ToggleSmoothActExecute();
  void NextColActExecute();
  void PrevColActExecute();
  // Next and Prev are shown exactly while the gradient window is.
  void SmoothActUpdate(plat::TAction& action);
  void PaletteEditorActExecute();

  // ---- frames and the group preview ----
  void LayoutGroupPreview();
  // Tag 0 inserts at the preview's current cell, any other tag appends.
  void InsertFrameActExecute(plat::TAction& sender);
  void InsertFrameActUpdate(plat::TAction& action);
  void DelFrameActExecute();
  void DelFrameActUpdate(plat::TAction& action);
  void MovieActExecute();
  void MovieActUpdate(plat::TAction& action);
  void GroupPreviewDblClick();
  // Enter opens the current cell's frame; key becomes 0 when consumed.
  void GroupPreviewKeyPress(int& key);
  void GroupPreviewSelectCell(int col, int row, bool& canSelect);
  // handled: no menu (a fixed cell was clicked).
  void GroupPreviewContextPopup(const QPoint& pos, bool& handled);

  // ---- property panel ----
  void PropEditActGo();
  void PropEditActUpdate(plat::TAction& action);
  void ShowGroupProperties();
  void ShowImageProperties();
  void CancelActExecute();
  void ClearProperties();
  void ApplyActExecute();
  // Where the keys go when the panel is done with them: the canvas or the frames.
  void FocusPicture();
  void ChgTranspActExecute();
  void ChgTranspActUpdate(plat::TAction& action);
  void PropertyChange();
  void GifFrameCommentClick(QPlainTextEdit& memo);
  void TranspColClick();
  void AdvPanel3Resize();
  // ---- options, help and the about box ----
  void Options1Click();
  void Contents1Click();
  void Index1Click();
  void WelcometoBrixel1Click();
  void About1Click();

  // The command-line arguments after the program name.
  static std::vector<std::string>& Arguments();
  // Whether the options window's "Show &warning messages" box is checked.
  bool WarningsOn() const;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  class THost;  // the main window as the dialogs see it (MainHost.cpp)

  std::unique_ptr<plat::TIniFile> SettingsFile;
  std::string ProgramFolder;  // with its trailing separator
  plat::TActionList ActionList1;
  plat::TFormStorage fsMain;
  std::unique_ptr<plat::TNamedMutex> Mutex;
  std::unique_ptr<TDialogHost> FDialogHost;
  bool FShown = false;
  bool TextPadPlaced = false;  // the text pad's first place is chosen once

  // ---- widgets, by region ----
  QMenu* FileMenu;
  QMenu* MRUMenu;  // "&Reopen"
  QToolBar* FileBar;
  QToolBar* EditBar;
  QToolBar* ViewBar;
  QToolBar* ZoomBar;
  QToolBar* ImageBar;
  QToolButton* OpenBtn;
  QComboBox* ZoomCombo;
  // colour column
  TAdvPanel* Panel4;
  plat::TDrawGrid* ColorGrid;
  QToolBar* ColorBar;  // Transparent color, Inverting color
  TAdvPanel* LeftColPanel;
  TAdvPanel* RightColPanel;
  TAdvPanel* MColor;
  TAdvPanel* PreviewCol;
  TAdvSpeedButton* SwapColBtn;
  TAdvSpeedButton* ChangePalBtn;
  QWidget* Splitter3;
  // tool box
  QWidget* Panel1;
  QWidget* Panel5;
  // The eleven tools, in tool-box order.
  TAdvSpeedButton* SelectBtn;
  TAdvSpeedButton* WandBtn;
  TAdvSpeedButton* PencilBtn;
  TAdvSpeedButton* FillBtn;
  TAdvSpeedButton* LineBtn;
  TAdvSpeedButton* RectBtn;
  TAdvSpeedButton* EllipseBtn;
  TAdvSpeedButton* CenterRectBtn;
  TAdvSpeedButton* CenterEllipseBtn;
  TAdvSpeedButton* TextBtn;
  TAdvSpeedButton* SetTransparentBtn;
  QToolBar* ClosedStyleBar;
  QToolButton* ctFillOnlyBtn;
  QToolButton* ctOutFillBtn;
  QToolButton* ctOutlineBtn;
  QToolBar* SelModeBar;
  QToolButton* PoorSelBtn;
  QToolButton* AddSelBtn;
  QToolButton* SubSelBtn;
  QToolButton* XorSelBtn;
  // zoom area
  QSplitter* Splitter1;
  QWidget* BackZoomPanel;
  TAdvPanel* AdvPanel3;
  QWidget* pnlProperties;
  QScrollBar* HScr;
  QScrollBar* VScr;
  TAdvPanel* ZoomPanel;
  plat::TPaintBox* ZoomBox;
  // group area
  QWidget* pnlGroup;
  TPicDrawGrid* GroupPreview;
  QMenu* pmPreview;
  // The preview's thumbnails, rebuilt by every layout.
  std::vector<std::unique_ptr<plat::TBitmap>> FPreviewPictures;
  // The open preview menu was asked for on a cell without a frame.
  bool FPreviewMenuOnEmpty = false;
  // property panel
  QWidget* Panel6;
  QWidget* pnlStandart;
  TIntegerEdit* eXSize;
  TIntegerEdit* eYSize;
  TAdvSpeedButton* chbTransparent;
  TAdvPanel* TranspCol;
  QComboBox* cbColorMode;
  QStackedWidget* TypePages;
  QPlainTextEdit* GifComment;
  QCheckBox* chbInterlaced;
  QComboBox* cbImageCommpress;
  TIntegerEdit* QEdit;
  TIntegerEdit* PlayCntEdit;
  QComboBox* cbCompression;
  QPlainTextEdit* GifFrameComment;
  QCheckBox* chbInterlacedAni;
  TIntegerEdit* IntervalEdit;
  QComboBox* cbDisposeMethod;
  QCheckBox* chbLocalPalette;
  // preview and navigator
  QWidget* PictureGridPanel;
  QScrollArea* ViewBox;
  plat::TPaintBox* ViewImg;
  TImageBrowseFrm* Navigator;
  // status bar
  QStatusBar* StatBar;
  std::vector<QLabel*> StatPanels;  // widths 220, 150, 220, 50
  QIcon FSelectIcons[3];  // "View/Hide Selection" images 13 to 15

  // ---- commands ----
  plat::TAction* NewImageAct;
  plat::TAction* OpenAct;
  plat::TAction* SaveAct;
  plat::TAction* SaveAsAct;
  plat::TAction* CloseAct;
  plat::TAction* CloseAllAct;
  plat::TAction* ExitAct;
  plat::TAction* CleanupMRUAct;
  plat::TAction* GoParentAct;
  plat::TAction* ToggleGridAct;
  plat::TAction* ToggleSelectAct;
  plat::TAction* Options1;
  plat::TAction* ZoomInAct;
  plat::TAction* ZoomOutAct;
  plat::TAction* SwapColors;
  plat::TAction* GetTranspColAct;
  plat::TAction* GetInvColorAct;
  plat::TAction* PaletteEditorAct;
  plat::TAction* ToggleSmoothAct;
  plat::TAction* NextColAct;
  plat::TAction* PrevColAct;
  plat::TAction* AddFrameAct;
  plat::TAction* InsertFrameAct;
  plat::TAction* DelFrameAct;
  plat::TAction* MovieAct;
  plat::TAction* PropEditAct;
  plat::TAction* ApplyAct;
  plat::TAction* CancelAct;
  plat::TAction* ChgTranspAct;

  // ---- building the window (MainLayout*.cpp, MainMenus.cpp) ----
  void BuildMenus();  // menu by menu:
  void BuildFileMenu(QMenuBar* bar);
  void BuildEditMenu(QMenuBar* bar);
  void BuildViewMenu(QMenuBar* bar);
  void BuildImageMenu(QMenuBar* bar);
  void BuildColorsMenu(QMenuBar* bar);
  void BuildToolsMenu(QMenuBar* bar);
  void BuildHelpMenus(QMenuBar* bar);  // Configuration and Help
  plat::TAction* MenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {});
  void BuildToolBars();
  void BuildWorkArea();
  QWidget* BuildColorColumn(QWidget* parent);
  QWidget* BuildSwatches(QWidget* parent);
  QWidget* BuildToolBox(QWidget* parent);
  void BuildStyleBars(QWidget* parent, QBoxLayout& layout);
  QWidget* BuildZoomArea(QWidget* parent);
  QWidget* BuildGroupArea(QWidget* parent);
  QWidget* BuildPropertyPanel(QWidget* parent);
  QWidget* BuildStandardFields(QWidget* parent);
  QWidget* BuildTypePages(QWidget* parent);
  QWidget* BuildPreviewArea(QWidget* parent);
  void BuildStatusBar();
  void BuildStorage();
  plat::TAction* MakeAction(const char* name, const char* caption, const QKeySequence& key = {});
  QToolButton* ToolButton(QToolBar* bar, const char* name, const char* hint, bool checkable);

  // ---- binding handlers to their widgets and commands ----
  void BindFileCommands();
  void BindCurrentDocument();
  void BindView();
  void BindColorHandlers();
  // The tool buttons, the Tools menu and the key preview.
  void BindTools();
  // Before the start-up state presses the select tool.
  void BindSelectionTools();
  void BindFrames();
  void BindProperties();
  // The Help menu, and the help context of every command and region.
  void BindHelp();
  void InstallDialogHost();
  void RemoveDialogHost();
  void BindEditCommands();

  // ---- helpers of the handlers ----
  void SaveCurrentTo(const std::string& file);
  std::string CurrentFileName() const;
  void SetStatus(int panel, const std::string& text);
  // Re-renders the whole view, repaints the canvas and the 1:1 preview.
  void RedrawView();
  void RepaintNavigator();
  // The end of a selection drag: the document takes it, the view shows it.
  void EndStroke();
  // The image pixel under a canvas point of a press, kept inside the image.
  plat::TPoint CanvasToImage(int x, int y) const;
  // The image point under the pointer during a drag (auto-scrolling moves the
  // pointer under the canvas); canvas gets its canvas point.
  plat::TPoint PointerImagePoint(plat::TShiftState shift, plat::TPoint& canvas);
  // Keeps the pointer inside BackZoomPanel, and just around the canvas, while
  // a button is held.
  void ConfinePointer();
  // Shows the text pad with the keyboard focus, the first time beside the window.
  void ShowTextPad();
  // Where the text pad opens the first time.
  QRect TextPadPlace() const;
  void ReleasePointer();
  using TCanvasButton = void (TMainForm::*)(plat::TPaintBox& sender, plat::TMouseButton button,
                                            plat::TShiftState shift, int x, int y);
  using TCanvasMove = void (TMainForm::*)(plat::TPaintBox& sender, plat::TShiftState shift, int x, int y);
  // The canvas cursor and the three mouse handlers of a tool.
  void InstallTool(plat::TCursor cursor, TCanvasButton down, TCanvasMove move, TCanvasButton up);
  void InstallClosedShape(uint8_t kind);
  // The start every tool's press shares: with Ctrl it only picks the pixel's
  // colour and gives false; otherwise it confines the pointer and clears the
  // colour information.
  bool BeginPress(plat::TShiftState shift, plat::TColor pixel);
  // BeginPress, then the stroke's two colours.
  bool BeginStroke(plat::TShiftState shift, plat::TColor pixel);
  // Maps a press to the image pixel (P) and starts the stroke there.
  bool PressTool(plat::TShiftState shift, int x, int y, plat::TPoint& p);
  // The colour picker for the left or right work colour.
  void PickWorkColor(bool left);
  // The picture index of the preview's current cell.
  int PreviewIndex() const;
  // Moves the preview to a cell that has a frame; any other cell leaves it.
  void FocusPreviewCell(int col, int row);
  // The same for the cell of a picture index.
  void FocusPreviewIndex(int index);
  const TImageGroup* FPreviewGroup = nullptr;  // the group the preview was last laid out for
  // The preview menu at a point of the screen, for the frame of the current
  // cell, or for no frame.
  void PopupPreviewMenu(const QPoint& global, bool onFrame);
  // The preview's context menu from the mouse and the keyboard; true when
  // the event was taken.
  bool PreviewContextMenu(QObject* watched, QEvent* e);
  // Runs the selection hub again with the selected node.
  void RefreshSelected();
  void ShowPage(const char* className);
  QString ShownPage() const;
  // Sizes the strip above the canvas to the panel, in one row or two, and
  // widens the window only as far as Apply and Reset need, taking that back
  // once the panel no longer needs it.
  void SizePropertyStrip();
  // The shown page beside the fields when the strip has room, else below them.
  // True when it moved the page.
  bool FitPropertyRows();
  int FStripGrowth = 0;  // pixels SizePropertyStrip added to the window's width
  bool FPropertyRowsTwo = false;
  // The pages of the GIF kinds.
  void ShowGroupKindProperties();
  void ShowImageKindProperties();
  void ApplyGroupKindProperties(std::vector<std::string>& notes);
  void ApplyImageKindProperties(std::vector<std::string>& notes);
  // A field's value limited to what the document can hold; a value out of
  // range is written back and listed in notes.
  int ClampedField(TIntegerEdit* edit, int low, int high, const char* what, std::vector<std::string>& notes);
  // The one entry point of a command that changes the document: the state
  // before act becomes one undo step when act changed anything; act tells
  // whether its change marks the document modified (never cleared). With
  // mustUndo a failed snapshot stops the command, with a warning while
  // warnings are on. False when the command stopped or act changed nothing.
  bool EditDocument(const std::function<bool(TWorkImage& doc)>& act, bool mustUndo = false);
  // After a command on the document: the buffer takes it and the view shows it.
  void ShowEditedDocument();
  // A shown property panel follows a document whose size or depth a command changed.
  void RefillShownProperties();
  // After Undo and Redo: the buffer, the tool and the window follow the restored state.
  void ShowRestoredDocument();
  // Select all (true) or Unselect all (false).
  void SelectWholeImage(bool selected);
  // The rotate and mirror commands.
  void TransformDocument(void (*transform)(TSelectBitmap&), bool quarterTurn);
};

inline TMainForm* MainForm = nullptr;

// Traces the selection mask of buffer (displaced by its floating offset)
// inside visible, in image pixels, and draws the dashed boundary into view
// with the current zoom; true when any boundary lies there, drawn or not.
bool DrawSelectionOutline(TSelectBitmap& buffer, plat::TBitmap& view, const plat::TRect& visible,
                          plat::TColor onColour, plat::TColor offColour);

// A number filled with blanks on the right to five characters.
std::string PaddedNumber(int value);

// Whether the gradient-colour window is shown, and on that page.
bool GradientVisible();
bool GradientPage(const char* page);
void SetGradientPage(const char* page);

// The thumbnail cells of the frame preview for frames of width x height in a
// grid whose client area is clientWidth wide; the fixed row and column count.
struct TGroupPreviewGeometry {
  int CellWidth = 0, CellHeight = 0, Cols = 0, Rows = 0;
};
TGroupPreviewGeometry GroupPreviewGeometry(int width, int height, int frames, int clientWidth);
// The depth a colour-depth name names ("8 bit (256colors)" gives 8), -1 for none.
int ParseColorModeBits(const std::string& text);

// The shape rectangle of a closed-shape kind for the pointer at p.
plat::TRect ShapeRect(uint8_t kind, plat::TPoint start, plat::TPoint p);

// Down state of the grouped tool buttons: going down raises the others of
// its bar.
void SetGroupedDown(QToolButton* button, bool down);
