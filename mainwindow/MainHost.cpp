// The main window as the dialogs reach it.
#include "dialogs/DialogHost.h"
#include "mainwindow/Main.h"

namespace {

class TMainHost : public TDialogHost {
public:
  explicit TMainHost(TMainForm& form) : F(form) {}

  plat::TColor GetLeftColor() override { return F.GetLeftColor(); }
  plat::TColor GetRightColor() override { return F.GetRightColor(); }
  TWorkImage* HostImage() override { return F.CurrentImage; }
  TSelectBitmap* HostEditBuffer() override { return EditBuffer.get(); }
  plat::TPoint ViewOrigin() override { return plat::Point(F.HScr->value(), F.VScr->value()); }
  void RefreshView() override {
    F.RenderView(true);
    F.ZoomBoxPaint();
    F.ViewImg->update();
  }
  QRect ZoomPanelScreenRect() override {
    return QRect(F.ZoomPanel->mapToGlobal(QPoint(0, 0)), F.ZoomPanel->size());
  }
  void SmoothColorFormClosed() override { F.ToggleSmoothAct->setChecked(false); }
  void SwatchEnter(plat::TColor color) override { F.ShowColorInfo(color); }
  void SwatchLeave() override { F.PanelMouseLeave(); }
  std::string SettingsFileName() override { return F.SettingsFile ? F.SettingsFile->FileName() : ""; }

private:
  TMainForm& F;
};

}  // namespace

void TMainForm::InstallDialogHost() {
  FDialogHost = std::make_unique<TMainHost>(*this);
  DialogHost = FDialogHost.get();
}

void TMainForm::RemoveDialogHost() {
  if (DialogHost == FDialogHost.get()) DialogHost = nullptr;
  FDialogHost.reset();
}
