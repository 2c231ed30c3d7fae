/*
 * Looks up the main window's widgets and actions by object name through Qt's findChild and hands
 * each back as its own type, throwing std::logic_error when the name is absent. Every accessor
 * takes the frame as a plain QObject and does a fresh lookup on each call, so nothing is cached
 * and a widget created later is still found. NodeTexts reads the navigator's node captions in the
 * same order as TImageBrowseFrm::NodeCount and Node. ViewColor reads the canvas through the global
 * ViewBitmap rather than through a widget.
 */
#pragma once
// The main window's widgets and commands, found by object name as any
// outside code finds them.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>
#include <string>
#include <vector>

#include "controls/AdvPanel.h"
#include "controls/AdvSpeedButton.h"
#include "controls/PicDrawGrid.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/ui/Actions.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/PaintBox.h"

// A missing child fails the test that asked for it, not the whole run.
template <class T>
T* Child(QObject& f, const char* name) {
  // findChild searches all descendants, not only direct children, and returns the first object
  // that has both this name and type T, so a child with the right name but another type counts as
  // missing.
  T* c = f.findChild<T*>(name);
  // The message carries the name, so the failing test reports which widget it could not find.
  if (!c) throw std::logic_error(std::string("no child named ") + name);
  return c;
}

// Any action by name, the frame group's preview and the navigator's node texts.
inline plat::TAction* Act(QObject& f, const char* name) { return Child<plat::TAction>(f, name); }
// The object name is "GroupPreview", not "Preview".
inline TPicDrawGrid* Preview(QObject& f) { return Child<TPicDrawGrid>(f, "GroupPreview"); }
// Gives captions in tree order: each root, then its frame children, then the next root.
inline std::vector<std::string> NodeTexts(TImageBrowseFrm& nav) {
  std::vector<std::string> out;
  // Node(i) walks the tree from the start on every call, so this loop costs the square of the node
  // count; column 0 is the only text column.
  for (int i = 0; i < nav.NodeCount(); ++i) out.push_back(nav.Node(i)->text(0).toStdString());
  return out;
}

// The colours the paint and edit tests draw with.
constexpr plat::TColor White = 0xFFFFFF, Ink = 0x0000FF, Paper = 0x00FF00;

// Status panels 0 to 3, left to right.
inline QLabel* StatPanel(QObject& f, int i) {
  // The name is built per call, for example i = 2 gives "StatPanel2"; the temporary string lives
  // until the end of the full expression, so its c_str() stays valid for the whole Child call.
  return Child<QLabel>(f, ("StatPanel" + std::to_string(i)).c_str());
}

