// The main window as the dialogs reach it.
#include "dialogs/DialogHost.h"
#include "mainwindow/Main.h"

// Carries out TDialogHost by forwarding each call to the main form it references. It holds only a
// reference, so it must not outlive that form.
class TMainForm::THost : public TDialogHost {
public:
  explicit THost(TMainForm& form) : F(form) {}

  plat::TColor GetLeftColor() override { return F.GetLeftColor(); }
  plat::TColor GetRightColor() override { return F.GetRightColor(); }
  TWorkImage* HostImage() override { return F.CurrentImage; }
  // Returns EditBuffer's raw pointer; ownership stays with the unique pointer.
  TSelectBitmap* HostEditBuffer() override { return EditBuffer.get(); }
  // The view origin is the current positions of the horizontal and vertical scroll bars.
  plat::TPoint ViewOrigin() override { return plat::Point(F.HScr->value(), F.VScr->value()); }
  void RefreshView() override { F.RedrawView(); }
  QRect ZoomPanelScreenRect() override {
    // Maps the panel's top-left corner to global screen coordinates and keeps its size unchanged.
    return QRect(F.ZoomPanel->mapToGlobal(QPoint(0, 0)), F.ZoomPanel->size());
  }
  // Unchecks the toggle so it matches the closed form.
  void SmoothColorFormClosed() override { F.ToggleSmoothAct->setChecked(false); }
  void SwatchEnter(plat::TColor color) override { F.ShowColorInfo(color); }
  void SwatchLeave() override { F.PanelMouseLeave(); }
  // Empty when there is no settings file.
  std::string SettingsFileName() override { return F.SettingsFile ? F.SettingsFile->FileName() : ""; }
  bool WarningsOn() override { return F.WarningsOn(); }

private:
  TMainForm& F;
};

void TMainForm::InstallDialogHost() {
  // FDialogHost owns the host; DialogHost only points to it.
  FDialogHost = std::make_unique<THost>(*this);
  DialogHost = FDialogHost.get();
}

void TMainForm::RemoveDialogHost() {
  // Clears DialogHost only if it still points to this form's host, so a different host installed
  // later stays in place. The reset then destroys this one.
  if (DialogHost == FDialogHost.get()) DialogHost = nullptr;
  FDialogHost.reset();
}
