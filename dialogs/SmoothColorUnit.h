#pragma once
// The "Auto color change" tool window: the gradient direction of closed
// shapes, and a next colour stepped from the left work colour to the right
// one for the tools that draw with a changing colour. The main window reads
// its controls directly and switches its page per tool.
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWidget>

#include "controls/AdvPanel.h"
#include "controls/AdvSpeedButton.h"
#include "platform/ui/Actions.h"

// Pages addressed by name, as the tools do ("Closed", "Pixel", "None").
class TNotebook : public QStackedWidget {
public:
  explicit TNotebook(QWidget* parent = nullptr) : QStackedWidget(parent) {}
  // A page whose object name is the page name.
  QWidget* AddPage(const QString& name);
  QString ActivePage() const;
  // An unknown name leaves the page as it is.
  void SetActivePage(const QString& name);
};

class TSmoothColorForm : public QWidget {
public:
  // Runs FormCreate.
  TSmoothColorForm();
  ~TSmoothColorForm() override;

  plat::TActionList ActionList1;
  plat::TAction* IncColorAct;  // F12
  plat::TAction* DecColorAct;  // F11
  plat::TAction* ResetAct;

  TNotebook* Notebook1;
  // "Closed"
  QRadioButton* rbHgradient;
  QRadioButton* rbVgradient;
  // "Pixel"
  QCheckBox* AIncCheck;
  QSpinBox* StepCountEdit;   // 2 to 256
  QSpinBox* CurentStepEdit;  // 0 to 255
  TAdvPanel* NextColor;      // the colour of the next stroke
  TAdvSpeedButton* ResetBtn;
  TAdvSpeedButton* DecBtn;
  TAdvSpeedButton* IncBtn;

  // Recomputes NextColor from the work colours and the step; the main window
  // calls it when the work colours change and when it shows the window.
  void CurentStepEditChange();
  void StepColorActGo(plat::TAction& sender);
  void ResetActGo();

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildActions();  // Next, Prev and Reset, with their shortcuts
  void BuildClosedPage(QWidget* page);
  void BuildPixelPage(QWidget* page);
  void FormCreate();
  void FormShow();
  void FormClose();
};

// Made at start-up, lives as long as the program.
inline TSmoothColorForm* SmoothColorForm = nullptr;