inline TAdvPanel* AdvPanel3(QObject& f) { return Child<TAdvPanel>(f, "AdvPanel3"); }
inline QWidget* BackZoomPanel(QObject& f) { return Child<QWidget>(f, "BackZoomPanel"); }
inline QToolBar* ClosedStyleBar(QObject& f) { return Child<QToolBar>(f, "ClosedStyleBar"); }
inline QToolBar* SelModeBar(QObject& f) { return Child<QToolBar>(f, "SelModeBar"); }
inline plat::TDrawGrid* ColorGrid(QObject& f) { return Child<plat::TDrawGrid>(f, "ColorGrid"); }
// The File menu's object name is "File1", not "FileMenu".
inline QMenu* FileMenu(QObject& f) { return Child<QMenu>(f, "File1"); }
inline QMenu* MRUMenu(QObject& f) { return Child<QMenu>(f, "MRUMenu"); }
inline QScrollBar* HScr(QObject& f) { return Child<QScrollBar>(f, "HScr"); }
inline QScrollBar* VScr(QObject& f) { return Child<QScrollBar>(f, "VScr"); }
inline TAdvPanel* LeftColPanel(QObject& f) { return Child<TAdvPanel>(f, "LeftColPanel"); }
inline TAdvPanel* RightColPanel(QObject& f) { return Child<TAdvPanel>(f, "RightColPanel"); }
inline TAdvPanel* MColor(QObject& f) { return Child<TAdvPanel>(f, "MColor"); }
inline TAdvPanel* PreviewCol(QObject& f) { return Child<TAdvPanel>(f, "PreviewCol"); }
inline TAdvPanel* Panel4(QObject& f) { return Child<TAdvPanel>(f, "Panel4"); }
inline TAdvPanel* ZoomPanel(QObject& f) { return Child<TAdvPanel>(f, "ZoomPanel"); }
// The navigator's constructor sets this object name on itself.
inline TImageBrowseFrm* Navigator(QObject& f) { return Child<TImageBrowseFrm>(f, "Navigator"); }
inline QWidget* Panel1(QObject& f) { return Child<QWidget>(f, "Panel1"); }
inline QWidget* Splitter3(QObject& f) { return Child<QWidget>(f, "Splitter3"); }
inline QWidget* pnlGroup(QObject& f) { return Child<QWidget>(f, "pnlGroup"); }
inline QToolButton* PoorSelBtn(QObject& f) { return Child<QToolButton>(f, "PoorSelBtn"); }
inline QToolButton* XorSelBtn(QObject& f) { return Child<QToolButton>(f, "XorSelBtn"); }
inline QToolButton* ctFillOnlyBtn(QObject& f) { return Child<QToolButton>(f, "ctFillOnlyBtn"); }
inline QToolButton* ctOutFillBtn(QObject& f) { return Child<QToolButton>(f, "ctOutFillBtn"); }
inline QToolButton* ctOutlineBtn(QObject& f) { return Child<QToolButton>(f, "ctOutlineBtn"); }
inline plat::TPaintBox* ViewImg(QObject& f) { return Child<plat::TPaintBox>(f, "ViewImg"); }
inline plat::TPaintBox* ZoomBox(QObject& f) { return Child<plat::TPaintBox>(f, "ZoomBox"); }
inline QComboBox* ZoomCombo(QObject& f) { return Child<QComboBox>(f, "ZoomCombo"); }
inline TAdvSpeedButton* SelectBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "SelectBtn"); }
inline TAdvSpeedButton* WandBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "WandBtn"); }
inline TAdvSpeedButton* PencilBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "PencilBtn"); }
inline TAdvSpeedButton* FillBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "FillBtn"); }
inline TAdvSpeedButton* LineBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "LineBtn"); }
inline TAdvSpeedButton* RectBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "RectBtn"); }
inline TAdvSpeedButton* EllipseBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "EllipseBtn"); }
inline TAdvSpeedButton* CenterRectBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "CenterRectBtn"); }
inline TAdvSpeedButton* CenterEllipseBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "CenterEllipseBtn"); }
inline TAdvSpeedButton* TextBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "TextBtn"); }
inline TAdvSpeedButton* SetTransparentBtn(QObject& f) { return Child<TAdvSpeedButton>(f, "SetTransparentBtn"); }
inline plat::TAction* CleanupMRUAct(QObject& f) { return Child<plat::TAction>(f, "CleanupMRUAct"); }
inline plat::TAction* CloseAct(QObject& f) { return Child<plat::TAction>(f, "CloseAct"); }
inline plat::TAction* CloseAllAct(QObject& f) { return Child<plat::TAction>(f, "CloseAllAct"); }
inline plat::TAction* ExitAct(QObject& f) { return Child<plat::TAction>(f, "ExitAct"); }
inline plat::TAction* GetInvColorAct(QObject& f) { return Child<plat::TAction>(f, "GetInvColorAct"); }
inline plat::TAction* GetTranspColAct(QObject& f) { return Child<plat::TAction>(f, "GetTranspColAct"); }
inline plat::TAction* GoParentAct(QObject& f) { return Child<plat::TAction>(f, "GoParentAct"); }
inline plat::TAction* NextColAct(QObject& f) { return Child<plat::TAction>(f, "NextColAct"); }
inline plat::TAction* NewImageAct(QObject& f) { return Child<plat::TAction>(f, "NewImageAct"); }
inline plat::TAction* PaletteEditorAct(QObject& f) { return Child<plat::TAction>(f, "PaletteEditorAct"); }
inline plat::TAction* OpenAct(QObject& f) { return Child<plat::TAction>(f, "OpenAct"); }
inline plat::TAction* PrevColAct(QObject& f) { return Child<plat::TAction>(f, "PrevColAct"); }
inline plat::TAction* SaveAct(QObject& f) { return Child<plat::TAction>(f, "SaveAct"); }
inline plat::TAction* SaveAsAct(QObject& f) { return Child<plat::TAction>(f, "SaveAsAct"); }
// The action's object name is "SwapColAct", not the accessor's name.
inline plat::TAction* SwapColors(QObject& f) { return Child<plat::TAction>(f, "SwapColAct"); }
inline plat::TAction* ToggleGridAct(QObject& f) { return Child<plat::TAction>(f, "ToggleGridAct"); }
inline plat::TAction* ToggleSelectAct(QObject& f) { return Child<plat::TAction>(f, "ToggleSelectAct"); }
inline plat::TAction* ToggleSmoothAct(QObject& f) { return Child<plat::TAction>(f, "ToggleSmoothAct"); }
inline plat::TAction* ZoomInAct(QObject& f) { return Child<plat::TAction>(f, "ZoomInAct"); }
inline plat::TAction* ZoomOutAct(QObject& f) { return Child<plat::TAction>(f, "ZoomOutAct"); }

// A pixel of the canvas's bitmap (blue lowest), compared as a colour value.
inline plat::TColor ViewColor(int x, int y) { return ViewBitmap->PixelColor(x, y); }
