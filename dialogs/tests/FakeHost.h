#pragma once
// A stand-in for the main window as the dialogs see it, and the one
// QApplication of the dialog tests.
#include <QRect>

#include <string>
#include <vector>

#include "dialogs/DialogHost.h"
#include "documents/WorkBitmaps.h"
#include "testsupport/QtTestApp.h"

// Installs itself as the dialogs' host while it lives.
class TFakeHost : public TDialogHost {
public:
  TFakeHost() { DialogHost = this; }
  ~TFakeHost() override {
    if (DialogHost == this) DialogHost = nullptr;
  }

  plat::TColor Left = plat::clSilver, Right = plat::clSilver;
  TWorkImage* Image = nullptr;
  TSelectBitmap Buffer;
  bool HasBuffer = false;
  plat::TPoint Origin{0, 0};
  QRect ZoomPanel{0, 0, 200, 100};
  int Refreshes = 0;
  std::string IniName;  // none: the windows store nothing
  bool Warnings = false;
  std::vector<std::string> Log;

  plat::TColor GetLeftColor() override { return Left; }
  plat::TColor GetRightColor() override { return Right; }
  TWorkImage* HostImage() override { return Image; }
  TSelectBitmap* HostEditBuffer() override { return HasBuffer ? &Buffer : nullptr; }
  plat::TPoint ViewOrigin() override { return Origin; }
  void RefreshView() override { ++Refreshes; }
  QRect ZoomPanelScreenRect() override { return ZoomPanel; }
  void SmoothColorFormClosed() override { Log.push_back("closed"); }
  void SwatchEnter(plat::TColor color) override { Log.push_back("enter " + std::to_string(color)); }
  void SwatchLeave() override { Log.push_back("leave"); }
  std::string SettingsFileName() override { return IniName; }
  bool WarningsOn() override { return Warnings; }
};
